#include <gtest/gtest.h>

#include "tests/support/GuiRig.h"
#include "tests/support/TestSigner.h"

// The questions a running recipe puts to the user, answered as a user would:
// the system permission of a recipe whose chef the user chose to trust, and
// the four file choosers in JUCE's own file browser.
namespace
{
    const char* const header = R"(header={
  "title": "TITLE",
  "description": "An acceptance recipe.",
  "functions": "main",
  "os": "macos,linux",
  "core_version": "0.6.5"
};
)";

    juce::String recipeText (const juce::String& title, const juce::String& script)
    {
        return juce::String (header).replace ("TITLE", title) + script;
    }

    // Signs the recipe with the chef's own key (not one the application has
    // built in), writes it into the rig's work folder and opens it; the user
    // trusts the unknown chef when asked.
    bool importFromTrustedChef (GuiRig& rig, const TestSigner& chef, const juce::String& fileName,
                                const juce::String& title, const juce::String& script)
    {
        const auto text = recipeText (title, script);
        const auto signedText = chef.sign (text.replace ("\n", "\r\n"), "userchef", juce::Uuid().toDashedString().removeCharacters ("-"));
        const auto file = rig.fixture (fileName);
        file.replaceWithData (signedText.toRawUTF8(), signedText.getNumBytesAsUTF8());

        // Dropped on the window: imported once the user trusts the chef.
        const int from = rig.log().length();
        if (! rig.dropFiles ({ file.getFullPathName() }, rig.find ("filesTreeView").centre()))
            return false;

        const auto trust = rig.findText ("Yes, I agree");
        if (! trust.found())
            return false;
        rig.screenshot ("questions-trust-chef");
        rig.click (trust);

        if (! rig.waitForLog ("Add recipe ok", 30000, from))
            return false;

        // The import also said the spice was unknown before it asked; close that box.
        if (! rig.findText ("OK", 10000).found())
            return false;
        // Clicked once, then given time to go: a box that is closing takes no second click.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto ok = rig.lookUp ("OK");
            if (! ok.found())
                break;
            if (attempt > 0)
                std::cerr << "rig: OK clicked again\n";
            rig.click (ok);
            GuiRig::waitFor ([&rig] { return ! rig.lookUp ("OK").found(); }, 10000);
        }
        if (rig.lookUp ("OK").found())
            return false;

        // Then opened with the program from outside, as a desktop does: the
        // second launch hands the path over and the running one selects it.
        const int handed = rig.log().length();
        GuiRig::run ({ rig.process().binary().getFullPathName(), file.getFullPathName() });
        return rig.waitForLog ("command line handed over", 20000, handed)
            && GuiRig::waitFor ([&rig, &title] { return rig.lookUp ("recipeNameLabel").text().contains (title); }, 20000);
    }

    // A control of the top-level window with this title, by class (and text),
    // waiting for it; not found when it does not come.
    GuiRig::Control inWindow (const GuiRig& rig, const juce::String& title, const juce::String& className,
                              const juce::String& text = {}, int timeoutMs = 20000)
    {
        GuiRig::Control found;
        GuiRig::waitFor ([&]
        {
            const auto m = rig.map();
            int window = -1;
            for (auto& e : *m.getArray())
                if ((bool) e["top"] && e["name"].toString() == title)
                    window = (int) e["window"];

            for (auto& e : *m.getArray())
                if (window >= 0 && (int) e["window"] == window && ! e.hasProperty ("tree")
                    && e["class"].toString() == className && (text.isEmpty() || e["text"].toString() == text))
                {
                    found = { e };
                    return true;
                }
            return false;
        }, timeoutMs);
        return found;
    }

    // In JUCE's file browser: types a name into its file name box and presses Return.
    bool typeName (GuiRig& rig, const juce::String& title, const juce::String& name, const juce::String& screenshot)
    {
        const auto box = inWindow (rig, title, "juce::TextEditor");
        if (! box.found())
            return false;
        rig.focus (rig.window (title));
        rig.click (box);
        rig.key ("ctrl+a");
        rig.type (name);
        rig.screenshot (screenshot, rig.window (title));
        rig.key ("Return");
        return true;
    }

    juce::String echoed (const juce::String& log, const juce::String& prefix)
    {
        const auto at = log.lastIndexOf (prefix);
        return at < 0 ? juce::String ("(nothing)") : log.substring (at + prefix.length()).upToFirstOccurrenceOf ("\n", false, false).trimEnd();
    }
}

