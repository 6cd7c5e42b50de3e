#pragma once

#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The twenty commands of the File menu and the keyboard: number, short name,
    description, default keys and the rule that disables each.

    "cmd" keys use JUCE's command modifier (Ctrl on Linux), "option" keys Alt.
    Pure data; any thread.
*/
namespace MenuCommand
{
    enum : int
    {
        quit = 1,
        selectAllFiles,
        addFiles,
        removeSelectedFiles,
        removeAllFiles,
        clearItemsCache,
        deleteRecipe,
        monitor,
        preferences,
        aboutRecipe,
        configRecipe,
        help,
        about,
        tools,
        showOutputFolder,
        openCookbook,
        aboutApp,
        clearGroup,
        getNewRecipes,
        showLogFile
    };

    /** When a command is disabled. */
    enum class Disabled
    {
        never,
        whenBusy,
        whenBusyOrNoRecipeFile   // Delete recipe: busy, or the selected recipe is no existing file
    };

    struct Entry
    {
        int id;
        const char* shortName;
        const char* description;
        juce::Array<juce::KeyPress> keys;
        Disabled disabled;
    };

    /** The table, by command number (index 0 is command 1). */
    const std::vector<Entry>& table();

    /** The entry of a command number, or null for any other number. */
    const Entry* find (int id);

    /** The registration order, which decides which of two commands sharing a key runs. */
    const juce::Array<int>& registrationOrder();
}
