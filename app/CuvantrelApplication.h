#pragma once

#include "app/JuceModules.h"
#include "app/AppCommands.h"
#include "core/AppListener.h"
#include "app/AppLogger.h"
#include "app/AppStores.h"
#include "app/AppViews.h"
#include "app/RecipeSession.h"
#include "app/MenuCommand.h"
#include "app/CommandLine.h"
#include "app/SharedIconTypeface.h"
#include "app/SingleInstance.h"
#include "app/UiMap.h"
#include "app/XEventWake.h"
#include "app/UserWindow.h"

class InterfaceUser;

/**
    The application object and the only implementation of AppListener. It owns
    the services that do the work and wires them together; every AppListener
    operation is handed to one of them:
    - the stores (AppStores): data folder, settings, section stores and the
      facts read from the program's path;
    - the recipe session (RecipeSession): selection and import, the run
      environment, the job pool, the jobs and their clean-up;
    - the commands (AppCommands): menu commands, command line, the first
      timer tick's work;
    - the views (AppViews): the main window and the form dialog, the targets
      of the user-interface forwarders.

    Constructed, initialised, shut down and destroyed on the message thread;
    many AppListener operations are also called from the "Pool" thread
    (logging, progress, the file list, stores, dialogs).
*/
class CuvantrelApplication : public juce::JUCEApplication,
                             public AppListener,
                             public juce::Timer,
                             public juce::MenuBarModel
{
public:
    CuvantrelApplication();
    ~CuvantrelApplication() override;

    // juce::JUCEApplication
    const juce::String getApplicationName() override    { return JUCE_APPLICATION_NAME_STRING; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    // One instance per data folder: SingleInstance replaces JUCE's handler, whose
    // lock is shared by all users and whose hand-over does nothing on Linux.
    bool moreThanOneInstanceAllowed() override          { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    // juce::MenuBarModel
    juce::StringArray getMenuBarNames() override        { return { "File" }; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return createFileMenu(); }
    void menuItemSelected (int, int) override {}
    void menuBarActivated (bool) override {}

    // juce::Timer: every 50 ms, the first tick's one-off work, then the job clean-up
    void timerCallback() override;
    static constexpr int tickIntervalMs = 50;

    // AppListener
    void writeToLog (const juce::String& text) override;
    void toggleMainWindow() override;
    void setProgress (double percent) override          { views.toUi ([=] (InterfaceUserListener& l) { l.setProgress (percent); }); }
    void showDialogView() override                      { views.toUi ([] (InterfaceUserListener& l) { l.showDialog(); }); }
    void hideDialogView() override                      { views.toUi ([] (InterfaceUserListener& l) { l.hideDialog(); }); }
    void runRecipeFunction (const juce::String& functionName) override           { session.runRecipeFunction (functionName); }
    void setRecipe (const juce::String& recipePath, bool = false) override       { session.setRecipe (recipePath); }
    void getRecipePath (juce::String& result) override                           { result = session.getRecipePath(); }
    void getSetting (const juce::String& key, juce::String& result) override     { stores.getSetting (key, result); }
    void setSetting (const juce::String& key, const juce::String& value) override { stores.setSetting (key, value); }
    void removeSetting (const juce::String& key) override                        { stores.removeSetting (key); }
    void setStoreValue (const juce::String& store, const juce::String& key, const juce::String& value) override
                                                                                 { stores.setStoreValue (store, key, value); }
    void getStoreValue (const juce::String& store, const juce::String& key, juce::String& result) override
                                                                                 { stores.getStoreValue (store, key, result); }
    void getStore (const juce::String& store, juce::NamedValueSet& result) override { stores.getStore (store, result); }
    void removeStoreValue (const juce::String& store, const juce::String& key) override { stores.removeStoreValue (store, key); }
    void getAllowedApps (juce::var& result) override                             { stores.getAllowedApps (result); }
    void getDataFolder (juce::String& result) override                           { result = stores.getDataFolderPath(); }
    void getCommandLine (juce::String& result) override                          { result = commands.getCommandLine(); }
    void addFiles (const juce::StringArray& paths) override     { views.toUi ([&] (InterfaceUserListener& l) { l.addFiles (paths, -1, -1); }); }
    void addSingleFile (const juce::String& path) override      { views.toUi ([&] (InterfaceUserListener& l) { l.addFile (path, -1, -1); }); }
    void addFile (const juce::String& path) override            { views.toUi ([&] (InterfaceUserListener& l) { l.addFile (path, -1, -1); }); }
    void removeFile (const juce::String& path, int index) override { views.toUi ([&] (InterfaceUserListener& l) { l.removeFile (path, index); }); }
    void removeAllFiles() override                              { views.toUi ([] (InterfaceUserListener& l) { l.removeAllFiles(); }); }
    void removeSelectedFiles() override                         { views.toUi ([] (InterfaceUserListener& l) { l.removeSelectedFiles(); }); }
    void setMode (int mode, bool force) override                { views.toUi ([=] (InterfaceUserListener& l) { l.setMode (mode, force); }); }
    void importRecipeFile (const juce::String& path, bool& handled) override     { handled = session.importRecipeFile (path); }
    void spareCallbackD() override {}
    void fileListChanged() override {}
    void runAboutFunction() override                            { runRecipeFunction ("onAbout"); }
    void runConfigFunction() override                           { runRecipeFunction ("onConfig"); }
    void runMainFunction() override                             { runRecipeFunction ("main"); }
    void selectAllFiles() override                              { views.toUi ([] (InterfaceUserListener& l) { l.selectAllFiles(); }); }
    void clearItemCache() override                              { views.toUi ([] (InterfaceUserListener& l) { l.clearItemCache(); }); }
    void getItems (juce::var& result) override                  { views.toUi ([&] (InterfaceUserListener& l) { l.getItems (result); }); }
    void setItems (const juce::var& items) override             { views.toUi ([&] (InterfaceUserListener& l) { l.setItems (items); }); }
    void getFiles (juce::var& result) override                  { views.toUi ([&] (InterfaceUserListener& l) { l.getFiles (result); }); }
    void setFiles (const juce::var& files) override             { views.toUi ([&] (InterfaceUserListener& l) { l.setFiles (files); }); }
    void isJobRunning (bool& result) override                   { result = session.isJobRunning(); }
    void scriptFinished() override {}
    void stopRecipe() override                                  { session.stopRecipe(); }
    void performCommand (int commandId, bool) override          { commands.performCommand (commandId); }
    void showDialog (const juce::String& title, const juce::String& message, const juce::String& icon,
                     const juce::var& form, const juce::String& callbackName, juce::var& result) override
        { views.toDialogs ([&] (DialogComponentListener& l) { l.dialog (title, message, icon, form, callbackName, result); }); }
    void openFileDialog (const juce::String& title, const juce::String& startFolder,
                         const juce::String& extensions, juce::String& result) override
        { views.toDialogs ([&] (DialogComponentListener& l) { l.openFileDialog (title, startFolder, extensions, result); }); }
    void saveFileDialog (const juce::String& title, const juce::String& startFolder,
                         const juce::String& extensions, juce::String& result) override
        { views.toDialogs ([&] (DialogComponentListener& l) { l.saveFileDialog (title, startFolder, extensions, result); }); }
    void openFolderDialog (const juce::String& title, const juce::String& startFolder, juce::String& result) override
        { views.toDialogs ([&] (DialogComponentListener& l) { l.openFolderDialog (title, startFolder, result); }); }
    void openFilesFoldersDialog (const juce::String& title, const juce::String& startFolder,
                                 const juce::String& extensions, juce::var& result) override
        { views.toDialogs ([&] (DialogComponentListener& l) { l.openFilesFoldersDialog (title, startFolder, extensions, result); }); }
    void openHelp() override                                    { performCommand (MenuCommand::help, true); }
    void toggleDebugMode() override                             { performCommand (MenuCommand::monitor, true); }
    void showAbout() override                                   { views.toUi ([] (InterfaceUserListener& l) { l.showAbout(); }); }
    void setMainMessage (const juce::String& text) override     { views.toUi ([&] (InterfaceUserListener& l) { l.setMainMessage (text); }); }
    void getFileProperty (const juce::String& path, int index, const juce::String& key, juce::String& result) override
        { views.toUi ([&] (InterfaceUserListener& l) { l.getFileProperty (path, index, key, result); }); }
    void setFileProperty (const juce::String& path, int index, const juce::String& key, const juce::String& value) override
        { views.toUi ([&] (InterfaceUserListener& l) { l.setFileProperty (path, index, key, value); }); }
    void removeFileProperty (const juce::String& path, int index, const juce::String& key) override
        { views.toUi ([&] (InterfaceUserListener& l) { l.removeFileProperty (path, index, key); }); }
    void showTooltip (int x, int y, const juce::String& text) override;
    void setSpareFlag (bool value) override                     { spareFlag = value; }
    void isBusy (bool& result) override                         { result = session.isBusy(); }
    void getToolInstallers (juce::StringArray& paths, juce::StringArray& tools, juce::StringArray& titles) override
        { views.toUi ([&] (InterfaceUserListener& l) { l.getInstallerRecipes (paths, tools, titles); }); }
    void isOffline (bool& result) override                      { result = stores.isOffline(); }

    /** The data folder's full path, created when missing. */
    juce::String getDataFolderPath()                            { return stores.getDataFolderPath(); }

    /** Writes the default when the stored text of the key is empty. */
    void initAllowedFolders (const juce::String& section, const juce::String& key, const juce::String& defaultValue)
        { stores.initAllowedFolders (section, key, defaultValue); }

    /** Adds the command line's paths, selects its recipe and runs it with "-run". */
    void handleCommandLine (const juce::StringArray& arguments) { commands.handleCommandLine (arguments); }
    void handleCommandLine (const juce::String& commandLine)    { commands.handleCommandLine (commandLine); }

    /** Deletes finished jobs, one per call; with all, every job within a bound. */
    void cleanUpJobs (bool all)                                 { session.cleanUpJobs (all); }

    /** Checks the recipe text once more and builds the run's folders, apps and global variables texts. */
    void buildRunEnvironment (juce::String& error, juce::String& foldersJson, juce::String& appsJson,
                              juce::String& gvarJson, const juce::String& recipeName, const juce::String& recipePath,
                              const juce::String& recipeText, bool& spiceUnknown, juce::String& recipeId,
                              juce::var& header)
        { session.buildRunEnvironment (error, foldersJson, appsJson, gvarJson, recipeName, recipePath, recipeText,
                                       spiceUnknown, recipeId, header); }

    /** The File menu. */
    juce::PopupMenu createFileMenu()                            { return juce::MainMenuBar::buildFileMenu (commandManager); }

    /** Makes the main content component and the form dialog the targets of the
        user-interface forwarders (either may be null); detachViews empties both. */
    void attachViews (InterfaceUserListener* ui, DialogComponentListener* dialog);
    void detachViews();

    /** The icon typeface shared with the look and feel. */
    static juce::Typeface::Ptr getSharedTypeface();

    /** The running application object, or null (tests construct none). */
    static CuvantrelApplication* getApp();

    /** Asks the message loop to quit from a signal handler or any thread. */
    static void requestQuitFromSignal() noexcept;

    /** True once after a quit signal arrived (read by the application timer). */
    static bool consumeQuitSignal() noexcept;

    /** Before the application object exists: takes this data folder's
        instance lock (kept for the application), or hands the arguments to
        the running instance. Answers the process's exit code when this launch
        ends here (0 handed over, 1 when the lock cannot be had or no X display
        can be opened for the window), else -1. */
    static int claimInstance (const juce::StringArray& arguments);

    /** The program's arguments (without its name), set by main before JUCE
        starts; initialise handles them as the launch's command line. */
    static void setLaunchArguments (juce::StringArray arguments);

private:
    void createWindow();
    void writeSystemLines();
    bool startSingleInstance (const juce::StringArray& arguments);
    juce::MainMenuBar* getMenuBar() const noexcept;
    void markReadyWhenDue();

    // Declared in the order they must be made: the stores first (the log lies in
    // the data folder), the services after the views they call.
    AppStores stores;
    std::unique_ptr<AppLogger> logger;
    AppViews views;
    RecipeSession session;
    AppCommands commands;

    std::unique_ptr<SingleInstance> singleInstance;
    bool handedOver = false;

    std::unique_ptr<UserWindow> mainWindow;
    InterfaceUser* interfaceUser = nullptr;
    std::unique_ptr<UiMap> uiMap;             // only for tests that drive the window (CUVANTREL_UI_MAP)
    std::unique_ptr<XEventWake> xEventWake;   // clicks and keys never wait behind a round trip
    bool windowVisible = false;
    bool firstTickDone = false, windowPainted = false, readyMarked = false;   // start-up is over when all are set
    juce::TooltipWindow tooltipWindow { nullptr };
    bool spareFlag = false;
    juce::SharedResourcePointer<SharedIconTypeface> sharedTypeface;
    juce::ApplicationCommandManager commandManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CuvantrelApplication)
};
