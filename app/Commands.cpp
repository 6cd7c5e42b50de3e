/*
 * Carries out the File menu's commands for the application object: performCommand maps each
 * command id to a member, or to a call on every user-interface listener, and those members act on
 * settings, stores, the recipe file and the desktop. Debug mode is kept in two places, the
 * "debugModeOn" setting and the menu bar's flag; isDebugMode prefers the bar while a window
 * exists, and toggleMonitor writes both and tells the interface. Recipe deletion and the output
 * folder rely on currentRecipePath being absolute; a relative or empty one counts as no recipe.
 */
#include "app/CuvantrelApplication.h"
#include "core/ListenerArray.h"
#include "app/MenuCommand.h"
#include "core/platform/NetworkStatus.h"

#include <cstdlib>

// The File menu and its commands.

juce::PopupMenu CuvantrelApplication::createFileMenu()
{
    return juce::MainMenuBar::buildFileMenu (commandManager);
}

juce::MainMenuBar* CuvantrelApplication::getMenuBar() const noexcept
{
    // Null before the window exists and after it is gone, so every caller checks before touching
    // the bar.
    return mainWindow != nullptr ? mainWindow->menuBar : nullptr;
}

bool CuvantrelApplication::isDebugMode()
{
    if (auto* bar = getMenuBar())
        return bar->debugMode;

    // Without a menu bar the stored setting decides: atoi gives 0 for empty or non-numeric text,
    // so only a positive number counts as on.
    juce::String value;
    getSetting ("debugModeOn", value);
    return std::atoi (value.toRawUTF8()) > 0;
}

void CuvantrelApplication::performCommand (int commandId, bool)
{
    // Hands f to each user-interface listener in turn; with none attached, these commands do
    // nothing.
    auto forEachUi = [this] (auto&& f) { ListenerArray::call (uiListeners, f); };

    switch (commandId)
    {
        case MenuCommand::quit:                 juce::JUCEApplication::quit(); break;
        case MenuCommand::selectAllFiles:       selectAllFiles(); break;
        case MenuCommand::addFiles:             chooseFilesToAdd(); break;
        case MenuCommand::removeSelectedFiles:  removeSelectedFiles(); break;
        case MenuCommand::removeAllFiles:       removeAllFiles(); break;
        case MenuCommand::clearItemsCache:      clearItemCache(); break;
        case MenuCommand::deleteRecipe:         deleteCurrentRecipe(); break;
        case MenuCommand::monitor:              toggleMonitor(); break;
        case MenuCommand::preferences:          forEachUi ([] (InterfaceUserListener& l) { l.setMode (WindowMode::settings, true); }); break;
        case MenuCommand::aboutRecipe:          runAboutFunction(); break;
        case MenuCommand::configRecipe:         runConfigFunction(); break;
        case MenuCommand::help:                 SystemOpener::getInstance().openDocument (NetworkStatus::makerUrl ("/support/").toString (true)); break;
        case MenuCommand::about:                forEachUi ([] (InterfaceUserListener& l) { l.showAbout(); }); break;
        // Tools has no action of its own here, and ids not listed fall to the default and are
        // ignored.
        case MenuCommand::tools:                break;
        case MenuCommand::showOutputFolder:     showOutputFolder(); break;
        case MenuCommand::openCookbook:         forEachUi ([] (InterfaceUserListener& l) { l.showCookbook(); }); break;
        case MenuCommand::aboutApp:             showAbout(); break;
        case MenuCommand::clearGroup:           forEachUi ([] (InterfaceUserListener& l) { l.clearGroupOfSelectedFiles(); }); break;
        case MenuCommand::getNewRecipes:        SystemOpener::getInstance().openDocument (NetworkStatus::makerUrl ("/recipes/").toString (true)); break;
        case MenuCommand::showLogFile:          SystemOpener::getInstance().revealFile (juce::File (getDataFolderPath()).getChildFile ("log.txt")); break;
        default: break;
    }
}

void CuvantrelApplication::toggleDebugMode()
{
    // Goes through performCommand so the toggle takes the same path as the menu's monitor command.
    performCommand (MenuCommand::monitor, true);
}

