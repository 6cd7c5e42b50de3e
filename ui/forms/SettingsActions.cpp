/*
 * Carries out the settings panel's named actions. run sends each name to an application call, a
 * prompted addition to a section store, the executable search or an installer command. Every
 * change goes through toApp to the listeners, and countRefresh is called afterwards so the panel
 * is rebuilt later. The search walks a folder tree with opendir and stat, then asks for a name for
 * each tool not yet whitelisted.
 */
#include "ui/forms/SettingsActions.h"

#include <dirent.h>
#include <iostream>
#include <sys/stat.h>

#include "ui/forms/SettingsTables.h"

SettingsActions::SettingsActions (const juce::Array<AppListener*>& a, SettingsPrompts& p, std::function<void()> refresh)
    : app (a), prompts (p), countRefresh (std::move (refresh))
{
}

bool SettingsActions::run (const juce::String& name)
{
    // Names are tested in order, and an unmatched name returns false without touching anything.
    if (name == "show help")                    toApp ([] (AppListener& l) { l.openHelp(); });
    else if (name == "about")                   toApp ([] (AppListener& l) { l.showAbout(); });
    else if (name == "toggle system control")   toApp ([] (AppListener& l) { l.toggleDebugMode(); });
    else if (name == "clean cuvantrel")         toApp ([] (AppListener& l) { l.clearItemCache(); });
    else if (name == "add new folder")          addNewFolder();
    else if (name == "add new app")             addNewApp();
    else if (name == "add new global variable") addNewGlobalVariable();
    else if (name == "add new spice")           addNewSpice();
    else if (name == "find installed apps")     findInstalledApps();
    else if (name.startsWith (installPrefix))   runInstaller (name, installPrefix, "cuvantrel_install");
    else if (name.startsWith (uninstallPrefix)) runInstaller (name, uninstallPrefix, "cuvantrel_uninstall");
    else if (name.startsWith (updatePrefix))    runInstaller (name, updatePrefix, "cuvantrel_update");
    else                                        return false;

    return true;
}

juce::String SettingsActions::cleanName (const juce::String& text)
{
    // Example: "  my app  " becomes "myapp", while tabs and line breaks inside the text are kept.
    return text.trim().replace (" ", "");
}

void SettingsActions::addAllowedApp (const juce::String& name, const juce::String& path)
{
    toApp ([&] (AppListener& l) { l.setStoreValue ("allowed_apps", name, path); });
}

void SettingsActions::addNewFolder()
{
    const auto name = cleanName (prompts.promptForName ("Enter a call name for this folder (no whitespaces)", {}));
    // An empty name, from a cancelled or blank prompt, stops here before the folder chooser opens.
    if (name.isEmpty())
        return;

    juce::File chosen;
    if (! prompts.chooseFolder ("Please select a folder...", juce::File::getSpecialLocation (juce::File::userHomeDirectory), chosen))
        return;

    toApp ([&] (AppListener& l) { l.setStoreValue ("allowed_folders", name, chosen.getFullPathName()); });
    countRefresh();
}

void SettingsActions::addNewApp()
{
    const auto name = cleanName (prompts.promptForName ("Enter a call name for this app (no whitespaces)", {}));
    if (name.isEmpty())
        return;

    juce::File chosen;
    if (! prompts.chooseFile ("Please select an app...", juce::File::getSpecialLocation (juce::File::userHomeDirectory), chosen))
        return;

    addAllowedApp (name, chosen.getFullPathName());
    countRefresh();
}

void SettingsActions::addNewGlobalVariable()
{
    const auto name = cleanName (prompts.promptForName ("Enter a name for this variable (no whitespaces)", {}));
    if (name.isEmpty())
        return;

    // The variable is stored with an empty value.
    toApp ([&] (AppListener& l) { l.setStoreValue ("global_var", name, {}); });
    countRefresh();
}

void SettingsActions::addNewSpice()
{
    // Stored exactly as typed: the key text must keep its bytes.
    juce::String chef, spice;
    if (! prompts.askForSpice (chef, spice))
        return;

    // Example: a typed name "x" is stored under the key "x-pub".
    const auto key = chef + "-pub";
    toApp ([&] (AppListener& l) { l.setStoreValue ("spices", key, spice); });
    countRefresh();
}

