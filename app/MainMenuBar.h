#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "core/AppListener.h"

namespace juce
{

/**
    Describes the twenty commands (MenuCommand) to the command manager, turns
    every invocation into AppListener::performCommand, and shows the File menu
    in a menu bar at the top of the main window.

    It mirrors the setting "debugModeOn" in `debugMode`: read as soon as the
    application joins its listeners, and again whenever JUCE asks for command
    information, so the switch is right before the first command can run.

    Message thread only.
*/
class MainMenuBar : public Component,
                    public ApplicationCommandTarget,
                    public MenuBarModel
{
public:
    explicit MainMenuBar (ApplicationCommandManager& manager);
    ~MainMenuBar() override;

    /** Adds a listener (no duplicates) and reads "debugModeOn" through it. */
    void addAppListener (AppListener* listener);
    void removeAppListener (AppListener* listener);

    /** The File menu made of command items of a command manager. */
    static PopupMenu buildFileMenu (ApplicationCommandManager& manager);

    // Component
    void resized() override;

    // MenuBarModel
    StringArray getMenuBarNames() override                  { return { "File" }; }
    PopupMenu getMenuForIndex (int, const String&) override  { return buildFileMenu (commandManager); }
    void menuItemSelected (int, int) override {}

    // ApplicationCommandTarget
    ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (Array<CommandID>& commands) override;
    void getCommandInfo (CommandID commandID, ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** Selected recipe's path: decides whether "Delete recipe" is enabled. */
    String recipePath;

    /** Mirror of "debugModeOn"; script runs ask the user before system operations while it is on. */
    bool debugMode = true;

    std::unique_ptr<MenuBarComponent> menuBarComponent;
    Array<::AppListener*> appListeners;

    /** Reads "debugModeOn" through the listeners; keeps the value when there is none. */
    void readDebugMode();

private:
    ApplicationCommandManager& commandManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenuBar)
};

} // namespace juce
