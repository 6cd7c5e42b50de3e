/*
 * Carries out the application's menu commands, its command lines and the one-off work of start-up.
 * Settings, stores, the log and the file list are reached through the AppListener, the selected
 * recipe through the RecipeSession, and the interface through AppViews broadcasts. performCommand
 * maps each menu id to a direct listener call, a toUi broadcast or a private helper. Command lines
 * are joined and kept, then fed to a lazily made CommandLine::Handler whose actions add files,
 * select a recipe and run it. armStartupWork must precede runStartupWork, which consumes each of
 * its two flags once.
 */
#include "app/AppCommands.h"
#include "app/QuitWatchdog.h"

#include <cstdlib>

#include "app/CommandLine.h"
#include "app/MenuCommand.h"
#include "core/platform/NetworkStatus.h"
#include "app/RecipePackage.h"
#include "core/platform/SystemOpener.h"
#include "ui/forms/FileChooserRequests.h"

// Only references are kept, so the listener, session and views must outlive this object.
AppCommands::AppCommands (AppListener& a, RecipeSession& s, const AppViews& v)
    : app (a), session (s), views (v)
{
}

bool AppCommands::isDebugMode()
{
    // When a menu bar exists its flag answers; toggleMonitor writes the flag and the setting
    // together, so both paths agree.
    if (auto* bar = getMenuBar())
        return bar->debugMode;

    juce::String value;
    app.getSetting ("debugModeOn", value);
    // atoi gives 0 for an empty or non-numeric value, so an unset setting reads as off and "1"
    // reads as on.
    return std::atoi (value.toRawUTF8()) > 0;
}

void AppCommands::performCommand (int commandId)
{
    auto toUi = [this] (auto&& f) { views.toUi (f); };

    switch (commandId)
    {
        case MenuCommand::quit:                 QuitWatchdog::arm(); juce::JUCEApplication::quit(); break;
        case MenuCommand::selectAllFiles:       app.selectAllFiles(); break;
        case MenuCommand::addFiles:             chooseFilesToAdd(); break;
        case MenuCommand::removeSelectedFiles:  app.removeSelectedFiles(); break;
        case MenuCommand::removeAllFiles:       app.removeAllFiles(); break;
        case MenuCommand::clearItemsCache:      app.clearItemCache(); break;
        case MenuCommand::deleteRecipe:         deleteCurrentRecipe(); break;
        case MenuCommand::monitor:              toggleMonitor(); break;
        case MenuCommand::preferences:          toUi ([] (InterfaceUserListener& l) { l.setMode (WindowMode::settings, true); }); break;
        case MenuCommand::aboutRecipe:          app.runAboutFunction(); break;
        case MenuCommand::configRecipe:         app.runConfigFunction(); break;
        case MenuCommand::help:                 openMakerPage ("/support/"); break;
        case MenuCommand::about:                toUi ([] (InterfaceUserListener& l) { l.showAbout(); }); break;
        // Tools is recognised but, like an unknown id, does nothing here.
        case MenuCommand::tools:                break;
        case MenuCommand::showOutputFolder:     showOutputFolder(); break;
        case MenuCommand::openCookbook:         toUi ([] (InterfaceUserListener& l) { l.showCookbook(); }); break;
        case MenuCommand::aboutApp:             app.showAbout(); break;
        case MenuCommand::clearGroup:           toUi ([] (InterfaceUserListener& l) { l.clearGroupOfSelectedFiles(); }); break;
        case MenuCommand::getNewRecipes:        openMakerPage ("/recipes/"); break;
        case MenuCommand::showLogFile:
        {
            juce::String dataFolder;
            app.getDataFolder (dataFolder);
            // juce::File expects an absolute path, so an empty or relative data-folder answer
            // reveals nothing.
            if (juce::File::isAbsolutePath (dataFolder))
                SystemOpener::getInstance().revealFile (juce::File (dataFolder).getChildFile ("log.txt"));
            break;
        }
        default: break;
    }
}

void AppCommands::openMakerPage (const juce::String& path)
{
    // Without a maker server the path alone would name a local folder.
    if (! NetworkStatus::isMakerConfigured())
    {
        app.writeToLog ("no maker server is configured (setting makerWebAddress)");
        const juce::String text ("No maker server is configured, so there is no online page to open.\n"
                                 "The setting makerWebAddress names one.");
        views.toUi ([&text] (InterfaceUserListener& l) { l.showNotice (text); });
        return;
    }

    // The page is opened in the system's default handler as a full URL built from the configured
    // maker address and the given path.
    SystemOpener::getInstance().openDocument (NetworkStatus::makerUrl (path).toString (true));
}

