#pragma once

#include <functional>
#include <string>
#include "core/AppListener.h"
#include "core/ListenerArray.h"
#include "ui/forms/SettingsPrompts.h"

/**
    What the settings panel's buttons do, by name: the application commands,
    adding folders, tools, global variables and spices, the search for
    installed tools, and the tool installer commands. Questions go through
    SettingsPrompts; the application is reached through the AppListeners
    (from the last to the first); countRefresh asks the panel for a rebuild.
    No GUI of its own; message thread.
*/
class SettingsActions
{
public:
    SettingsActions (const juce::Array<AppListener*>& app, SettingsPrompts& prompts, std::function<void()> countRefresh);

    /** Runs the action the name names (exact, or by prefix for the installer
        commands); false when it names none. */
    bool run (const juce::String& name);

    /** While a recipe runs or waits: shows why the tool installers do nothing now, and answers true. */
    bool refuseInstallersWhileBusy();

    /** Whitelists a tool: "allowed_apps" gets the path under the name. */
    void addAllowedApp (const juce::String& name, const juce::String& path);

    /** Trimmed, and every space removed. */
    static juce::String cleanName (const juce::String& text);

    /** The regular files with the owner's execute bit under folder, depth first
        in the order the system lists them; symbolic links to folders are not
        followed. Each is also written to standard output; a folder that cannot
        be opened is reported on standard error and skipped. */
    static juce::Array<juce::File> findExecutables (const std::string& folder);

    static constexpr const char* installPrefix = "INTERNAL_Install_";
    static constexpr const char* uninstallPrefix = "INTERNAL_Uninstall_";
    static constexpr const char* updatePrefix = "INTERNAL_Update_";

private:
    void addNewFolder();
    void addNewApp();
    void addNewGlobalVariable();
    void addNewSpice();
    void findInstalledApps();
    void runInstaller (const juce::String& command, const char* prefix, const char* functionName);

    template <typename Call>
    void toApp (Call&& call)        { ListenerArray::call (app, call); }

    const juce::Array<AppListener*>& app;
    SettingsPrompts& prompts;
    std::function<void()> countRefresh;
};
