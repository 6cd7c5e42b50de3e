#pragma once

#include <atomic>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/AppListener.h"
#include "ui/cookbook/SidePanelHeaderListener.h"
#include "ui/cookbook/SidePanelListListener.h"
#include "ui/main/FileListModel.h"
#include "ui/main/InterfaceUserListener.h"
#include "ui/main/Ring.h"

/**
    The main window's content component. It owns the file list and the three
    rings that carry log lines, main messages and file-list operations from
    the "Pool" thread, and drains them with its 100 ms timer on the message
    thread. A ring that fills, or a file list with records waiting behind its
    ring, wakes the drain at once instead of waiting for the next tick; the
    file operations are applied for at most drainBudgetMs per turn, and a
    turn that leaves some behind asks for the next turn at once, so a long
    backlog is applied quickly without holding the message thread. The files
    show in a tree view; the members that stand for the recipe buttons and
    the cookbook's header may be null, and every step that uses one passes
    over a null one.

    Threads: construction, layout, painting and the timer run on the message
    thread. logMessage, setMainMessage, setProgress, refreshSettings, the
    file-list producers and readers, the item cache and the UI state may be
    called from any thread; they only store or queue.
*/
class InterfaceUser : public juce::Component,
                      public InterfaceUserListener,
                      public juce::Timer,
                      private juce::AsyncUpdater,
                      public juce::FileDragAndDropTarget
{
public:
    InterfaceUser();
    ~InterfaceUser() override;

    juce::Array<AppListener*> appListeners;
    juce::Array<SidePanelListListener*> recipeListListeners;

    // juce::Component
    void paint (juce::Graphics&) override;
    void resized() override;

    // juce::FileDragAndDropTarget: files and folders dropped on the window join the list.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // juce::Timer: the rings, the job state and the file-list notice (message thread)
    void timerCallback() override;

    /** The longest the file operations of one drain may take (message thread). */
    static constexpr double drainBudgetMs = 10.0;

    // InterfaceUserListener
    void refreshSettings() override {}
    void logMessage (const juce::String& line) override;
    void setProgress (double percent) override;
    void addDroppedFiles (juce::StringArray files, int insertIndex, int group) override;
    void selectRecipeByFile (juce::String) override {}
    void reselectCurrentRecipe() override {}
    void getItems (juce::var& out) override                 { fileList.getItems (out); }
    void setItems (const juce::var& items) override         { fileList.setItems (items); }
    void clearItemCache() override;
    void setFiles (const juce::var& files) override         { fileList.setFiles (files); }
    void getFiles (juce::var& out) override                 { fileList.getFiles (out); }
    void getFilePaths (juce::StringArray& out) override     { fileList.getFilePaths (out); }
    void isRunning (bool& out) override                     { out = running.load(); }
    void setRunning (const bool& value) override            { running.exchange (value); }
    void setPermissionState (bool) override {}
    void showAbout() override {}
    void setMode (int mode, bool force) override;
    void showCookbook() override {}
    void hideCookbook() override {}
    void addFiles (const juce::StringArray& paths, int insertIndex, int group) override;
    void addFile (juce::String path, int insertIndex, int group) override;
    void removeFile (juce::String path, const int& index) override   { fileList.removeFile (path, index); }
    void removeSelectedFiles() override;
    void selectAllFiles() override;
    void clearGroupOfSelectedFiles() override;
    void removeAllFiles() override                          { fileList.removeAllFiles(); }
    void rebuildRecipeList (bool) override {}
    void setRecipeInfo (juce::String chef, juce::String title, juce::String description, juce::String instructions) override;
    void setRecipeFunctions (juce::String) override {}
    void setMainMessage (juce::String text) override;
    void clearFileProperties() override                     { fileList.clearFileProperties(); }
    void getFileProperty (juce::String path, int index, juce::String key, juce::String& out) override;
    void setFileProperty (juce::String path, const int& index, juce::String key, juce::String value) override;
    void removeFileProperty (juce::String path, const int& index, juce::String key) override;
    void showTooltip (int x, int y, juce::String text) override;
    void updateColours() override {}
    void queueAssetRequest (juce::String) override {}
    void setFileListEmpty (bool) override {}
    void startDrag (const juce::var&, juce::Component*, const juce::Image&) override {}
    void scrollFiles (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void getUiState (juce::var& out) override               { fileList.getUiState (out); }
    void setUiState (const juce::var& state) override       { fileList.setUiState (state); }
    void showDialog() override                              { setMode (WindowMode::dialog, true); }
    void hideDialog() override                              { setMode (WindowMode::main, true); }
    void getInstallerRecipes (juce::StringArray&, juce::StringArray&, juce::StringArray&) override {}

    juce::String getShownMainMessage() const                { return statusTextLabel.getText(); }
    double getShownProgress() const noexcept                { return shownProgress; }

    /** The file list itself (the tree view and tests read it). */
    FileListModel& getFileList() noexcept                   { return fileList; }

    // Children the window may be without (null); every use checks.
    std::unique_ptr<juce::TreeView> filesTreeView;
    std::unique_ptr<juce::TextButton> cancelButton, startButton, aboutButton, configButton;
    SidePanelHeaderListener* sidePanelHeader = nullptr;

protected:
    /** Whether the start/cancel buttons disagree with the running flag (the timer then applies the mode again). */
    bool buttonsNeedModeRecheck() const;

    /** The information box after the item cache was cleared (message thread). */
    virtual void showItemCacheCleared();

private:
    // juce::AsyncUpdater: a drain between ticks (message thread).
    void handleAsyncUpdate() override;
    void drainMessages();
    void drainFileOperations();

    /** The selected rows' "idpath" texts, top row first (rows are the files in list order). */
    juce::StringArray getSelectedIdPaths() const;

    std::atomic<bool> running { false };
    std::atomic<double> progressValue { 0.0 };   // stored from any thread
    double shownProgress = 0.0;                  // what the bar shows, copied by the timer

    Ring<juce::String> logLineQueue, mainMessageQueue;
    FileListModel fileList;                      // holds the file-operation ring, item cache and UI state
    bool firstTickPending = true;

    juce::String recipeChef, recipeTitle, recipeDescription;
    int currentMode = WindowMode::none;

    juce::Label recipeNameLabel { "recipeNameLabel" }, statusTextLabel { "statusTextLabel" };
    juce::ProgressBar progressBar { shownProgress };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InterfaceUser)
};