void AppCommands::toggleMonitor()
{
    juce::String value;
    app.getSetting ("debugModeOn", value);
    // The new state is read from the setting, not the menu bar: "1" gives false, and "0" or an
    // empty value gives true.
    const bool turnOn = std::atoi (value.toRawUTF8()) <= 0;

    // Both copies are written here, so isDebugMode returns the same answer whether or not a menu
    // bar exists.
    app.setSetting ("debugModeOn", turnOn ? "1" : "0");
    if (auto* bar = getMenuBar())
        bar->debugMode = turnOn;

    // turnOn is captured by value, so the broadcast does not depend on this frame.
    views.toUi ([=] (InterfaceUserListener& l) { l.setPermissionState (turnOn); });
}

void AppCommands::chooseFilesToAdd()
{
    // The short-circuit order matters: juce::File is built only from a non-empty absolute path. A
    // folder that has vanished also falls back to Documents.
    if (lastOpenFolder.isEmpty() || ! juce::File::isAbsolutePath (lastOpenFolder) || ! juce::File (lastOpenFolder).exists())
        lastOpenFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();

    // The application's own browser, as every chooser of the application: the desktop's
    // helper programs cannot pick files and folders together.
    JuceFileChooserBackend ownBrowser;
    // The reference binds either to the injected backend or to ownBrowser, which lives until this
    // method returns.
    auto& backend = chooserBackend != nullptr ? *chooserBackend : static_cast<FileChooserBackend&> (ownBrowser);
    const auto chosen = backend.choose ("Select file/folders...", juce::File (lastOpenFolder), {},
                                        FileChooserRequests::openFilesFoldersFlags);

    juce::StringArray paths;
    for (auto& f : chosen)
        paths.add (f.getFullPathName());

    // A cancelled or empty choice adds nothing and leaves the remembered folder as it was.
    if (paths.isEmpty())
        return;

    app.addFiles (paths);
    // The next chooser opens in the parent of the first chosen entry; for example,
    // "/home/u/music/a.wav" gives "/home/u/music". The setting is written at once.
    lastOpenFolder = juce::File (paths[0]).getParentDirectory().getFullPathName();
    saveLastOpenFolder();
}

void AppCommands::deleteCurrentRecipe()
{
    const auto currentRecipePath = session.getRecipePath();
    // A missing or relative recipe path yields an empty File, so the question then shows an empty
    // name and the deletion below fails.
    const juce::File recipe (juce::File::isAbsolutePath (currentRecipePath) ? currentRecipePath : juce::String());
    const auto question = "Delete the current recipe?\n" + recipe.getFileName();

    // The injected callback replaces the dialog when it is set; otherwise JUCE's OK/Cancel box is
    // shown without a callback and blocks until it is answered.
    const bool confirmed = confirmRecipeDeletion != nullptr
        ? confirmRecipeDeletion (question)
        : juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, JUCE_APPLICATION_NAME_STRING,
                                              question, "OK", "Cancel", nullptr, nullptr);
    if (! confirmed)
        return;

    // A recipe that could not be deleted stays selected and is reported as such.
    if (currentRecipePath.isEmpty() || ! recipe.existsAsFile() || ! recipe.deleteFile())
    {
        // The failure is only logged; the selection, the menu and the recipe list are left
        // untouched.
        app.writeToLog ("recipe delete failed " + recipe.getFullPathName());
        return;
    }

    app.writeToLog ("recipe deleted " + recipe.getFullPathName());
    // The recipe is deselected before the menu and the list are rebuilt, so neither shows the
    // deleted file.
    app.setRecipe ({});
    if (auto* bar = getMenuBar())
        bar->menuItemsChanged();
    views.toUi ([] (InterfaceUserListener& l) { l.rebuildRecipeList(); });
}

// The folder is the stored "output" entry of "allowed_folders", plus a subfolder named after the
// selected recipe. For example, output "/d/output" with recipe "/d/recipes/resize.recipe" gives
// "/d/output/resize". With no recipe selected, the output folder itself is used; a non-absolute
// stored value gives an empty File.
juce::File AppCommands::outputFolderOfCurrentRecipe()
{
    juce::String output;
    app.getStoreValue ("allowed_folders", "output", output);
    if (! juce::File::isAbsolutePath (output))
        return {};

    const juce::File outputFolder (output);
    const auto currentRecipePath = session.getRecipePath();
    if (currentRecipePath.isEmpty() || ! juce::File::isAbsolutePath (currentRecipePath))
        return outputFolder;

    return outputFolder.getChildFile (juce::File (currentRecipePath).getFileNameWithoutExtension());
}

