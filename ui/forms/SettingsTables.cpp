/*
 * Builds the panel's contents as plain rows by reading stores and settings through the
 * AppListeners. Each store is fetched into a NamedValueSet. The text and file sections add one row
 * per entry, skipping entries whose key would be cut at FormItems::maxEntryChars and counting them
 * in leftOut, which is logged once at the end. Every store section except the installers ends with
 * an "add new" button row, and the first and last sections hold fixed buttons.
 */
#include "ui/forms/SettingsTables.h"

#include <cstdlib>
#include "core/ListenerArray.h"
#include "ui/forms/FormItems.h"

namespace SettingsTables
{
// Starts with "INTERNAL_", which makes SettingsButtonPropertyComponent give the button its narrow
// width.
const char* const addNewText = "INTERNAL_PropAddNew";
const char* const permissionRowName = "toggle system control";

juce::String permissionText (bool asking)
{
    return asking ? "asking for permission" : "not asking for permission";
}

bool isDebugModeOn (const juce::String& settingValue)
{
    // atoi reads leading digits, so "1" or "2x" count as on, while "0", "", "abc" and "-1" count
    // as off.
    return std::atoi (settingValue.toRawUTF8()) > 0;
}

juce::File storedFile (const juce::String& text)
{
    // Relative or empty text gives a default File, so a relative path is never resolved against
    // the working directory.
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

namespace
{
    juce::NamedValueSet readStore (const juce::Array<AppListener*>& app, const juce::String& store)
    {
        juce::NamedValueSet result;
        // Every listener writes into the same set.
        ListenerArray::call (app, [&] (AppListener& l) { l.getStore (store, result); });
        return result;
    }

    Row button (const juce::String& name, const juce::String& text)
    {
        Row r;
        r.kind = Row::Kind::button;
        r.name = name;
        r.buttonText = text;
        return r;
    }

    // A row's name is the entry's key and shows whole: an entry with a longer key has no row.
    bool hasShowableName (const juce::NamedValueSet::NamedValue& v, int& leftOut)
    {
        bool cut = false;
        // The cut text itself is thrown away; only the flag matters here.
        FormItems::cutText (v.name.toString(), FormItems::maxEntryChars, cut);
        leftOut += cut ? 1 : 0;
        return ! cut;
    }

    void addTextRows (Section& section, const juce::NamedValueSet& values, const juce::String& store,
                      int maxChars, bool editable, int& leftOut)
    {
        for (auto& v : values)
        {
            if (! hasShowableName (v, leftOut))
                continue;

            // The row shows, and its editor takes, at most maxChars characters.
            bool cut = false;
            Row r;
            r.kind = Row::Kind::text;
            r.name = v.name.toString();
            r.store = store;
            // The value is cut by cutText to maxChars, while the key is kept whole.
            r.text = FormItems::cutText (v.value.toString(), maxChars, cut);
            r.maxChars = maxChars;
            r.editable = editable;
            section.rows.push_back (r);
        }
    }

    void addFileRows (Section& section, const juce::NamedValueSet& values, const juce::String& store, bool folders,
                      int& leftOut)
    {
        for (auto& v : values)
        {
            if (! hasShowableName (v, leftOut))
                continue;

            Row r;
            r.kind = Row::Kind::file;
            r.name = v.name.toString();
            r.store = store;
            r.selectsFolders = folders;

            const auto text = v.value.toString();
            // The path stays empty when the stored text is empty or is not an absolute path that
            // exists, so such a row shows nothing selected.
            if (text.isNotEmpty() && storedFile (text).exists())
                r.path = text;

            section.rows.push_back (r);
        }
    }
}

std::vector<Section> build (const juce::Array<AppListener*>& app)
{
    std::vector<Section> sections;
    int leftOut = 0;

    {
        // The fields are title, spacing between rows (2 pixels) and rows.
        Section s { "Cuvantrel", 2, {} };
        s.rows.push_back (button ("show help", "open help in browser"));
        s.rows.push_back (button ("about", "show about"));
        sections.push_back (std::move (s));
    }

    {
        Section s { "Tool installers", 0, {} };
        // A tool counts as installed when its name is a key in "allowed_apps".
        const auto apps = readStore (app, "allowed_apps");

        juce::StringArray paths, tools, titles;
        ListenerArray::call (app, [&] (AppListener& l) { l.getToolInstallers (paths, tools, titles); });

        // The loop runs over paths; StringArray's operator[] gives an empty string past the end,
        // so a shorter tools list leaves toolName empty and installed false.
        for (int j = 0; j < paths.size(); ++j)
        {
            Row r;
            r.kind = Row::Kind::installer;
            bool cut = false;
            // Installer titles are cut rather than skipped, and they are not counted in leftOut.
            r.name = FormItems::cutText (titles[j], FormItems::maxEntryChars, cut);   // a recipe's title, of any length
            r.toolName = tools[j];
            r.installed = r.toolName.isNotEmpty() && apps.contains (juce::Identifier (r.toolName));
            s.rows.push_back (r);
        }
        sections.push_back (std::move (s));
    }

    {
        Section s { "Spices", 0, {} };
        // Spices are read-only and cut at 2000 characters; global variables below are editable and
        // cut at 1000.
        addTextRows (s, readStore (app, "spices"), "spices", 2000, false, leftOut);
        s.rows.push_back (button ("add new spice", addNewText));
        sections.push_back (std::move (s));
    }

    {
        Section s { "Folder access", 0, {} };
        addFileRows (s, readStore (app, "allowed_folders"), "allowed_folders", true, leftOut);
        s.rows.push_back (button ("add new folder", addNewText));
        sections.push_back (std::move (s));
    }

    {
        Section s { "Whitelisted tools", 0, {} };
        addFileRows (s, readStore (app, "allowed_apps"), "allowed_apps", false, leftOut);
        s.rows.push_back (button ("add new app", addNewText));
        sections.push_back (std::move (s));
    }

    {
        Section s { "Global variables", 0, {} };
        addTextRows (s, readStore (app, "global_var"), "global_var", 1000, true, leftOut);
        s.rows.push_back (button ("add new global variable", addNewText));
        sections.push_back (std::move (s));
    }

    {
        Section s { "Advanced options", 2, {} };
        // The permission button gets its text right after this, from "debugModeOn".
        s.rows.push_back (button (permissionRowName, {}));

        juce::String debugMode;
        ListenerArray::call (app, [&] (AppListener& l) { l.getSetting ("debugModeOn", debugMode); });
        // For example, a setting of "1" gives "asking for permission", and a missing setting gives
        // "not asking for permission".
        s.rows.back().buttonText = permissionText (isDebugModeOn (debugMode));

        s.rows.push_back (button ("clean cuvantrel", "clear temporary data"));
        s.rows.push_back (button ("find installed apps", "search for apps"));
        sections.push_back (std::move (s));
    }

    // One log line covers every section, for example "settings: 3 entries whose names are longer
    // than …" with maxEntryChars filled in.
    if (leftOut > 0)
    {
        const auto line = "settings: " + juce::String (leftOut) + " entries whose names are longer than "
                          + juce::String (FormItems::maxEntryChars) + " characters are not shown";
        ListenerArray::call (app, [&line] (AppListener& l) { l.writeToLog (line); });
    }

    return sections;
}
}
