/*
 * Checks SettingsTables::build, which reads an application's stores, installer lists and debug
 * setting through its listeners into plain sections and rows, without any components. describe
 * turns each section and row into one line of text, so a whole build is compared with one expected
 * list. Further tests cover empty or broken stores, a build with no listeners, how the debug
 * setting is parsed, and how overlong entries are cut or left out.
 */
#include <gtest/gtest.h>

#include "ui/forms/SettingsTables.h"
#include "tests/ui/forms/SettingsTestSupport.h"

// The panel's sections and rows as read from the application's stores.
namespace
{
    // One line per row: "kind name [button text | tool installed | store text maxChars editable | store path folders]".
    juce::StringArray describe (const std::vector<SettingsTables::Section>& sections)
    {
        using Kind = SettingsTables::Row::Kind;
        juce::StringArray lines;
        for (auto& s : sections)
        {
            // A section line gives its title and spacing; only the first and last sections have
            // spacing 2.
            lines.add ("# " + s.title + " " + juce::String (s.spacing));
            for (auto& r : s.rows)
            {
                switch (r.kind)
                {
                    case Kind::button:    lines.add ("button " + r.name + " [" + r.buttonText + "]"); break;
                    case Kind::installer: lines.add ("installer " + r.name + " [" + r.toolName + (r.installed ? " installed]" : "]")); break;
                    case Kind::text:      lines.add ("text " + r.name + " [" + r.store + " " + r.text + " " + juce::String (r.maxChars)
                                                     + (r.editable ? " editable]" : "]")); break;
                    case Kind::file:      lines.add ("file " + r.name + " [" + r.store + " " + r.path + (r.selectsFolders ? " folders]" : "]")); break;
                }
            }
        }
        return lines;
    }
}

// Rows follow each store's insertion order, so "b" is listed before "a".
TEST (SettingsTables, SampleStoresGiveTheSevenSectionsAndTheirRowsInStoreOrder)
{
    SettingsTest::App app;
    const auto bin = app.folder.getChildFile ("bin");
    // A file created with mode 0755, so the tool row has a real file to show.
    const auto tool = SettingsTest::makeFile (app.folder.getChildFile ("tools/sox"), 0755);
    bin.createDirectory();

    app.setStoreValue ("allowed_folders", "bin", bin.getFullPathName());
    app.setStoreValue ("allowed_folders", "gone", app.folder.getChildFile ("deleted").getFullPathName());
    // A relative path shows as empty, the same as a deleted folder.
    app.setStoreValue ("allowed_folders", "relative", "bin");
    app.setStoreValue ("allowed_apps", "sox", tool.getFullPathName());
    app.setStoreValue ("allowed_apps", "Ffmpeg", "/nowhere/ffmpeg");
    app.setStoreValue ("global_var", "b", "two");
    app.setStoreValue ("global_var", "a", "1");
    app.setStoreValue ("spices", "ana-pub", "KEY==");
    app.setSetting ("debugModeOn", "1");

    // Lists of different lengths: a missing title or tool is empty.
    app.installerPaths = { "/r/sox.recipe", "/r/ffmpeg.recipe", "/r/third.recipe" };
    // Three paths, two tools and one title: the second and third installers have no title, and the
    // third has no tool.
    app.installerTools = { "sox", "ffmpeg" };
    app.installerTitles = { "Install sox" };
    app.clear();

    // The scripted app is the only listener, so every read in the build shows up in its trace.
    juce::Array<AppListener*> listeners { &app };
    const auto lines = describe (SettingsTables::build (listeners));

    const juce::StringArray expected {
        "# Cuvantrel 2",
        "button show help [open help in browser]",
        "button about [show about]",
        "# Tool installers 0",
        "installer Install sox [sox installed]",
        "installer  [ffmpeg]",                      // "Ffmpeg" differs in case: not installed
        "installer  []",
        "# Spices 0",
        "text ana-pub [spices KEY== 2000]",
        "button add new spice [INTERNAL_PropAddNew]",
        "# Folder access 0",
        "file bin [allowed_folders " + bin.getFullPathName() + " folders]",
        "file gone [allowed_folders  folders]",     // a missing folder shows as empty
        "file relative [allowed_folders  folders]",
        "button add new folder [INTERNAL_PropAddNew]",
        "# Whitelisted tools 0",
        "file sox [allowed_apps " + tool.getFullPathName() + "]",
        "file Ffmpeg [allowed_apps ]",
        "button add new app [INTERNAL_PropAddNew]",
        "# Global variables 0",
        "text b [global_var two 1000 editable]",
        "text a [global_var 1 1000 editable]",
        "button add new global variable [INTERNAL_PropAddNew]",
        "# Advanced options 2",
        "button toggle system control [asking for permission]",
        "button clean cuvantrel [clear temporary data]",
        "button find installed apps [search for apps]",
    };
    EXPECT_EQ (lines, expected);

    // Every store once, allowed_apps twice, the installer lists once, then the permission setting.
    EXPECT_EQ (app.trace ({ "getStore", "getToolInstallers", "getSetting" }),
               juce::StringArray ({ "getStore allowed_apps", "getToolInstallers", "getStore spices", "getStore allowed_folders",
                                    "getStore allowed_apps", "getStore global_var", "getSetting debugModeOn" }));
}