void AppCommands::showOutputFolder()
{
    const auto folder = outputFolderOfCurrentRecipe();
    // An empty File means no usable output folder, so nothing is shown.
    if (folder == juce::File())
        return;

    // The folder is created so that there is something to reveal. If a file already has that name,
    // creation fails and the file is revealed below instead.
    folder.createDirectory();

    if (folder.existsAsFile())
    {
        SystemOpener::getInstance().revealFile (folder);
        return;
    }

    // Revealing the first entry opens the folder with something selected in it.
    auto entries = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    // Sorting makes the revealed entry the first by path, whatever order the directory listing
    // returns.
    entries.sort();
    const auto outcome = SystemOpener::getInstance().revealFileReporting (entries.isEmpty() ? folder : entries.getFirst());

    // Without a file manager that answers, the user still learns where the files are.
    if (outcome != SystemOpener::Reveal::shown)
    {
        // A failed start gets a plain statement; any other outcome that is not "shown" gets the
        // hedged wording, since a file manager may still open.
        const auto text = (outcome == SystemOpener::Reveal::failed ? juce::String ("No file manager could be started. The output folder is:\n")
                                                                  : juce::String ("If no file manager opens, the output folder is:\n"))
                          + folder.getFullPathName();
        views.toUi ([&text] (InterfaceUserListener& l) { l.showNotice (text); });
    }
}

//==============================================================================
void AppCommands::handleCommandLine (const juce::String& text)
{
    // Example: the text a "b c" -run splits into a, b c and -run.
    handleCommandLine (CommandLine::split (text));
}

void AppCommands::handleCommandLine (const juce::StringArray& arguments)
{
    // The joined text quotes arguments that contain a space, so getCommandLine can be split back.
    // runStartupWork searches this text for ".recipe".
    commandLine = CommandLine::join (arguments);

    // The handler is made once and reused, and dropPendingCommandLine resets it. Its actions
    // capture this, which is why it is owned here.
    if (commandLineHandler == nullptr)
        commandLineHandler = std::make_unique<CommandLine::Handler> (CommandLine::Handler::Actions {
            [this] (const juce::String& path) { app.addFile (path); },
            [this] (const juce::String& path)
            {
                app.setRecipe (path);
                juce::String selected;
                app.getRecipePath (selected);
                // Selection counts as done only when the application reports back the same path;
                // otherwise the handler skips "-run".
                return selected == path;
            },
            [this] { app.runMainFunction(); } });

    // Relative arguments are resolved against the working folder at the moment of this call.
    commandLineHandler->handle (arguments, juce::File::getCurrentWorkingDirectory());
}

void AppCommands::loadLastOpenFolder()
{
    juce::String lastFolder;
    app.getSetting ("lastOpenFolder", lastFolder);
    // An empty or relative stored value is dropped, and chooseFilesToAdd then falls back to
    // Documents.
    lastOpenFolder = lastFolder.isNotEmpty() && juce::File::isAbsolutePath (lastFolder)
                         ? juce::File (lastFolder).getFullPathName() : juce::String();
}

void AppCommands::saveLastOpenFolder()
{
    app.setSetting ("lastOpenFolder", lastOpenFolder);
}

//==============================================================================
void AppCommands::armStartupWork (juce::MemoryBlock package, juce::String packageHash)
{
    recipePackage = std::move (package);
    recipePackageHash = std::move (packageHash);
    // Both flags are set together, so the next runStartupWork does both jobs.
    showCookbookPending = true;
    installPackagePending = true;
}

void AppCommands::runStartupWork()
{
    if (showCookbookPending)
    {
        // Each flag is cleared before its work, so a re-entrant or later call does not repeat that
        // work.
        showCookbookPending = false;

        // The check is a case-sensitive substring match anywhere in the last handled line.
        // handleCommandLine must therefore run before this call for a named recipe to keep the
        // cookbook closed.
        if (! commandLine.contains (".recipe"))
            views.toUi ([] (InterfaceUserListener& l) { l.showCookbook(); });
    }

    if (installPackagePending)
    {
        installPackagePending = false;
        // The package and hash stored by armStartupWork are passed on together with the session's
        // parser listeners.
        RecipePackage::install (app, session.getParserListeners(), recipePackage, recipePackageHash);
    }
}
