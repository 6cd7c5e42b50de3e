#pragma once

#include "app/CommandLine.h"

#include <functional>

#include "core/AppListener.h"
#include "app/AppViews.h"
#include "app/MainMenuBar.h"
#include "app/RecipeSession.h"
#include "ui/forms/FileChooserBackend.h"

/**
    The menu commands, the command line, and the one-off work of the first
    application timer tick (the cookbook at the first start, the built-in
    recipe package).

    Settings, stores, the log and the file list are reached through the
    application's AppListener, the selected recipe through the session, and
    the user interface through the views. Message thread.
*/
class AppCommands
{
public:
    AppCommands (AppListener& app, RecipeSession& session, const AppViews& views);

    /** Runs one menu command (MenuCommand numbers); others do nothing. */
    void performCommand (int commandId);

    /** The debug-dialog switch: the menu bar's mirror of "debugModeOn", or the setting
        itself while there is no menu bar. */
    bool isDebugMode();

    /** Adds the command line's paths, selects its recipe and runs it with "-run". */
    void handleCommandLine (const juce::StringArray& arguments);

    /** The same for a command-line text, split at spaces outside quotes. */
    void handleCommandLine (const juce::String& commandLine);

    /** The command line last handled. */
    juce::String getCommandLine() const                     { return commandLine; }

    /** Drops the rest of a long command line still being carried out. */
    void dropPendingCommandLine()                           { commandLineHandler.reset(); }

    /** The folder the "Add file/folders" chooser opens in; kept in the setting "lastOpenFolder". */
    void loadLastOpenFolder();
    void saveLastOpenFolder();

    /** Arms the one-off work that the next runStartupWork does. */
    void armStartupWork (juce::MemoryBlock recipePackage, juce::String recipePackageHash = {});

    /** The first call after armStartupWork opens the cookbook unless the command line
        names a recipe, and installs the package when it changed; later calls do nothing. */
    void runStartupWork();

    /** The main window's menu bar, or null. */
    std::function<juce::MainMenuBar*()> menuBar;

    /** Answers the "Add file/folders" chooser; null shows the application's own file browser. */
    FileChooserBackend* chooserBackend = nullptr;

    /** Asks before "Delete recipe" deletes; null shows the OK/Cancel box. */
    std::function<bool (const juce::String& question)> confirmRecipeDeletion;

private:
    void openMakerPage (const juce::String& path);
    void toggleMonitor();
    void chooseFilesToAdd();
    void deleteCurrentRecipe();
    void showOutputFolder();
    juce::File outputFolderOfCurrentRecipe();
    juce::MainMenuBar* getMenuBar() const                   { return menuBar ? menuBar() : nullptr; }

    AppListener& app;
    RecipeSession& session;
    const AppViews& views;

    juce::String commandLine;
    std::unique_ptr<CommandLine::Handler> commandLineHandler;
    juce::String lastOpenFolder;

    bool showCookbookPending = false;
    bool installPackagePending = false;
    juce::MemoryBlock recipePackage;
    juce::String recipePackageHash;

    JUCE_DECLARE_NON_COPYABLE (AppCommands)
};
