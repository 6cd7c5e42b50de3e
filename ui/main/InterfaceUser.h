#pragma once

#include <atomic>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/AppListener.h"
#include "ui/main/InterfaceUserListener.h"

/**
    The main window's content component. This first form shows the main
    message and the progress; the file list, the cookbook, the form dialog and
    the settings panel join it as they are built.

    Operations callable from the "Pool" thread (logMessage, setMainMessage,
    setProgress, refreshSettings) only store or queue; the 100 ms timer on the
    message thread applies them.
*/
class InterfaceUser : public juce::Component,
                      public InterfaceUserListener,
                      public juce::Timer
{
public:
    InterfaceUser();
    ~InterfaceUser() override;

    juce::Array<AppListener*> appListeners;

    // juce::Component
    void paint (juce::Graphics&) override;
    void resized() override;

    // juce::Timer
    void timerCallback() override;

    // InterfaceUserListener
    void refreshSettings() override;
    void logMessage (const juce::String& line) override;
    void setProgress (double percent) override;
    void addDroppedFiles (juce::StringArray files, int insertIndex, int group) override;
    void selectRecipeByFile (juce::String recipePath) override {}
    void reselectCurrentRecipe() override {}
    void getItems (juce::var& out) override;
    void setItems (const juce::var& items) override;
    void clearItemCache() override;
    void setFiles (const juce::var& files) override;
    void getFiles (juce::var& out) override;
    void getFilePaths (juce::StringArray& out) override;
    void isRunning (bool& out) override                 { out = running.load(); }
    void setRunning (const bool& value) override        { running.exchange (value); }
    void setPermissionState (bool asking) override {}
    void showAbout() override {}
    void setMode (int mode, bool force) override;
    void showCookbook() override {}
    void hideCookbook() override {}
    void addFiles (const juce::StringArray& paths, int insertIndex, int group) override;
    void addFile (juce::String path, int insertIndex, int group) override;
    void removeFile (juce::String path, const int& index) override;
    void removeSelectedFiles() override {}
    void selectAllFiles() override {}
    void clearGroupOfSelectedFiles() override {}
    void removeAllFiles() override;
    void rebuildRecipeList (bool) override {}
    void setRecipeInfo (juce::String chef, juce::String title, juce::String description, juce::String instructions) override;
    void setRecipeFunctions (juce::String functions) override {}
    void setMainMessage (juce::String text) override;
    void clearFileProperties() override {}
    void getFileProperty (juce::String path, int index, juce::String key, juce::String& out) override {}
    void setFileProperty (juce::String path, const int& index, juce::String key, juce::String value) override {}
    void removeFileProperty (juce::String path, const int& index, juce::String key) override {}
    void showTooltip (int x, int y, juce::String text) override;
    void updateColours() override {}
    void queueAssetRequest (juce::String asset) override {}
    void setFileListEmpty (bool empty) override {}
    void startDrag (const juce::var&, juce::Component*, const juce::Image&) override {}
    void scrollFiles (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void getUiState (juce::var& out) override;
    void setUiState (const juce::var& state) override;
    void showDialog() override                          { setMode (2, true); }
    void hideDialog() override                          { setMode (0, true); }
    void getInstallerRecipes (juce::StringArray&, juce::StringArray&, juce::StringArray&) override {}

    int getCurrentMode() const noexcept                 { return currentMode; }
    juce::String getShownMainMessage() const            { return statusTextLabel.getText(); }

private:
    std::atomic<bool> running { false };
    double progressValue = 0.0;
    int currentMode = 4;

    juce::CriticalSection queueLock;
    juce::StringArray pendingLogLines, pendingMainMessages;
    juce::StringArray filePaths;
    juce::var itemCache, uiState;

    juce::Label recipeNameLabel { "recipeNameLabel" }, statusTextLabel { "statusTextLabel" };
    juce::ProgressBar progressBar { progressValue };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InterfaceUser)
};