void SettingsActions::findInstalledApps()
{
    juce::String start;
    toApp ([&] (AppListener& l) { l.getStoreValue ("allowed_folders", "bin", start); });

    juce::File folder;
    if (! prompts.chooseFolder ("Select a folder to search in...", SettingsTables::storedFile (start), folder))
        return;

    // The busy state brackets the search, which runs on this thread until the whole tree has been
    // walked.
    prompts.setBusy (true);
    const auto found = findExecutables (folder.getFullPathName().toStdString());
    prompts.setBusy (false);

    juce::NamedValueSet apps;
    toApp ([&] (AppListener& l) { l.getStore ("allowed_apps", apps); });

    if (found.isEmpty())
    {
        // The panel is refreshed even when nothing was found.
        countRefresh();
        prompts.showMessage (SettingsPrompts::Icon::warning, "App Whitelist", "No apps found");
        return;
    }

    // Paths compare case-insensitively, so a tool already whitelisted under any name, or with a
    // path that differs only in letter case, is skipped.
    const auto isWhitelisted = [&] (const juce::File& p)
    {
        for (auto& entry : apps)
            if (SettingsTables::storedFile (entry.value.toString()).getFullPathName().equalsIgnoreCase (p.getFullPathName()))
                return true;
        return false;
    };

    const auto inUse = [&] (const juce::String& name) { return apps.contains (juce::Identifier (name)); };

    int added = 0;
    for (auto& p : found)
    {
        if (isWhitelisted (p))
            continue;

        const auto fileName = p.getFileName();
        const auto stem = cleanName (p.getFileNameWithoutExtension());

        // Example: "Tool.bin" offers "tool" first, and each repeated prompt offers "Tool-2" in its
        // original case.
        auto name = cleanName (prompts.promptForName ("Name the app (no whitespaces)\n\n" + fileName, stem.toLowerCase()));

        // There are at most three more prompts, and an empty answer ends the loop and skips the
        // tool.
        for (int renewed = 0; name.isNotEmpty() && inUse (name) && renewed < 3; ++renewed)
            name = cleanName (prompts.promptForName ("Name already in use!\nName the app (no whitespaces)\n\n" + fileName, stem + "-2"));

        // A name still taken after the retries leaves the tool unlisted.
        if (name.isEmpty() || inUse (name))
            continue;

        addAllowedApp (name, p.getFullPathName());
        ++added;
    }

    countRefresh();
    if (added > 0)
        prompts.showMessage (SettingsPrompts::Icon::info, "App Whitelist", "Added " + juce::String (added) + " new app(s)");
}

bool SettingsActions::refuseInstallersWhileBusy()
{
    // The running job's recipe stays chosen, and no second job starts beside it.
    bool busy = false;
    // The result is busy when any listener reports busy, and each listener's answer starts from
    // false.
    toApp ([&] (AppListener& l) { bool b = false; l.isBusy (b); busy = busy || b; });
    if (busy)
        prompts.showMessage (SettingsPrompts::Icon::info, "Tool installers", "A recipe is running: install the tool when it ends.");
    return busy;
}

void SettingsActions::runInstaller (const juce::String& command, const char* prefix, const char* functionName)
{
    // Example: "INTERNAL_Update_abc" names the tool "abc".
    const auto tool = command.fromFirstOccurrenceOf (prefix, false, false);

    juce::StringArray paths, tools, titles;
    toApp ([&] (AppListener& l) { l.getToolInstallers (paths, tools, titles); });

    // A tool with no installer recipe stops here: selecting an empty path would
    // only deselect the user's recipe.
    const auto index = tools.indexOf (tool);
    const auto path = index >= 0 ? paths[index] : juce::String();
    if (path.isEmpty())
        return;

    // The row asked first; a recipe may have started while its question was open.
    if (refuseInstallersWhileBusy())
        return;

    // The order matters: first the same mode call the close button makes, then the recipe is
    // selected, and only after that does its function run.
    toApp ([] (AppListener& l) { l.setMode (0, true); });
    toApp ([&] (AppListener& l) { l.setRecipe (path, true); });
    toApp ([&] (AppListener& l) { l.runRecipeFunction (functionName); });
    countRefresh();
}

juce::Array<juce::File> SettingsActions::findExecutables (const std::string& folder)
{
    juce::Array<juce::File> result;

    // A folder that cannot be opened yields an empty list, which also ends that branch of the
    // recursion.
    auto* dir = ::opendir (folder.c_str());
    if (dir == nullptr)
    {
        std::cerr << "Error opening directory" << std::endl;
        return result;
    }

    while (auto* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);
        if (name == "." || name == "..")
            continue;

        // Built whole, whatever its length: a cut-off path could name another file.
        const auto path = folder + "/" + name;

        // Only entries reported as folders recurse. A symbolic link or an entry of unknown type
        // goes to stat, which follows links.
        if (entry->d_type == DT_DIR)
        {
            result.addArray (findExecutables (path));
            continue;
        }

        struct stat info {};
        // The mask keeps the file type and the owner execute bit: mode 0100755 passes, while
        // 0100644 and a folder's 040755 fail.
        if (::stat (path.c_str(), &info) == 0 && (info.st_mode & (S_IFMT | S_IXUSR)) == (S_IFREG | S_IXUSR))
        {
            std::cout << path << " is an executable file." << std::endl;
            result.add (juce::File (juce::String::fromUTF8 (path.c_str())));
        }
    }

    ::closedir (dir);
    return result;
}
