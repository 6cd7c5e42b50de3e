#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/JsonStore.h"
#include "engine/BuiltInKeys.h"
#include "tests/support/GuiRig.h"
#include "tests/support/TestSigner.h"

// The settings panel driven as a user drives it, on the real application: it
// opens from the menu, its sections show the stores, its prompts and chooser
// add a folder, its spice dialog trusts a chef, and its remove button takes a
// tool off the whitelist. Results are read from the store files and from what
// recipes do afterwards.
namespace
{
    const juce::StringArray sectionTitles { "Cuvantrel", "Tool installers", "Spices", "Folder access",
                                            "Whitelisted tools", "Global variables", "Advanced options" };

    juce::String toolRecipe()
    {
        return R"(header={
  "title": "Run my tool",
  "description": "Runs the whitelisted tool mytool.",
  "functions": "main",
  "os": "macos,linux",
  "core_version": "0.6.5"
};

function main()
{
    echo("tool said " + JSON.stringify(cmd("mytool", [])));
}
)";
    }

    juce::String chefRecipe()
    {
        return "header={\r\n  \"title\": \"Ana's recipe\",\r\n  \"description\": \"Says that it ran.\",\r\n"
               "  \"functions\": \"main\",\r\n  \"os\": \"macos,linux\",\r\n  \"core_version\": \"0.6.5\"\r\n};\r\n\r\n"
               "function main()\r\n{\r\n    echo(\"chef recipe ran\");\r\n}\r\n";
    }

    bool contains (juce::Rectangle<int> outer, const GuiRig::Control& c)
    {
        return outer.contains (c.centre());
    }

    // A control with this id (or of this class) inside the given screen area.
    GuiRig::Control findInside (const GuiRig& rig, juce::Rectangle<int> area, const juce::String& id, const juce::String& className = {})
    {
        GuiRig::Control found;
        GuiRig::waitFor ([&]
        {
            const auto m = rig.map();
            for (auto& e : *m.getArray())
            {
                const GuiRig::Control c { e };
                if (! e.hasProperty ("tree") && contains (area, c)
                    && (id.isEmpty() || e["id"].toString() == id) && (className.isEmpty() || e["class"].toString() == className))
                {
                    found = c;
                    return true;
                }
            }
            return false;
        }, 20000);
        return found;
    }

    // Clicks where the map says, until the click has had its effect. On a loaded
    // machine the map may lag behind the window or a click may come too early;
    // each retry looks the place up again.
    bool clickUntil (GuiRig& rig, const std::function<juce::Point<int>()>& where, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            rig.waitForStillMap();
            const auto p = where();
            if (p == juce::Point<int>())
                return false;
            rig.click (p);
            if (GuiRig::waitFor (done, 15000))
                return true;
            std::fprintf (stderr, "rig: the click at %s had no effect, clicking again\n", p.toString().toRawUTF8());
        }
        return false;
    }

    bool isOpen (const GuiRig& rig, const juce::String& section)
    {
        return rig.lookUp (section).bounds().getHeight() > 40;
    }

    // Opens one section of the panel by its header and closes every other open
    // one, closing first so that no header is scrolled out of view.
    void showOnlySection (GuiRig& rig, const juce::String& title)
    {
        for (const bool opening : { false, true })
        {
            for (auto& other : sectionTitles)
            {
                const bool wanted = other == title;
                if (wanted != opening || ! rig.lookUp (other).found() || isOpen (rig, other) == wanted)
                    continue;

                EXPECT_TRUE (clickUntil (rig,
                                         [&] { return rig.lookUp (other).bounds().getTopLeft() + juce::Point<int> (20, 20); },
                                         [&] { return isOpen (rig, other) == wanted; }))
                    << other << (wanted ? " does not open" : " does not close");
            }
        }
    }

    // The button of a row: it starts 200 pixels in.
    juce::Point<int> rowButton (const GuiRig::Control& row)
    {
        return { row.bounds().getX() + 230, row.bounds().getCentreY() };
    }

    juce::String storeText (const juce::File& file, bool& utf16WithBom, bool& crlf)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        utf16WithBom = bytes.getSize() >= 2 && (juce::uint8) bytes[0] == 0xff && (juce::uint8) bytes[1] == 0xfe && bytes.getSize() % 2 == 0;
        if (! utf16WithBom)
            return {};
        const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
        crlf = text.contains ("\r\n") && ! text.replace ("\r\n", "").containsChar ('\n');
        return text;
    }

    // The first showing control with this text, without waiting.
    GuiRig::Control shownText (const GuiRig& rig, const juce::String& text)
    {
        const auto m = rig.map();
        for (auto& e : *m.getArray())
            if (e["text"].toString() == text)
                return { e };
        return {};
    }

    // The panel opens from the menu button's "Preferences". A click that a busy
    // application did not take is given again.
    void openSettings (GuiRig& rig)
    {
        for (int attempt = 0; attempt < 3 && ! rig.lookUp ("Preferences").found(); ++attempt)
        {
            if (shownText (rig, "Preferences").found())
            {
                rig.key ("Escape");
                GuiRig::waitFor ([&] { return ! shownText (rig, "Preferences").found(); }, 5000);
            }

            // The main view's menu button is gone once the panel covers the window.
            const auto menuButton = rig.lookUp ("menuButton");
            if (! menuButton.found())
            {
                GuiRig::waitFor ([&] { return rig.lookUp ("Preferences").found(); }, 10000);
                continue;
            }

            rig.focus();
            rig.click (menuButton);

            GuiRig::Control item;
            if (! GuiRig::waitFor ([&] { item = shownText (rig, "Preferences"); return item.found(); }, 10000))
                continue;

            // The click waits until the item is under the pointer and the menu takes clicks.
            rig.click (item);
            GuiRig::waitFor ([&] { return rig.lookUp ("Preferences").found(); }, 20000);
        }

        ASSERT_TRUE (rig.find ("Preferences").found());
    }

    // Types into a text editor of the prompt that shows (found by its name).
    void typeInto (GuiRig& rig, const juce::String& editor, const juce::String& text)
    {
        auto field = rig.find (editor);
        ASSERT_TRUE (field.found());
        rig.click (field);
        rig.type (text);
    }
}