TEST (SettingsTables, MissingOrBrokenStoresAndNoApplicationLeaveOnlyTheFixedRows)
{
    SettingsTest::App app;
    // A JSON array and text that will not parse both give no rows; only the fixed add-new rows
    // remain.
    JsonStore::fileFor (app.folder, "allowed_apps").replaceWithText ("[1, 2]");
    JsonStore::fileFor (app.folder, "global_var").replaceWithText ("not json");
    app.installerPaths = { "/r/sox.recipe" };
    app.installerTools = { "sox" };

    const juce::StringArray fixed {
        "# Cuvantrel 2", "button show help [open help in browser]", "button about [show about]",
        "# Tool installers 0", "installer  [sox]",
        "# Spices 0", "button add new spice [INTERNAL_PropAddNew]",
        "# Folder access 0", "button add new folder [INTERNAL_PropAddNew]",
        "# Whitelisted tools 0", "button add new app [INTERNAL_PropAddNew]",
        "# Global variables 0", "button add new global variable [INTERNAL_PropAddNew]",
        "# Advanced options 2", "button toggle system control [not asking for permission]",
        "button clean cuvantrel [clear temporary data]", "button find installed apps [search for apps]",
    };

    juce::Array<AppListener*> listeners { &app };
    EXPECT_EQ (describe (SettingsTables::build (listeners)), fixed);

    auto withoutInstaller = fixed;
    withoutInstaller.removeString ("installer  [sox]");
    // With no listeners, no installer rows are built, and the permission text reads as off.
    EXPECT_EQ (describe (SettingsTables::build ({})), withoutInstaller);
}

TEST (SettingsTables, TheDebugSettingReadsAsAtoiReadsIt)
{
    // On means the text's leading integer is above zero: leading spaces are skipped, trailing
    // characters are ignored, and "-1", "x1" and "0.9" give off.
    const std::pair<const char*, bool> cases[] = {
        { "1", true }, { "12abc", true }, { " 3", true }, { "0", false }, { "", false },
        { "x1", false }, { "-1", false }, { "0.9", false },
    };

    for (auto& [text, on] : cases)
        EXPECT_EQ (SettingsTables::isDebugModeOn (text), on) << "'" << text << "'";

    EXPECT_EQ (SettingsTables::permissionText (true), "asking for permission");
    EXPECT_EQ (SettingsTables::permissionText (false), "not asking for permission");
}

// A store entry of any size shows: its text is cut to the row's limit, and an
// entry whose name is too long to show has no row (one log line says so).
TEST (SettingsTables, LongStoreEntriesAreCutOrLeftOutWithALogLine)
{
    SettingsTest::App app;
    // A value of 16 MiB of text is cut to the 1000 characters of a global variable row.
    app.setStoreValue ("global_var", "big", juce::String::repeatedString ("v", 16 * 1024 * 1024));
    // A 2000-character name is over the 1000-character limit, so it gets no row and is counted in
    // the log line.
    app.setStoreValue ("global_var", juce::String::repeatedString ("n", 2000), "1");
    app.setStoreValue ("global_var", "small", "2");
    app.clear();

    juce::Array<AppListener*> listeners { &app };
    juce::StringArray rows;
    for (auto& s : SettingsTables::build (listeners))
        if (s.title == "Global variables")
            for (auto& r : s.rows)
                rows.add (r.name + " " + juce::String (r.text.length()));

    // The add-new row comes last with empty text, so its length is 0.
    EXPECT_EQ (rows, juce::StringArray ({ "big 1000", "small 1", "add new global variable 0" }));
    EXPECT_TRUE (app.logLines().contains ("settings: 1 entries whose names are longer than 1000 characters are not shown"))
        << app.logLines().joinIntoString ("\n");
}
