/*
 * Holds the fixed description of every menu and keyboard command, with two ways to reach it: by
 * command number through find, which indexes the table directly, and in the order the command
 * manager registers the commands. The table is built once on first use and lives until exit, so
 * returned pointers and references stay valid. Rows must stay in enum order, because find trusts a
 * row's position rather than its id field.
 */
#include "app/MenuCommand.h"

namespace MenuCommand
{
    // As a function-local static, the table is built on the first call, and C++ makes that
    // initialisation run once even when several threads call at the same time.
    const std::vector<Entry>& table()
    {
        using juce::KeyPress;
        using juce::ModifierKeys;
        // Plain ints let a row combine modifiers with |, and each KeyPress turns the sum back into
        // ModifierKeys.
        constexpr int cmd = ModifierKeys::commandModifier;
        constexpr int shift = ModifierKeys::shiftModifier;
        constexpr int option = ModifierKeys::altModifier;

        // Row n-1 must hold command n: the rows follow the enum from quit (1) to showLogFile (20),
        // and a row inserted out of place makes find return the wrong command while its id field
        // still names the right one.
        static const std::vector<Entry> entries {
            { quit,                "Quit",                            "Closes the app",
              { KeyPress ('q', cmd, 0) },                                            Disabled::whenBusy },
            { selectAllFiles,      "Select all files",                "Select all files",
              { KeyPress ('a', cmd, 0) },                                            Disabled::whenBusy },
            { addFiles,            "Add file/folders",                "Add file/folders",
              { KeyPress ('a', cmd | shift, 0) },                                    Disabled::whenBusy },
            { removeSelectedFiles, "Remove selected files",           "Remove files",
              { KeyPress (KeyPress::deleteKey), KeyPress (KeyPress::backspaceKey) }, Disabled::whenBusy },
            { removeAllFiles,      "Remove all files",                "Clear the files",
              { KeyPress (KeyPress::deleteKey, cmd, 0), KeyPress (KeyPress::backspaceKey, cmd, 0) }, Disabled::whenBusy },
            { clearItemsCache,     "Clear Items Cache",               "Clear the items cache",
              { KeyPress ('i', cmd | shift, 0) },                                    Disabled::whenBusy },
            { deleteRecipe,        "Delete recipe",                   "Deletes the current recipe",
              { KeyPress ('r', cmd | shift, 0) },                                    Disabled::whenBusyOrNoRecipeFile },
            { monitor,             "Monitor",                         "get a dialog for system operations",
              { KeyPress ('d', cmd | option, 0) },                                   Disabled::whenBusy },
            { preferences,         "Preferences",                     "App settings",
              { KeyPress ('.', cmd, 0) },                                            Disabled::never },
            // No key: F1 belongs to Help, registered first and never disabled, so the
            // menu would show a key that never reaches this command.
            { aboutRecipe,         "About recipe",                    "Recipe About",
              {},                                                                    Disabled::whenBusy },
            { configRecipe,        "Config recipe",                   "Recipe Config",
              { KeyPress (KeyPress::F2Key) },                                        Disabled::whenBusy },
            { help,                "Help",                            "Open online help",
              { KeyPress (KeyPress::F1Key) },                                        Disabled::never },
            { about,               "About",                           "Show app info",
              {},                                                                    Disabled::whenBusy },
            { tools,               "Tools",                           "Show tools install menu",
              { KeyPress ('i', cmd | shift, 0) },                                    Disabled::whenBusy },
            { showOutputFolder,    "Show output folder",              "Reveal the output folder in the OS file explorer",
              { KeyPress ('e', cmd, 0) },                                            Disabled::never },
            { openCookbook,        "Open cookbook",                   "Opens the cookbook and ready to filter the list",
              { KeyPress ('f', cmd, 0) },                                            Disabled::never },
            { aboutApp,            "About",                           "About app",
              { KeyPress ('a', cmd | option, 0) },                                   Disabled::whenBusy },
            { clearGroup,          "Clear group from selected files", "Clear group number from selected files",
              { KeyPress (KeyPress::deleteKey, shift, 0), KeyPress (KeyPress::backspaceKey, shift, 0) }, Disabled::whenBusy },
            { getNewRecipes,       "Get new recipes",                 "Browse the official online recipes",
              { KeyPress ('o', cmd, 0) },                                            Disabled::never },
            { showLogFile,         "Show log file",                   "Show the log file",
              { KeyPress ('l', cmd, 0) },                                            Disabled::never },
        };
        return entries;
    }

    const Entry* find (int id)
    {
        auto& entries = table();
        // The bounds check uses the table size: with 20 rows, find(1) gives the Quit row and
        // find(20) Show log file, while 0, 21 or a negative number give null.
        return id >= 1 && id <= (int) entries.size() ? &entries[(size_t) (id - 1)] : nullptr;
    }

    const juce::Array<int>& registrationOrder()
    {
        static const juce::Array<int> order { selectAllFiles, addFiles, removeSelectedFiles, removeAllFiles,
                                              clearItemsCache, quit, help, tools, about, aboutRecipe, aboutApp,
                                              showLogFile, preferences, clearGroup, showOutputFolder,
                                              getNewRecipes, openCookbook, monitor, configRecipe, deleteRecipe };
        return order;
    }
}
