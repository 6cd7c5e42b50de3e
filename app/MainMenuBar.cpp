/*
 * Connects the MenuCommand table to JUCE's command manager and to a one-menu bar, and forwards
 * each invoked command to the AppListeners. Command info is rebuilt on each query from the
 * listeners' answers (busy state, selected recipe path, debugModeOn), so the enabled and ticked
 * states follow the application without it pushing updates. Registration happens in the
 * constructor, before any listener is added, so debugMode keeps its initial true and recipePath
 * stays empty until listeners join.
 */
#include "app/MainMenuBar.h"
#include "core/ListenerArray.h"
#include "app/MenuCommand.h"

#include <cstdlib>

namespace juce
{

MainMenuBar::MainMenuBar (ApplicationCommandManager& commands)
    : commandManager (commands)
{
    menuBarComponent = std::make_unique<MenuBarComponent> (this);
    addAndMakeVisible (*menuBarComponent);

    setApplicationCommandManagerToWatch (&commandManager);
    // Registration asks getAllCommands and then getCommandInfo for each command, while
    // appListeners is still empty.
    commandManager.registerAllCommandsForTarget (this);
    commandManager.setFirstCommandTarget (this);

    // Key presses reach the command manager through this listener, so they work only while this
    // component or a child has keyboard focus.
    addKeyListener (commandManager.getKeyMappings());
    setWantsKeyboardFocus (true);
    setSize (500, 500);
}

MainMenuBar::~MainMenuBar()
{
    // The first target is cleared only when it is still this one, so a target set later by other
    // code is left in place.
    if (commandManager.getFirstCommandTarget (0) == this)
        commandManager.setFirstCommandTarget (nullptr);

    removeKeyListener (commandManager.getKeyMappings());
    setApplicationCommandManagerToWatch (nullptr);
    appListeners.clear();
    menuBarComponent.reset();
}

void MainMenuBar::addAppListener (::AppListener* listener)
{
    ListenerArray::add (appListeners, listener);
    readDebugMode();
}

void MainMenuBar::removeAppListener (::AppListener* listener)
{
    ListenerArray::remove (appListeners, listener);
}

void MainMenuBar::readDebugMode()
{
    if (appListeners.isEmpty())
        return;

    String value;
    ListenerArray::call (appListeners, [&] (::AppListener& l) { l.getSetting ("debugModeOn", value); });
    // atoi reads leading digits: "1" or "2" turn it on, while "0", an empty text or "yes" turn it
    // off.
    debugMode = std::atoi (value.toRawUTF8()) > 0;
}

PopupMenu MainMenuBar::buildFileMenu (ApplicationCommandManager& manager)
{
    PopupMenu menu;
    for (auto id : { MenuCommand::addFiles, MenuCommand::removeSelectedFiles,
                     MenuCommand::removeAllFiles, MenuCommand::clearGroup })
        menu.addCommandItem (&manager, id);

    menu.addSeparator();

    PopupMenu recipeOptions;
    for (auto id : { MenuCommand::configRecipe, MenuCommand::aboutRecipe, MenuCommand::deleteRecipe,
                     MenuCommand::showOutputFolder, MenuCommand::getNewRecipes, MenuCommand::openCookbook })
        recipeOptions.addCommandItem (&manager, id);
    menu.addSubMenu ("Recipe options", recipeOptions);

    menu.addSeparator();
    menu.addCommandItem (&manager, MenuCommand::preferences);

    // Linux has no application menu: About, Help and Quit end the File menu, with their keys.
    menu.addSeparator();
    menu.addCommandItem (&manager, MenuCommand::aboutApp);
    menu.addCommandItem (&manager, MenuCommand::help);
    menu.addSeparator();
    menu.addCommandItem (&manager, MenuCommand::quit);
    return menu;
}

void MainMenuBar::resized()
{
    const int barHeight = LookAndFeel::getDefaultLookAndFeel().getDefaultMenuBarHeight();
    menuBarComponent->setBounds (0, 0, getWidth(), jmin (getHeight(), barHeight));
}

ApplicationCommandTarget* MainMenuBar::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void MainMenuBar::getAllCommands (Array<CommandID>& commands)
{
    commands.addArray (MenuCommand::registrationOrder());
}

void MainMenuBar::getCommandInfo (CommandID commandID, ApplicationCommandInfo& result)
{
    const auto* entry = MenuCommand::find (commandID);
    if (entry == nullptr)
        return;

    readDebugMode();

    String selected;
    ListenerArray::call (appListeners, [&] (::AppListener& l) { l.getRecipePath (selected); });
    // With no listeners, the last known path is kept instead of being cleared.
    if (! appListeners.isEmpty())
        recipePath = selected;

    bool busy = false;
    ListenerArray::call (appListeners, [&] (::AppListener& l) { l.isBusy (busy); });

    result.setInfo (entry->shortName, entry->description, "File", 0);

    bool disabled = false;
    switch (entry->disabled)
    {
        case MenuCommand::Disabled::never:     break;
        case MenuCommand::Disabled::whenBusy:  disabled = busy; break;
        case MenuCommand::Disabled::whenBusyOrNoRecipeFile:
            // A relative path counts as no file: "recipes/a.txt" disables Delete recipe even if it
            // exists relative to the working folder.
            disabled = busy || recipePath.isEmpty() || ! File::isAbsolutePath (recipePath)
                            || ! File (recipePath).existsAsFile();
            break;
    }
    result.setActive (! disabled);

    if (commandID == MenuCommand::monitor)
        result.setTicked (debugMode);

    for (auto& key : entry->keys)
        result.addDefaultKeypress (key.getKeyCode(), key.getModifiers());
}

bool MainMenuBar::perform (const InvocationInfo& info)
{
    // Every invocation returns true, so the manager treats every command as handled here.
    ListenerArray::call (appListeners, [&] (::AppListener& l) { l.performCommand (info.commandID, false); });
    return true;
}

} // namespace juce