TEST (SettingsAcceptance, ThePanelShowsTheStoresAndEditsFoldersSpicesAndTheToolWhitelist)
{
    GuiRig::Options o;
    o.recipes.push_back ({ "run my tool.recipe", toolRecipe() });
    GuiRig rig (o);

    // Sample stores, as an earlier session left them.
    const auto data = rig.programFolder().getChildFile ("cuvantrel.app_data");
    data.createDirectory();
    const auto tool = rig.workFolder().getChildFile ("tools/mytool");
    tool.getParentDirectory().createDirectory();
    tool.replaceWithText ("#!/bin/sh\necho tool-ran\n", false, false, "\n");
    ::chmod (tool.getFullPathName().toRawUTF8(), 0755);
    JsonStore::setValue (data, "allowed_apps", "mytool", tool.getFullPathName());
    JsonStore::setValue (data, "global_var", "greeting", "hello");
    JsonStore::setValue (data, "spices", "bob-pub", "QUJD");

    ASSERT_TRUE (rig.start());

    // The tool runs while it is whitelisted.
    EXPECT_TRUE (rig.runMain().contains ("tool said \"tool-ran\\n\"")) << rig.log();

    // The panel opens from the menu button's "Preferences".
    openSettings (rig);
    for (auto& title : sectionTitles)
        EXPECT_TRUE (rig.find (title).found()) << title;
    EXPECT_TRUE (rig.find ("show help").found());
    rig.screenshot ("settings-sections", rig.mainWindow());

    showOnlySection (rig, "Global variables");
    EXPECT_TRUE (rig.find ("greeting").found());
    showOnlySection (rig, "Spices");
    EXPECT_TRUE (rig.find ("bob-pub").found());
    showOnlySection (rig, "Whitelisted tools");
    EXPECT_TRUE (rig.find ("mytool").found());
    rig.screenshot ("settings-tools", rig.mainWindow());

    //==============================================================================
    // A folder through the name prompt and the chooser.
    const auto music = rig.workFolder().getChildFile ("My Music");
    music.createDirectory();

    showOnlySection (rig, "Folder access");
    ASSERT_TRUE (rig.find ("add new folder").found());
    ASSERT_TRUE (clickUntil (rig, [&] { return rowButton (rig.lookUp ("add new folder")); },
                             [&] { return rig.lookUp ("VarName").found(); }));

    typeInto (rig, "VarName", " my music ");
    rig.screenshot ("settings-folder-prompt");
    rig.key ("Return");

    const auto chooser = rig.window ("Please select a folder...");
    ASSERT_NE (chooser, "");
    auto open = rig.findText ("Open");
    ASSERT_TRUE (open.found());
    auto chooserBox = juce::Rectangle<int>();
    const auto shown = rig.map();
    for (auto& e : *shown.getArray())
        if ((bool) e["top"] && (int) e["window"] == open.window())
            chooserBox = GuiRig::Control { e }.bounds();
    auto filename = findInside (rig, chooserBox, {}, "juce::TextEditor");
    ASSERT_TRUE (filename.found());
    rig.click (filename);
    rig.type (music.getFullPathName());
    rig.screenshot ("settings-folder-chooser");
    EXPECT_TRUE (clickUntil (rig, [&] { return open.centre(); },
                             [&] { return ! rig.windowTitles().contains ("Please select a folder..."); }));

    const auto foldersFile = data.getChildFile ("allowed_folders.json");
    bool utf16 = false, crlf = false;
    EXPECT_TRUE (GuiRig::waitFor ([&] { return storeText (foldersFile, utf16, crlf).contains ("\"mymusic\""); }, 20000));
    const auto folders = storeText (foldersFile, utf16, crlf);
    EXPECT_TRUE (utf16) << "UTF-16LE with a byte-order mark";
    EXPECT_TRUE (crlf) << folders;
    EXPECT_EQ (JsonStore::parse (folders)["mymusic"].toString(), music.getFullPathName());

    // The panel shows the new row after its rebuild.
    EXPECT_TRUE (rig.find ("mymusic").found());
    rig.screenshot ("settings-folder-added", rig.mainWindow());

    //==============================================================================
    // A tool taken off the whitelist: cmd refuses it.
    showOnlySection (rig, "Whitelisted tools");
    ASSERT_TRUE (rig.find ("mytool").found());
    ASSERT_TRUE (clickUntil (rig, [&] { return findInside (rig, rig.lookUp ("mytool").bounds(), "FilePropRemove").centre(); },
                             [&] { return rig.lookUp ("Cancel").found(); })) << "the removal is confirmed first";
    rig.screenshot ("settings-remove-tool");
    ASSERT_TRUE (clickUntil (rig, [&] { return rig.lookUp ("OK").centre(); }, [&] { return ! rig.lookUp ("Cancel").found(); }));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return ! rig.lookUp ("mytool").found(); }, 20000)) << "the row goes with the next rebuild";

    juce::NamedValueSet apps;
    JsonStore::getStore (data, "allowed_apps", apps);
    EXPECT_FALSE (apps.contains ("mytool"));

    ASSERT_TRUE (clickUntil (rig, [&] { return rig.find ("closeButton").centre(); }, [&] { return ! rig.lookUp ("closeButton").found(); }));
    const auto refused = rig.runMain();
    EXPECT_TRUE (refused.contains ("cmd app not recognized")) << refused;
    EXPECT_TRUE (refused.contains ("tool said false")) << refused;

    //==============================================================================
    // A recipe of an untrusted chef is refused until the chef's spice is added.
    TestSigner ana;
    const auto anaRecipe = rig.workFolder().getChildFile ("ana.recipe");
    const auto signedText = ana.sign (chefRecipe(), "ana");
    ASSERT_TRUE (signedText.contains ("\"flavour\""));
    anaRecipe.replaceWithData (signedText.toRawUTF8(), signedText.getNumBytesAsUTF8());

    auto from = rig.log().length();
    GuiRig::run ({ rig.process().binary().getFullPathName(), anaRecipe.getFullPathName(), "-run" });
    EXPECT_TRUE (rig.waitForLog ("set recipe error", 30000, from)) << rig.log().substring (from);
    EXPECT_FALSE (rig.log().substring (from).contains ("chef recipe ran"));
    ASSERT_TRUE (rig.find ("OK").found()) << "the error is shown";
    EXPECT_TRUE (clickUntil (rig, [&] { return rig.lookUp ("OK").centre(); }, [&] { return ! rig.lookUp ("OK").found(); }));

    openSettings (rig);
    showOnlySection (rig, "Spices");
    ASSERT_TRUE (rig.find ("add new spice").found());
    ASSERT_TRUE (clickUntil (rig, [&] { return rowButton (rig.lookUp ("add new spice")); },
                             [&] { return rig.lookUp ("spice").found(); }));
    typeInto (rig, "name", "ana");
    typeInto (rig, "spice", ana.spice);
    rig.screenshot ("settings-spice");
    rig.key ("Return");

    juce::String stored;
    EXPECT_TRUE (GuiRig::waitFor ([&] { stored.clear(); JsonStore::getValue (data, "spices", "ana-pub", stored); return stored.isNotEmpty(); }, 20000));
    EXPECT_EQ (stored, ana.spice);
    EXPECT_TRUE (rig.find ("ana-pub").found());
    rig.screenshot ("settings-spice-added", rig.mainWindow());

    ASSERT_TRUE (clickUntil (rig, [&] { return rig.find ("closeButton").centre(); }, [&] { return ! rig.lookUp ("closeButton").found(); }));
    from = rig.log().length();
    GuiRig::run ({ rig.process().binary().getFullPathName(), anaRecipe.getFullPathName(), "-run" });
    EXPECT_TRUE (rig.waitForLog ("chef recipe ran", 30000, from)) << rig.log().substring (from);

    EXPECT_TRUE (rig.quit());
}

