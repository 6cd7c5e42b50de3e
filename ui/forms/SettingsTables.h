#pragma once

#include <vector>
#include "core/AppListener.h"

/**
    What the settings panel shows, read from the application: its seven
    sections with their rows, in order, as plain values. The panel makes one
    row component per entry. Reads the section stores, the tool installer
    lists and the setting "debugModeOn" through the AppListeners (called from
    the last to the first). No GUI; message thread.
*/
namespace SettingsTables
{
    struct Row
    {
        enum class Kind { button, installer, text, file };

        Kind kind = Kind::button;
        juce::String name;          // the row's label, and the key of a store row

        juce::String buttonText;    // button

        juce::String toolName;      // installer
        bool installed = false;

        juce::String store;         // text and file rows
        juce::String text;          // text
        int maxChars = 0;
        bool editable = false;
        juce::String path;          // file: the stored path when it exists, else empty
        bool selectsFolders = false;
    };

    struct Section
    {
        juce::String title;
        int spacing = 0;            // extra pixels between its rows
        std::vector<Row> rows;
    };

    /** The sections in display order. */
    std::vector<Section> build (const juce::Array<AppListener*>& app);

    /** The permission row's button text for the setting's value ("1": asking). */
    juce::String permissionText (bool asking);

    /** Whether a "debugModeOn" text reads, as atoi reads it, above 0. */
    bool isDebugModeOn (const juce::String& settingValue);

    /** The file a stored text names when it is an absolute path, else a default File. */
    juce::File storedFile (const juce::String& text);

    extern const char* const addNewText;        // the "add new" rows' button text
    extern const char* const permissionRowName;
}