TEST (ScriptQuestionsAcceptance, ASystemPermissionGrantedRunsTheToolAndRefusedStoresNothing)
{
    for (const bool grant : { true, false })
    {
        SCOPED_TRACE (grant ? "okay" : "cancel");
        GuiRig rig ({});
        ASSERT_TRUE (rig.start());

        const auto marker = rig.fixture ("touched by the tool");
        const auto script = juce::String (R"(
function main()
{
    var stored = setAllowedApps("rigtouch", "/usr/bin/touch");
    cmd("rigtouch", ["MARKER"]);
    echo("permission answer " + stored + " " + getAllowedApps("rigtouch") + " " + fileExists("MARKER"));
}
)").replace ("MARKER", marker.getFullPathName());

        TestSigner chef;
        ASSERT_TRUE (importFromTrustedChef (rig, chef, "ask permission.recipe", "Ask permission", script))
            << rig.log();

        const int from = rig.log().length();
        rig.screenshot ("questions-imported", rig.mainWindow());
        rig.click ("startButton");
        const auto button = rig.find (grant ? "okay_button" : "cancel_button", 30000);
        ASSERT_TRUE (button.found());
        EXPECT_TRUE (rig.findText ("Allow app install rigtouch?").found());
        rig.screenshot (grant ? "questions-permission" : "questions-permission-cancel", rig.mainWindow());
        rig.click (button);

        ASSERT_TRUE (rig.waitForLog ("recipe finished", 30000, from)) << rig.log();
        const auto written = rig.log().substring (from);
        if (grant)
        {
            EXPECT_TRUE (written.contains ("permission answer 1 /usr/bin/touch 1")) << written;
            EXPECT_TRUE (marker.existsAsFile());
        }
        else
        {
            EXPECT_TRUE (written.contains ("permission answer 0  0")) << written;
            EXPECT_FALSE (marker.exists());
            EXPECT_FALSE (rig.dataFolder().getChildFile ("allowed_apps.json").loadFileAsString().contains ("rigtouch"));
        }

        EXPECT_TRUE (rig.quit());
    }
}

// A recipe opens each of the four choosers; the user picks in JUCE's own
// browser. The names hold ":", double quotes and spaces, which come back whole.
TEST (ScriptQuestionsAcceptance, EachFileChooserAnswersWhatTheUserPicked)
{
    GuiRig::Options o;
    o.files = { "pick: \"me\" now.wav", "sub dir: x/inner.wav" };
    o.recipes.push_back ({ "choosers.recipe", recipeText ("Choosers", R"(
function main()
{
    var dir = getPathInfo(getFiles()[0].path).folder;
    echo("chosen open " + openFileDialog("Open a file", dir, "*.wav"));
    echo("chosen save " + saveFileDialog("Save a file", dir + "/out.wav", "*.*"));
    echo("chosen folder " + openFolderDialog("Pick a folder", dir));
    var many = openFilesFoldersDialog("Pick files and folders", dir, "*");
    echo("chosen many " + many.length + " " + many.join("|"));
}
)") });
    GuiRig rig (o);
    ASSERT_TRUE (rig.start());
    const auto dir = rig.workFolder().getFullPathName();

    const int from = rig.log().length();
    rig.click ("startButton");

    ASSERT_TRUE (typeName (rig, "Open a file", "pick: \"me\" now.wav", "chooser-open"));
    ASSERT_TRUE (rig.waitForLog ("chosen open", 20000, from)) << rig.log();

    ASSERT_TRUE (typeName (rig, "Save a file", "saved: \"as\" this.wav", "chooser-save"));
    ASSERT_TRUE (rig.waitForLog ("chosen save", 20000, from)) << rig.log();

    // Return on a folder's name goes into it; Open then picks the folder shown.
    ASSERT_TRUE (typeName (rig, "Pick a folder", "sub dir: x", "chooser-folder"));
    const auto open = inWindow (rig, "Pick a folder", "juce::TextButton", "Open");
    ASSERT_TRUE (open.found());
    rig.click (open);
    ASSERT_TRUE (rig.waitForLog ("chosen folder", 20000, from)) << rig.log();

    // Files and folders: the second row (the first is the recipe), the next one with shift, then Open.
    const auto list = inWindow (rig, "Pick files and folders", "juce::FileListComponent");
    ASSERT_TRUE (list.found());
    rig.focus (rig.window ("Pick files and folders"));
    rig.click (list.bounds().getTopLeft() + juce::Point<int> (40, 8));
    rig.key ("Down");
    rig.key ("shift+Down");
    rig.screenshot ("chooser-files-folders", rig.window ("Pick files and folders"));
    const auto openMany = inWindow (rig, "Pick files and folders", "juce::TextButton", "Open");
    ASSERT_TRUE (openMany.found());
    rig.click (openMany);
    ASSERT_TRUE (rig.waitForLog ("recipe finished", 30000, from)) << rig.log();

    const auto written = rig.log().substring (from);
    EXPECT_EQ (echoed (written, "chosen open "), dir + "/pick: \"me\" now.wav");
    EXPECT_EQ (echoed (written, "chosen save "), dir + "/saved: \"as\" this.wav");
    EXPECT_EQ (echoed (written, "chosen folder "), dir + "/sub dir: x");

    // an array of two paths, in the browser's order (files before folders here)
    EXPECT_EQ (echoed (written, "chosen many "), "2 " + dir + "/pick: \"me\" now.wav|" + dir + "/sub dir: x");

    rig.click ("statusTextLabel");
    EXPECT_TRUE (rig.quit());
}