// While a recipe runs, Preferences > Tool installers says at once that a recipe is
// running: no "Install 'sox'?" question comes first, and the installer recipe is
// neither chosen nor run.
TEST (SettingsAcceptance, WhileARecipeRunsAToolInstallerSaysSoBeforeAskingAnything)
{
    GuiRig::Options o;
    o.settings.set (BuiltInKeys::settingKey, BuiltInKeys::defaultSpices);   // the package's installers stay trusted
    o.recipes.push_back ({ "wait for cancel.recipe", GuiRig::waitForCancelRecipe() });
    GuiRig rig (o);
    ASSERT_TRUE (rig.start());

    const int from = rig.log().length();
    ASSERT_TRUE (rig.startRunUntil());
    const int running = rig.log().length();

    openSettings (rig);
    showOnlySection (rig, "Tool installers");
    ASSERT_TRUE (rig.find ("Install sox").found());
    // The message box is titled "Tool installers"; the question would be titled as the row.
    auto boxes = [&rig] { auto titles = rig.windowTitles(); titles.removeString ("cuvantrel.app"); return titles; };
    ASSERT_TRUE (clickUntil (rig, [&] { return rowButton (rig.lookUp ("Install sox")); }, [&] { return ! boxes().isEmpty(); }));
    EXPECT_EQ (boxes(), juce::StringArray ("Tool installers"));
    rig.screenshot ("settings-installer-while-running");

    ASSERT_TRUE (rig.clickText ("OK"));
    ASSERT_TRUE (rig.waitForWindowGone ("Tool installers"));
    // An installer let through would be loaded, or, asked of the running job, refused in the log.
    for (auto line : { "loaded recipe", "recipe not changed: a job is running", "recipe not run: a job is running" })
        EXPECT_EQ (rig.countInLog (line, running), 0) << line << "\n" << rig.log().substring (running);

    // Back in the main view the recipe still runs, and stops on cancel.
    rig.click (rig.find ("closeButton"));
    ASSERT_TRUE (rig.click ("cancelButton"));
    ASSERT_TRUE (rig.waitForLog ("recipe finished", 30000, from)) << rig.log().substring (from);
    EXPECT_EQ (rig.lookUp ("recipeNameLabel").text(), "Wait for cancel");

    EXPECT_TRUE (rig.quit());
}
