#pragma once

#include "app/JuceModules.h"
#include "core/AppListener.h"
#include "app/AppLogger.h"
#include "app/AppSettings.h"
#include "app/MenuCommand.h"
#include "app/CommandLine.h"
#include "app/SharedIconTypeface.h"
#include "app/SingleInstance.h"
#include "core/platform/SystemOpener.h"
#include "app/UserWindow.h"
#include "engine/CoreJS.h"
#include "engine/RecipePrompts.h"
#include "ui/main/InterfaceUserListener.h"
#include "ui/forms/DialogComponentListener.h"

class InterfaceUser;

/**
    The application object: data folder, log, settings and section stores,
    the main window, the one-thread job pool, and the only implementation of
    AppListener. Constructed, initialised, shut down and destroyed on the
    message thread; many AppListener operations are also called from the
    "Pool" thread (logging, progress, the file list, stores, dialogs).

    Parts of the class live in their own files: recipe selection and import
    (RecipeSelection.cpp), running recipes and the job clean-up
    (RecipeRunning.cpp), the command line (CommandLine.cpp) and the
    application timer (AppTimer.cpp).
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

    // juce::Timer (AppTimer.cpp)
    void timerCallback() override;

    // AppListener
    void writeToLog (const juce::String& text) override;
    void toggleMainWindow() override;
    void setProgress (double percent) override;
    void showDialogView() override;
    void hideDialogView() override;
    void runRecipeFunction (const juce::String& functionName) override;          // RecipeRunning.cpp
    void setRecipe (const juce::String& recipePath, bool flag = false) override; // RecipeSelection.cpp
    void getRecipePath (juce::String& result) override;                          // RecipeSelection.cpp
    void getSetting (const juce::String& key, juce::String& result) override;
    void setSetting (const juce::String& key, const juce::String& value) override;
    void removeSetting (const juce::String& key) override;
    void setStoreValue (const juce::String& store, const juce::String& key, const juce::String& value) override;
    void getStoreValue (const juce::String& store, const juce::String& key, juce::String& result) override;
    void getStore (const juce::String& store, juce::NamedValueSet& result) override;
    void removeStoreValue (const juce::String& store, const juce::String& key) override;
    void getAllowedApps (juce::var& result) override;
    void getDataFolder (juce::String& result) override;
    void getCommandLine (juce::String& result) override;
    void addFiles (const juce::StringArray& paths) override;
    void addSingleFile (const juce::String& path) override;
    void addFile (const juce::String& path) override;
    void removeFile (const juce::String& path, int index) override;
    void removeAllFiles() override;
    void removeSelectedFiles() override;
    void setMode (int mode, bool force) override;
    void importRecipeFile (const juce::String& path, bool& handled) override;    // RecipeSelection.cpp
    void spareCallbackD() override {}
    void fileListChanged() override {}
    void runAboutFunction() override    { runRecipeFunction ("onAbout"); }
    void runConfigFunction() override   { runRecipeFunction ("onConfig"); }
    void runMainFunction() override     { runRecipeFunction ("main"); }
    void selectAllFiles() override;
    void clearItemCache() override;
    void getItems (juce::var& result) override;
    void setItems (const juce::var& items) override;
    void getFiles (juce::var& result) override;
    void setFiles (const juce::var& files) override;
    void isJobRunning (bool& result) override;
    void scriptFinished() override {}
    void stopRecipe() override;
    void performCommand (int commandId, bool flag) override;                     // Commands.cpp
    void showDialog (const juce::String& title, const juce::String& message, const juce::String& icon,
                     const juce::var& form, const juce::String& callbackName, juce::var& result) override;
    void openFileDialog (const juce::String& title, const juce::String& startFolder,
                         const juce::String& extensions, juce::String& result) override;
    void saveFileDialog (const juce::String& title, const juce::String& startFolder,
                         const juce::String& extensions, juce::String& result) override;
    void openFolderDialog (const juce::String& title, const juce::String& startFolder, juce::String& result) override;
    void openFilesFoldersDialog (const juce::String& title, const juce::String& startFolder,
                                 const juce::String& extensions, juce::var& result) override;
    void openHelp() override            { performCommand (MenuCommand::help, true); }
    void toggleDebugMode() override;
    void showAbout() override;
    void setMainMessage (const juce::String& text) override;
    void getFileProperty (const juce::String& path, int index, const juce::String& key, juce::String& result) override;
    void setFileProperty (const juce::String& path, int index, const juce::String& key, const juce::String& value) override;
    void removeFileProperty (const juce::String& path, int index, const juce::String& key) override;
    void showTooltip (int x, int y, const juce::String& text) override;
    void setSpareFlag (bool value) override { spareFlag = value; }
    void isBusy (bool& result) override;
    void getToolInstallers (juce::StringArray& paths, juce::StringArray& tools, juce::StringArray& titles) override;
    void isOffline (bool& result) override;

    /** The data folder's full path, created when missing. */
    juce::String getDataFolderPath();

    /** Writes the default when the stored text of the key is empty. */
    void initAllowedFolders (const juce::String& section, const juce::String& key, const juce::String& defaultValue);

    /** Adds the command line's paths, selects its recipe and runs it with "-run" (CommandLine.cpp). */
    void handleCommandLine (const juce::StringArray& arguments);

    /** The same for a command-line text, split at spaces outside quotes. */
    void handleCommandLine (const juce::String& commandLine);

    /** Deletes finished jobs, one per call; with all, asks every job to exit and
        removes every one, within a bound (RecipeRunning.cpp). */
    void cleanUpJobs (bool all);

    /** Checks the recipe text once more and builds the run's folders, apps and global
        variables texts (RecipeRunning.cpp). */
    void buildRunEnvironment (juce::String& error, juce::String& foldersJson, juce::String& appsJson,
                              juce::String& gvarJson, const juce::String& recipeName, const juce::String& recipePath,
                              const juce::String& recipeText, bool& spiceUnknown, juce::String& recipeId,
                              juce::var& header);

    /** The script jobs, oldest first (owned), and their CoreJSListener side. Message thread. */
    juce::OwnedArray<CoreJS> jobs;
    juce::Array<CoreJSListener*> jobListeners;

    /** The File menu (Commands.cpp). */
    juce::PopupMenu createFileMenu();

    /** The debug-dialog switch handed to script runs: the menu bar's mirror of
        "debugModeOn", or the setting itself while there is no menu bar. */
    bool isDebugMode();

    /** The main window's menu bar, or null. */
    juce::MainMenuBar* getMenuBar() const noexcept;

    /** Asks before "Delete recipe" deletes; null shows the OK/Cancel box (tests answer here). */
    std::function<bool (const juce::String& question)> confirmRecipeDeletion;

    /** The built-in recipe package installed by the first timer call (tests replace it). */
    juce::MemoryBlock recipePackage;

    /** One-off work of the first timer call after initialise (which sets both), so an
        application object that was never initialised (tests) installs nothing. */
    bool showCookbookPending = false;
    bool installPackagePending = false;

    /** The icon typeface shared with the look and feel. */
    static juce::Typeface::Ptr getSharedTypeface();

    /** The running application object, or null (tests construct none). */
    static CuvantrelApplication* getApp();

    /** Asks the message loop to quit from a signal handler or any thread. */
    static void requestQuitFromSignal() noexcept;

    /** True once after a quit signal arrived (read by the application timer). */
    static bool consumeQuitSignal() noexcept;

    /** The listener arrays the forwarders walk (filled by initialise). */
    juce::Array<InterfaceUserListener*> uiListeners;
    juce::Array<DialogComponentListener*> dialogListeners;
    juce::Array<AppListener*> recipeParserListeners;

    /** The boxes and questions of recipe selection and import: alert windows,
        made at first use, unless a test puts its own in place. */
    std::unique_ptr<RecipePrompts> recipePrompts;

    /** The selected recipe's palette colours (ARGB), refilled by setRecipe
        from the recipe palette table. */
    juce::Array<juce::uint32> recipePalette;

    /** Stack of the "Pool" thread: deep enough for the regular-expression matcher. */
    static constexpr size_t poolStackBytes = 256 * 1024 * 1024;

    juce::ThreadPool* getJobPool() const noexcept       { return jobPool.get(); }

private:
    void createWindow();
    void writeSystemLines();
    bool startSingleInstance();

    // Commands.cpp
    void toggleMonitor();
    void chooseFilesToAdd();
    void deleteCurrentRecipe();
    void showOutputFolder();
    juce::File outputFolderOfCurrentRecipe();

    std::unique_ptr<SingleInstance> singleInstance;
    bool handedOver = false;

    juce::String commandLine;
    std::unique_ptr<CommandLine::Handler> commandLineHandler;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<UserWindow> mainWindow;
    InterfaceUser* interfaceUser = nullptr;
    std::unique_ptr<juce::ThreadPool> jobPool;
    std::unique_ptr<AppLogger> logger;
    bool windowVisible = false;
    bool portable = false;
    bool offline = false;
    juce::String currentRecipePath;
    juce::TooltipWindow tooltipWindow { nullptr };
    bool spareFlag = false;
    juce::String lastOpenFolder;
    int cpuMegahertz = 0;
    juce::SharedResourcePointer<SharedIconTypeface> sharedTypeface;
    juce::ApplicationCommandManager commandManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CuvantrelApplication)
};