void CuvantrelApplication::toggleMonitor()
{
    juce::String value;
    getSetting ("debugModeOn", value);
    // Flips the stored state: "" or "0" gives 0, so the mode turns on; "1" gives 1, so it turns
    // off.
    const bool turnOn = std::atoi (value.toRawUTF8()) <= 0;

    setSetting ("debugModeOn", turnOn ? "1" : "0");
    if (auto* bar = getMenuBar())
        bar->debugMode = turnOn;

    ListenerArray::call (uiListeners, [=] (InterfaceUserListener& l) { l.setPermissionState (turnOn); });
}

void CuvantrelApplication::chooseFilesToAdd()
{
    // Falls back to the user's documents folder when the remembered folder is empty, relative or
    // no longer there.
    if (lastOpenFolder.isEmpty() || ! juce::File::isAbsolutePath (lastOpenFolder) || ! juce::File (lastOpenFolder).exists())
        lastOpenFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();

    juce::FileChooser chooser ("Select file/folders...", juce::File (lastOpenFolder), {});
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::canSelectDirectories | juce::FileBrowserComponent::canSelectMultipleItems;

    // The dialog is modal and blocks until closed; cancelling adds nothing and leaves the
    // remembered folder as it was.
    if (! chooser.showDialog (flags, nullptr))
        return;

    juce::StringArray paths;
    for (auto& f : chooser.getResults())
        paths.add (f.getFullPathName());

    if (paths.isEmpty())
        return;

    addFiles (paths);
    // The chooser opens next time where the first chosen item lies, e.g. /home/u/pics/a.png gives
    // /home/u/pics.
    lastOpenFolder = juce::File (paths[0]).getParentDirectory().getFullPathName();
}

void CuvantrelApplication::deleteCurrentRecipe()
{
    // A relative or empty path becomes an empty File, so the question shows no name and the
    // existence check below rejects it.
    const juce::File recipe (juce::File::isAbsolutePath (currentRecipePath) ? currentRecipePath : juce::String());
    const auto question = "Delete the current recipe?\n" + recipe.getFileName();

    // The confirmRecipeDeletion hook, when set, answers in place of the modal box.
    const bool confirmed = confirmRecipeDeletion != nullptr
        ? confirmRecipeDeletion (question)
        : juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, getApplicationName(),
                                              question, "OK", "Cancel", nullptr, nullptr);
    if (! confirmed)
        return;

    // A recipe that could not be deleted stays selected and is reported as such.
    if (currentRecipePath.isEmpty() || ! recipe.existsAsFile() || ! recipe.deleteFile())
    {
        writeToLog ("recipe delete failed " + recipe.getFullPathName());
        return;
    }

    writeToLog ("recipe deleted " + recipe.getFullPathName());
    // Only after a successful delete is the selection cleared, the menu refreshed so its delete
    // item follows the empty selection, and the recipe list rebuilt.
    setRecipe ({});
    if (auto* bar = getMenuBar())
        bar->menuItemsChanged();
    ListenerArray::call (uiListeners, [] (InterfaceUserListener& l) { l.rebuildRecipeList(); });
}

juce::File CuvantrelApplication::outputFolderOfCurrentRecipe()
{
    juce::String output;
    getStoreValue ("allowed_folders", "output", output);
    // With no absolute output folder stored, the empty File is returned, which showOutputFolder
    // treats as nothing to show.
    if (! juce::File::isAbsolutePath (output))
        return {};

    const juce::File outputFolder (output);
    if (currentRecipePath.isEmpty() || ! juce::File::isAbsolutePath (currentRecipePath))
        return outputFolder;

    // Each recipe gets a subfolder named after its file, e.g. output /data/out and recipe
    // /r/resize.recipe give /data/out/resize.
    return outputFolder.getChildFile (juce::File (currentRecipePath).getFileNameWithoutExtension());
}

void CuvantrelApplication::showOutputFolder()
{
    const auto folder = outputFolderOfCurrentRecipe();
    if (folder == juce::File())
        return;

    // Made on first use so there is a folder to open.
    folder.createDirectory();

    // When a file already holds that path, the file itself is revealed instead.
    if (folder.existsAsFile())
    {
        SystemOpener::getInstance().revealFile (folder);
        return;
    }

    // Revealing the first entry opens the folder with something selected in it.
    auto entries = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    // Sorting makes the same entry the selected one each time the folder is shown.
    entries.sort();
    SystemOpener::getInstance().revealFile (entries.isEmpty() ? folder : entries.getFirst());
}
