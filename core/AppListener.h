#pragma once

#include <juce_core/juce_core.h>

/**
    The one callback interface through which every component and every running
    script reaches the application. Every operation returns nothing and answers
    through reference parameters; every operation has an empty default body that
    leaves those parameters untouched, so callers initialise what they pass.

    Operations may be called on the message thread and on the "Pool" worker
    thread; each implementation says which it tolerates.
*/
class AppListener
{
public:
    virtual ~AppListener() = default;

    virtual void writeToLog (const juce::String& /*text*/) {}
    virtual void toggleMainWindow() {}
    virtual void setProgress (double /*percent*/) {}
    virtual void showDialogView() {}
    virtual void hideDialogView() {}
    virtual void runRecipeFunction (const juce::String& /*functionName*/) {}
    virtual void setRecipe (const juce::String& /*recipePath*/, bool /*flag*/ = false) {}
    virtual void spareCallbackA() {}
    virtual void spareCallbackB() {}
    virtual void getRecipePath (juce::String& /*result*/) {}
    virtual void spareCallbackC() {}
    virtual void getSetting (const juce::String& /*key*/, juce::String& /*result*/) {}
    virtual void setSetting (const juce::String& /*key*/, const juce::String& /*value*/) {}
    virtual void removeSetting (const juce::String& /*key*/) {}
    virtual void setStoreValue (const juce::String& /*store*/, const juce::String& /*key*/, const juce::String& /*value*/) {}
    virtual void getStoreValue (const juce::String& /*store*/, const juce::String& /*key*/, juce::String& /*result*/) {}
    virtual void getStore (const juce::String& /*store*/, juce::NamedValueSet& /*result*/) {}
    virtual void removeStoreValue (const juce::String& /*store*/, const juce::String& /*key*/) {}
    virtual void getAllowedApps (juce::var& /*result*/) {}
    virtual void getDataFolder (juce::String& /*result*/) {}
    virtual void getCommandLine (juce::String& /*result*/) {}
    virtual void addFiles (const juce::StringArray& /*paths*/) {}
    virtual void addSingleFile (const juce::String& /*path*/) {}
    virtual void addFile (const juce::String& /*path*/) {}
    virtual void removeFile (const juce::String& /*path*/, int /*index*/) {}
    virtual void removeAllFiles() {}
    virtual void removeSelectedFiles() {}
    virtual void setMode (int /*mode*/, bool /*force*/) {}
    virtual void importRecipeFile (const juce::String& /*path*/, bool& /*handled*/) {}
    virtual void spareCallbackD() {}
    virtual void fileListChanged() {}
    virtual void runAboutFunction() {}
    virtual void runConfigFunction() {}
    virtual void runMainFunction() {}
    virtual void selectAllFiles() {}
    virtual void clearItemCache() {}
    virtual void getItems (juce::var& /*result*/) {}
    virtual void setItems (const juce::var& /*items*/) {}
    virtual void getFiles (juce::var& /*result*/) {}
    virtual void setFiles (const juce::var& /*files*/) {}
    virtual void isJobRunning (bool& /*result*/) {}
    virtual void scriptFinished() {}
    virtual void stopRecipe() {}
    virtual void performCommand (int /*commandId*/, bool /*flag*/) {}
    virtual void showDialog (const juce::String& /*title*/, const juce::String& /*message*/, const juce::String& /*icon*/,
                             const juce::var& /*form*/, const juce::String& /*callbackName*/, juce::var& /*result*/) {}
    virtual void openFileDialog (const juce::String& /*title*/, const juce::String& /*startFolder*/,
                                 const juce::String& /*extensions*/, juce::String& /*result*/) {}
    virtual void saveFileDialog (const juce::String& /*title*/, const juce::String& /*startFolder*/,
                                 const juce::String& /*extensions*/, juce::String& /*result*/) {}
    virtual void openFolderDialog (const juce::String& /*title*/, const juce::String& /*startFolder*/, juce::String& /*result*/) {}
    virtual void openFilesFoldersDialog (const juce::String& /*title*/, const juce::String& /*startFolder*/,
                                         const juce::String& /*extensions*/, juce::var& /*result*/) {}
    virtual void spareCallbackE() {}
    virtual void openHelp() {}
    virtual void toggleDebugMode() {}
    virtual void showAbout() {}
    virtual void showToolsMenu() {}
    virtual void setMainMessage (const juce::String& /*text*/) {}
    virtual void getFileProperty (const juce::String& /*path*/, int /*index*/, const juce::String& /*key*/, juce::String& /*result*/) {}
    virtual void setFileProperty (const juce::String& /*path*/, int /*index*/, const juce::String& /*key*/, const juce::String& /*value*/) {}
    virtual void removeFileProperty (const juce::String& /*path*/, int /*index*/, const juce::String& /*key*/) {}
    virtual void showTooltip (int /*x*/, int /*y*/, const juce::String& /*text*/) {}
    virtual void setSpareFlag (bool /*value*/) {}
    virtual void isBusy (bool& /*result*/) {}
    virtual void getToolInstallers (juce::StringArray& /*paths*/, juce::StringArray& /*tools*/, juce::StringArray& /*titles*/) {}
    virtual void isOffline (bool& /*result*/) {}
};
