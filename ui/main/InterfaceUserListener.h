#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's modes, as setMode takes them. */
namespace WindowMode
{
    enum : int
    {
        main = 0,       // files, preview, recipe controls
        settings = 1,   // the settings panel covering the window
        dialog = 2,     // the form dialog in front of the disabled controls (cancel stays enabled while a job runs);
                        // asking for main while a form is shown gives dialog
        none = 4        // after construction, before the first mode is applied
    };
}

/**
    The operations of the main window that the application and the file-tree
    items call. Every operation returns nothing and answers through reference
    parameters. Operations that may be called from the "Pool" thread (progress,
    log lines, main messages, the file-list readers and changes, the item cache,
    refreshSettings) never touch a control there: they queue their work for the
    window's 100 ms timer on the message thread.
*/
class InterfaceUserListener
{
public:
    virtual ~InterfaceUserListener() = default;

    virtual void refreshSettings() = 0;
    virtual void logMessage (const juce::String& line) = 0;
    virtual void setProgress (double percent) = 0;
    virtual void addDroppedFiles (juce::StringArray files, int insertIndex, int group) = 0;
    virtual void selectRecipeByFile (juce::String recipePath) = 0;
    virtual void reselectCurrentRecipe() = 0;
    virtual void getItems (juce::var& out) = 0;
    virtual void setItems (const juce::var& items) = 0;
    virtual void clearItemCache() = 0;
    virtual void setFiles (const juce::var& files) = 0;
    virtual void getFiles (juce::var& out) = 0;
    virtual void getFilePaths (juce::StringArray& out) = 0;
    virtual void isRunning (bool& out) = 0;
    virtual void setRunning (const bool& value) = 0;
    virtual void setPermissionState (bool asking) = 0;
    virtual void showAbout() = 0;
    virtual void setMode (int mode, bool force) = 0;
    virtual void showCookbook() = 0;
    virtual void hideCookbook() = 0;
    virtual void addFiles (const juce::StringArray& paths, int insertIndex, int group) = 0;
    virtual void addFile (juce::String path, int insertIndex, int group) = 0;
    virtual void removeFile (juce::String path, const int& index) = 0;
    virtual void removeSelectedFiles() = 0;
    virtual void selectAllFiles() = 0;
    virtual void clearGroupOfSelectedFiles() = 0;
    virtual void removeAllFiles() = 0;
    virtual void rebuildRecipeList (bool unused = false) = 0;
    virtual void setRecipeInfo (juce::String chef, juce::String title, juce::String description, juce::String instructions) = 0;
    virtual void setRecipeFunctions (juce::String functions) = 0;
    virtual void setMainMessage (juce::String text) = 0;
    /** A message of the application's own (not a recipe's) in front of every panel. Message thread. */
    virtual void showNotice (juce::String text) = 0;
    virtual void clearFileProperties() = 0;
    virtual void getFileProperty (juce::String path, int index, juce::String key, juce::String& out) = 0;
    virtual void setFileProperty (juce::String path, const int& index, juce::String key, juce::String value) = 0;
    virtual void removeFileProperty (juce::String path, const int& index, juce::String key) = 0;
    virtual void showTooltip (int x, int y, juce::String text) = 0;
    virtual void updateColours() = 0;
    virtual void queueAssetRequest (juce::String asset) = 0;
    virtual void setFileListEmpty (bool empty) = 0;
    virtual void startDrag (const juce::var& description, juce::Component* source, const juce::Image& image) = 0;
    virtual void scrollFiles (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) = 0;
    virtual void getUiState (juce::var& out) = 0;
    virtual void setUiState (const juce::var& state) = 0;
    virtual void showDialog() = 0;
    virtual void hideDialog() = 0;
    virtual void getInstallerRecipes (juce::StringArray& paths, juce::StringArray& tools, juce::StringArray& titles) = 0;
};
