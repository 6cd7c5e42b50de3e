/*
 * Drives RecipeImport::importFile through a table of scenarios and checks the time comparison rule
 * on its own. For each row, the test compares the returned handled flag, the boxes and questions
 * shown, the log lines, and the recipe files left behind. Each row builds a fresh Scene: a
 * temporary folder whose recipes directory is registered as an allowed folder, with both test
 * signers' public keys stored as trusted spices. An optional setUp then changes the folder or the
 * stores before the dropped file is written to an incoming folder outside recipes.
 * ScriptedListener answers each question from the row's script in order and records every event
 * with the recipes path shown as <recipes>, so expectations do not depend on the temp path.
 */
#include <gtest/gtest.h>
#include "engine/RecipeImport.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/support/TestSigner.h"
#include "tests/support/JucePrinters.h"

#include <functional>

namespace
{
    // Each recipe ID repeats one letter, so listRecipes can show an installed file's ID by its
    // first character alone.
    const juce::String idA ("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    const juce::String idB ("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

    // Each signer is a function-local static, made once and shared by every row, so the keys
    // stored in a Scene match the keys checked afterwards.
    const TestSigner& tester()  { static TestSigner s; return s; }
    const TestSigner& stranger() { static TestSigner s; return s; }

    // Inputs to signedText. The defaults describe a recipe that passes every check against a fresh
    // Scene. Rows override fields by aggregate initialisation in declaration order: { idA, 3000 }
    // changes only the time and keeps the OS, core and signer.
    struct Recipe
    {
        juce::String id = idA;
        juce::int64 time = 2000;
        juce::String os = "macos,linux";
        juce::String core = "0.6.5";
        const TestSigner* signer = &tester();
        juce::String chef = "tester";
    };

    // Builds a minimal recipe whose header carries only a title, the OS list and the core version.
    // The chosen signer then adds its signature fields for chef, ID and time.
    juce::String signedText (const Recipe& r)
    {
        auto text = "header={\n  \"title\": \"import\",\n  \"os\": \"" + r.os + "\",\n  \"core_version\": \"" + r.core
                  + "\"\n};\nfunction main() {}\n";
        return r.signer->sign (text, r.chef, r.id, r.time);
    }

    // Records what the import shows, answering its questions from a script.
    struct ScriptedListener : public RecipeImportListener
    {
        juce::StringArray answers;   // "yes" or "no", one per question, in order
        juce::StringArray events;
        juce::String root;

        static juce::String iconName (Icon icon) { return icon == Icon::warning ? "warning" : "info"; }

        void showMessageBox (Icon icon, const juce::String& title, const juce::String& text) override
        {
            events.add ("box " + iconName (icon) + " [" + title + "] " + text.replace (root, "<recipes>"));
        }

        bool askQuestion (Icon icon, const juce::String& title, const juce::String& text, const juce::String& button) override
        {
            auto answer = answers.isEmpty() ? juce::String ("<none>") : answers[0];
            answers.remove (0);
            events.add ("ask " + iconName (icon) + " [" + title + "] " + text + (button.isNotEmpty() ? " {" + button + "}" : "") + " -> " + answer);
            return answer == "yes";
        }

        void recipeInstalled (const juce::File& destination) override
        {
            events.add ("installed " + destination.getFullPathName().replace (root, "<recipes>"));
        }
    };

    // Expected body of the trust question, shared by the rows that ask it and compared character
    // for character.
    const juce::String trustText ("tester is a unknown chef, do you want to trust it?\n\n"
                                  "USING RECIPES FROM 3RD PARTY SOURCES IS AT YOUR OWN RISK!\n"
                                  "Solvrane does not hold any responibility");

    // One scenario. setUp runs on the new Scene before the file is dropped, and handled is
    // importFile's expected return. events, log and files are each compared whole, so an empty
    // list means nothing may be shown, logged or installed.
    struct Row
    {
        const char* name;
        std::function<void (struct Scene&)> setUp;   // lays out the recipes folder and the stores
        juce::String fileName;                       // the file dropped (in a folder outside)
        juce::String text;                           // its content
        juce::StringArray answers;
        bool handled;
        juce::StringArray events;
        juce::StringArray log;
        juce::StringArray files;                     // every file in the recipes folder afterwards, with its ID and time
    };

    struct Scene
    {
        RecordingAppListener app;
        ScriptedListener listener;
        // A unique folder per Scene keeps rows apart; the destructor removes it with everything
        // inside.
        juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("cuvantrel-import-" + juce::Uuid().toString());
        juce::File recipes = root.getChildFile ("recipes");

        Scene()
        {
            recipes.createDirectory();
            root.getChildFile ("incoming").createDirectory();
            // The listener must replace the same path text that the log check replaces, so events
            // and log lines both read <recipes>.
            listener.root = recipes.getFullPathName();
            // Rows that point this entry at a missing subfolder or clear it cover the copy failure
            // and the no-folder cases.
            app.setStoreValue ("allowed_folders", "recipes", recipes.getFullPathName());
            app.setStoreValue ("spices", "tester-pub", tester().spice);
            app.setStoreValue ("spices", "stranger-pub", stranger().spice);
        }

        ~Scene() { root.deleteRecursively(); }

        // Writes a recipe straight into the recipes folder, creating subfolders, to stand for a
        // copy installed before the import.
        void install (const juce::String& relativePath, const juce::String& text)
        {
            auto file = recipes.getChildFile (relativePath);
            file.getParentDirectory().createDirectory();
            file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

        // "<path> <id> <time> <signer>" for each recipe file, sorted.
        juce::StringArray listRecipes() const
        {
            juce::StringArray list;

            // Searches recursively, so copies in subfolders are listed by relative path, such as
            // sub/renamed.recipe.
            for (auto& f : recipes.findChildFiles (juce::File::findFiles, true, "*"))
            {
                auto text = f.loadFileAsString();
                // Takes the text after header= up to and including the first \n}; and drops the
                // final semicolon, leaving the brace-enclosed object for the JSON parser.
                auto header = juce::JSON::fromString (text.fromFirstOccurrenceOf ("header=", false, false)
                                                          .upToFirstOccurrenceOf ("\n};", true, false).dropLastCharacters (1));
                // The signer is named by comparing the header's spice with each test key, and
                // shown as ? when it matches neither.
                auto signer = header["spice"] == tester().spice ? "tester" : header["spice"] == stranger().spice ? "stranger" : "?";
                // An entry reads like a.recipe a 2000 tester: path, the uuid's first character,
                // time and signer.
                list.add (f.getRelativePathFrom (recipes) + " " + header["uuid"].toString().substring (0, 1)
                          + " " + header["time"].toString() + " " + signer);
            }

            // Sorting removes any dependence on the order the file system returns files; false
            // makes the sort case-sensitive.
            list.sort (false);
            return list;
        }
    };
}

TEST (RecipeImport, DecisionTable)
{
    // Four texts share one ID. valid is signed at time 2000, newer at 3000 and older at 1000;
    // tampered changes the script after signing, so its signature no longer matches.
    const auto valid = signedText ({});
    const auto newer = signedText ({ idA, 3000 });
    const auto older = signedText ({ idA, 1000 });
    const auto tampered = valid.replace ("function main", "function Main");

    // Rows run from files that are never taken, through signature failures with and without the
    // trust question, to installs, replacements by time and by location, OS and core checks, and
    // copy failures. Note that an OS or core mismatch still expects true with nothing installed,
    // and that a same-ID copy from another signer is left alone while the new one goes to
    // a(2).recipe.
    const Row rows[] = {
        { "extension differs in case", {}, "a.RECIPE", valid, {}, false, {}, {}, {} },

        { "invalid, no spice: no box", {}, "a.recipe", "header={\n  \"flavour\": \"x\", \"chef\": \"c\"\n};\n", {}, false, {}, {}, {} },

        { "invalid", {}, "a.recipe", tampered, {}, false,
          { "box warning [cuvantrel.app] a.recipe is not a valid recipe:\nrecipe spice does not match content !" }, {}, {} },

        { "unknown chef declined",
          [] (Scene& s) { s.app.removeStoreValue ("spices", "tester-pub"); },
          "a.recipe", valid, { "no" }, false,
          { "box warning [cuvantrel.app] a.recipe is not a valid recipe:\nrecipe spice is not known !",
            "ask warning [Oh thats a unknown spice !] " + trustText + " {Yes, I agree} -> no" }, {}, {} },

        { "unknown chef accepted",
          [] (Scene& s) { s.app.removeStoreValue ("spices", "tester-pub"); },
          "a.recipe", valid, { "yes" }, true,
          { "box warning [cuvantrel.app] a.recipe is not a valid recipe:\nrecipe spice is not known !",
            "ask warning [Oh thats a unknown spice !] " + trustText + " {Yes, I agree} -> yes",
            "installed <recipes>/a.recipe" },
          { "Add recipe ok <recipes>/a.recipe" },
          { "a.recipe a 2000 tester" } },

        { "a different key already trusted for the chef: said before storing",
          [] (Scene& s) { s.app.setStoreValue ("spices", "stranger-pub", ""); s.app.setStoreValue ("spices", "tester-pub", stranger().spice); },
          "a.recipe", valid, { "no" }, false,
          { "box warning [cuvantrel.app] a.recipe is not a valid recipe:\nrecipe spice is not known !",
            "ask warning [Oh thats a unknown spice !] WARNING: a different key is already trusted for the chef tester. "
            "This recipe is signed with another key. Trusting it replaces the trusted key of tester, and recipes signed "
            "with the old key will no longer be accepted.\n\n" + trustText + " {Yes, I agree} -> no" }, {}, {} },

        { "new recipe", {}, "a.recipe", valid, {}, true,
          { "installed <recipes>/a.recipe" }, { "Add recipe ok <recipes>/a.recipe" }, { "a.recipe a 2000 tester" } },

        { "same recipe again: replace asked",
          [&] (Scene& s) { s.install ("a.recipe", valid); },
          "a.recipe", newer, { "yes" }, true,
          { "ask info [Add recipe] Add recipe? -> yes", "installed <recipes>/a.recipe" },
          { "Add recipe ok <recipes>/a.recipe" }, { "a.recipe a 3000 tester" } },

        { "replace declined",
          [&] (Scene& s) { s.install ("a.recipe", valid); },
          "a.recipe", newer, { "no" }, false,
          { "ask info [Add recipe] Add recipe? -> no" },
          { "Add recipe cancelled <recipes>/a.recipe" }, { "a.recipe a 2000 tester" } },

        { "older, replaced anyway",
          [&] (Scene& s) { s.install ("a.recipe", valid); },
          "a.recipe", older, { "yes" }, true,
          { "ask info [Add recipe] Recipe is older than the existing.\n\nDo you want to replace it anyway? -> yes",
            "installed <recipes>/a.recipe" },
          { "Add recipe error! recipe older than the existing", "Add recipe ok <recipes>/a.recipe" },
          { "a.recipe a 1000 tester" } },

        { "older, declined",
          [&] (Scene& s) { s.install ("a.recipe", valid); },
          "a.recipe", older, { "no" }, false,
          { "ask info [Add recipe] Recipe is older than the existing.\n\nDo you want to replace it anyway? -> no" },
          { "Add recipe error! recipe older than the existing", "Add recipe cancelled <recipes>/a.recipe" },
          { "a.recipe a 2000 tester" } },

        { "installed copy in a subfolder replaced",
          [&] (Scene& s) { s.install ("sub/renamed.recipe", valid); s.install ("a.recipe", signedText ({ idB })); },
          "a.recipe", newer, { "yes" }, true,
          { "ask info [Add recipe] Add recipe? -> yes", "installed <recipes>/sub/renamed.recipe" },
          { "Add recipe ok <recipes>/sub/renamed.recipe" },
          { "a.recipe b 2000 tester", "sub/renamed.recipe a 3000 tester" } },

        { "installed copy that no longer verifies blocks the import",
          [&] (Scene& s) { s.install ("a.recipe", tampered); },
          "a.recipe", newer, {}, false,
          { "box info [Add recipe] Recipe spice error!\nrecipe spice does not match content !" },
          { "Add recipe error! recipe spice does not match content !", "Add recipe cancelled <recipes>/a.recipe" },
          { "a.recipe a 2000 tester" } },

        { "same ID from another signer is never replaced",
          [&] (Scene& s) { s.install ("a.recipe", signedText ({ idA, 2000, "macos", "0.6.5", &stranger(), "stranger" })); },
          "a.recipe", newer, {}, true,
          { "installed <recipes>/a(2).recipe" },
          { "Add recipe ok <recipes>/a(2).recipe" },
          { "a(2).recipe a 3000 tester", "a.recipe a 2000 stranger" } },

        { "wrong os", {}, "a.recipe", signedText ({ idA, 2000, "windows" }), {}, true,
          { "box info [Add recipe] Recipe is not compatible with this Operating System. Only windows" }, {}, {} },

        { "os in other letter case passes", {}, "a.recipe", signedText ({ idA, 2000, "Windows,MacOS" }), {}, true,
          { "installed <recipes>/a.recipe" }, { "Add recipe ok <recipes>/a.recipe" }, { "a.recipe a 2000 tester" } },

        { "wrong os after the replace question",
          [&] (Scene& s) { s.install ("a.recipe", valid); },
          "a.recipe", signedText ({ idA, 3000, "windows" }), { "yes" }, true,
          { "ask info [Add recipe] Add recipe? -> yes",
            "box info [Add recipe] Recipe is not compatible with this Operating System. Only windows" },
          {}, { "a.recipe a 2000 tester" } },

        { "core too new", {}, "a.recipe", signedText ({ idA, 2000, "macos", "0.6.10" }), {}, true,
          { "box info [Add recipe] The recipe core version 0.6.10 is not supported.\nPlease update cuvantrel.app first." },
          {}, {} },

        { "copy fails",
          [] (Scene& s) { s.app.setStoreValue ("allowed_folders", "recipes", s.recipes.getChildFile ("missing").getFullPathName()); },
          "a.recipe", valid, {}, true,
          { "box info [cuvantrel.app] Failed to add recipe, file could not be copied to \n<recipes>/missing/a.recipe" },
          { "Add recipe failed, could not copy to <recipes>/missing/a.recipe" }, {} },

        { "no recipes folder",
          [] (Scene& s) { s.app.setStoreValue ("allowed_folders", "recipes", ""); },
          "a.recipe", valid, {}, false, {}, {}, {} },
    };

    for (auto& row : rows)
    {
        // Names the row in any failure message, since every row runs the same assertions.
        SCOPED_TRACE (row.name);
        Scene scene;

        if (row.setUp)
            row.setUp (scene);

        // Taken after setUp, so the final checks compare against the keys this row started with.
        auto spicesBefore = scene.app.store ("spices");
        // The dropped file sits in incoming, a sibling of recipes, so an install must copy it into
        // the recipes folder.
        auto dropped = scene.root.getChildFile ("incoming").getChildFile (row.fileName);
        dropped.replaceWithData (row.text.toRawUTF8(), row.text.getNumBytesAsUTF8());
        scene.listener.answers = row.answers;

        RecipeImport import (scene.app, scene.listener);
        EXPECT_EQ (import.importFile (dropped.getFullPathName()), row.handled);

        EXPECT_EQ (scene.listener.events, row.events);
        // Log lines are joined and the recipes path replaced so the expected lines can say
        // <recipes>; an empty row.log joins to an empty string.
        EXPECT_EQ (scene.app.logLines().joinIntoString ("\n").replace (scene.recipes.getFullPathName(), "<recipes>"),
                   row.log.joinIntoString ("\n"));
        // A leftover answer means the import asked fewer questions than the row scripted.
        EXPECT_EQ (scene.listener.answers.size(), 0) << "unasked answers";
        EXPECT_EQ (scene.listRecipes(), row.files);

        // Only an accepted trust question changes the trusted keys.
        auto accepted = row.events.joinIntoString ("\n").contains ("{Yes, I agree} -> yes");
        // tester's stored key must equal its real key exactly when the trust question was accepted
        // or the key was already stored. In the row where tester-pub holds the stranger key and
        // the answer is no, it must still not match.
        EXPECT_EQ (scene.app.store ("spices")["tester-pub"] == tester().spice, accepted || spicesBefore["tester-pub"] == tester().spice);
        // With no accepted trust question, the spices store must be unchanged in every entry;
        // after an acceptance it must differ.
        EXPECT_EQ (scene.app.store ("spices") == spicesBefore, ! accepted);
    }
}

// The rows show how isTimeLower treats mixed types. Void reads as 0; two texts compare as text, so
// "100" is below "99"; a text against a number compares by value; and an object or undefined on
// either side is never lower.
TEST (RecipeImport, TimeRule)
{
    // One empty object, used on the left in one row and on the right in another.
    const juce::var object (new juce::DynamicObject());

    struct Row { juce::var a, b; bool lower; };
    const Row rows[] = {
        { 1000, 2000, true },
        { 2000, 2000, false },
        { juce::var(), 1, true },             // void reads as 0
        { "100", "99", true },                // two texts compare as texts
        { "100", 99, false },                 // a text against a number by its value
        { false, true, true },
        { object, 1, false },
        { 1, object, false },
        { juce::var::undefined(), 1, false },
    };

    // The streamed pair identifies a failing row, since these rows carry no names.
    for (auto& row : rows)
        EXPECT_EQ (RecipeImport::isTimeLower (row.a, row.b), row.lower) << row.a.toString() << " < " << row.b.toString();
}
