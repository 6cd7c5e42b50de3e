/*
 * Checks what each settings panel command does, through SettingsActions::run. The command runs
 * against a fake application (SettingsTest::App), which records each call it receives as a line of
 * text. Scripted prompts (SettingsTest::Prompts) record what was shown and answer from prepared
 * names, choices and flags. The tests cover exact command matching, adding folders, apps,
 * variables and spices to their stores, running tool installers, and the executable search behind
 * "find installed apps".
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "ui/forms/SettingsActions.h"
#include "tests/ui/forms/SettingsTestSupport.h"

// What the settings panel's buttons do, with the application on a temporary
// data folder and the questions answered from scripts.
namespace
{
    struct SettingsActionsTest : public ::testing::Test
    {
        SettingsTest::App app;
        SettingsTest::Prompts prompts;
        juce::Array<AppListener*> listeners { &app };
        int refreshes = 0;

        // Each call builds a new SettingsActions, so nothing carries over between commands except
        // the app and prompt state. Every refresh the command asks for adds one to refreshes.
        bool run (const juce::String& name)
        {
            return SettingsActions (listeners, prompts, [this] { ++refreshes; }).run (name);
        }

        // The folder is created under the app's temporary data folder, so a chooser answer points
        // at a real directory.
        juce::File folder (const juce::String& name)
        {
            auto f = app.folder.getChildFile (name);
            f.createDirectory();
            return f;
        }

        juce::String home() const
        {
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
        }
    };

    juce::StringArray lines (std::initializer_list<juce::String> items)
    {
        juce::StringArray result;
        for (auto& i : items)
            result.add (i);
        return result;
    }

    // false means the sort does not ignore case, so the order is the same on every run.
    juce::StringArray sorted (juce::StringArray a)
    {
        a.sort (false);
        return a;
    }

    juce::StringArray paths (const juce::Array<juce::File>& files)
    {
        juce::StringArray result;
        for (auto& f : files)
            result.add (f.getFullPathName());
        return result;
    }
}

TEST_F (SettingsActionsTest, TheApplicationCommandsMatchTheirNamesExactly)
{
    // Each command name must make exactly one call, to the operation paired with it.
    const std::pair<const char*, const char*> cases[] = {
        { "show help", "openHelp" }, { "about", "showAbout" },
        { "toggle system control", "toggleDebugMode" }, { "clean cuvantrel", "clearItemCache" },
    };

    for (auto& [name, op] : cases)
    {
        app.clear();
        EXPECT_TRUE (run (name));
        EXPECT_EQ (app.ops(), juce::StringArray (op)) << name;
    }

    app.clear();
    // Other capitals, a trailing space, an empty name or an unknown installer-style name are not
    // commands. run returns false, and nothing is called, shown or refreshed.
    for (auto* name : { "About", "show help ", "", "INTERNAL_Remove_sox" })
        EXPECT_FALSE (run (name)) << name;
    EXPECT_TRUE (app.ops().isEmpty());
    EXPECT_TRUE (prompts.shown.isEmpty());
    EXPECT_EQ (refreshes, 0);
}

TEST_F (SettingsActionsTest, AddingAFolderStoresItUnderTheCleanedNameInTheStoreFormat)
{
    const auto chosen = folder ("My Music");
    // The name prompt gets tabs and doubled spaces. The store key "mymusic" shows they are removed
    // and the letters lowercased.
    prompts.names = { "  my  music\t " };
    prompts.choices = { chosen };

    ASSERT_TRUE (run ("add new folder"));
    // Each shown line is "<kind> <message>|<default>". The folder chooser opens at the home
    // directory.
    EXPECT_EQ (prompts.shown, lines ({ "name Enter a call name for this folder (no whitespaces)|",
                                                   "folder Please select a folder...|" + home() }));
    EXPECT_EQ (app.storeValue ("allowed_folders", "mymusic\t"), "");
    EXPECT_EQ (app.storeValue ("allowed_folders", "mymusic"), chosen.getFullPathName());
    EXPECT_EQ (refreshes, 1);

    // UTF-16LE with a byte-order mark and CR LF line ends.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (JsonStore::fileFor (app.folder, "allowed_folders").loadFileAsData (bytes));
    ASSERT_GE (bytes.getSize(), 4u);
    // The first two bytes are the UTF-16LE byte-order mark 0xff 0xfe.
    EXPECT_EQ ((juce::uint8) bytes[0], 0xff);
    EXPECT_EQ ((juce::uint8) bytes[1], 0xfe);
    const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_TRUE (text.contains ("\"mymusic\""));
}

TEST_F (SettingsActionsTest, CancellingThePromptOrTheChooserWritesNothing)
{
    for (auto* action : { "add new folder", "add new app", "add new global variable" })
    {
        prompts.shown.clear();
        // A name that is empty after cleaning ends the command before any chooser is shown.
        prompts.names = { " " };                            // nothing left after cleaning
        ASSERT_TRUE (run (action));
        EXPECT_EQ (prompts.shown.size(), 1) << action << ": no chooser after an empty name";
    }

    // prompts.choices is empty, so both choosers are cancelled.
    prompts.names = { "music", "tool" };                    // the choosers are cancelled
    run ("add new folder");
    run ("add new app");

    // With spiceOkay false the spice prompt counts as cancelled.
    prompts.spiceOkay = false;
    prompts.chef = "ana";
    run ("add new spice");

    EXPECT_FALSE (app.ops().contains ("setStoreValue"));
    EXPECT_EQ (refreshes, 0);
}

TEST_F (SettingsActionsTest, AppsVariablesAndSpicesGoToTheirStores)
{
    const auto tool = SettingsTest::makeFile (app.folder.getChildFile ("bin/sox"), 0755);
    prompts.names = { "sox", " my var " };
    prompts.choices = { tool };
    run ("add new app");
    run ("add new global variable");

    // Spice texts are stored exactly as typed; an existing key is overwritten without a question.
    app.setStoreValue ("spices", "ana-pub", "OLD");
    prompts.spiceOkay = true;
    prompts.chef = "ana";
    prompts.spice = " AAAA/B== ";
    run ("add new spice");
    // An empty chef still stores the spice, under the key "-pub".
    prompts.chef = "";
    run ("add new spice");

    EXPECT_EQ (app.trace ({ "setStoreValue" }),
               lines ({ "setStoreValue allowed_apps sox " + tool.getFullPathName(),
                                    "setStoreValue global_var myvar ",   // an empty value
                                    "setStoreValue spices ana-pub OLD",
                                    "setStoreValue spices ana-pub  AAAA/B== ",
                                    "setStoreValue spices -pub  AAAA/B== " }));
    EXPECT_EQ (app.storeValue ("spices", "ana-pub"), " AAAA/B== ");
    EXPECT_TRUE (prompts.shown.contains ("file Please select an app...|" + home()));
    EXPECT_TRUE (prompts.shown.contains ("name Enter a name for this variable (no whitespaces)|"));
    // Four refreshes: one each for the app, the variable and the two spices.
    EXPECT_EQ (refreshes, 4);
}

TEST_F (SettingsActionsTest, InstallerCommandsSelectTheInstallerAndRunItsFunction)
{
    // The first two installers are both for the tool "sox", so the expected setRecipe shows the
    // first match is chosen.
    app.installerPaths = { "/r/sox.recipe", "/r/sox-other.recipe", "/r/lame.recipe" };
    app.installerTools = { "sox", "sox", "lame" };
    app.installerTitles = { "Sox", "Sox again", "Lame" };

    const std::pair<const char*, const char*> cases[] = {
        { "INTERNAL_Install_sox", "cuvantrel_install" },
        { "INTERNAL_Uninstall_sox", "cuvantrel_uninstall" },
        { "INTERNAL_Update_sox", "cuvantrel_update" },
    };

    for (auto& [command, function] : cases)
    {
        app.clear();
        refreshes = 0;
        ASSERT_TRUE (run (command));
        // The order is fixed: find the installers, check for a running job, set mode 0, select the
        // recipe, then run the function named by the prefix.
        EXPECT_EQ (app.ops(), lines ({ "getToolInstallers", "isBusy", "setMode", "setRecipe", "runRecipeFunction" })) << command;
        EXPECT_EQ (app.trace ({ "setMode", "setRecipe", "runRecipeFunction" }),
                   lines ({ "setMode 0", "setRecipe /r/sox.recipe", juce::String ("runRecipeFunction ") + function }));
        EXPECT_EQ (refreshes, 1);
    }

    // While a job runs the installer is neither chosen nor run: the user learns why.
    app.clear();
    // While the app is busy the command stops after isBusy and shows a message instead.
    app.busy = true;
    ASSERT_TRUE (run ("INTERNAL_Install_sox"));
    EXPECT_EQ (app.ops(), lines ({ "getToolInstallers", "isBusy" }));
    EXPECT_TRUE (prompts.shown.contains ("message info|Tool installers|A recipe is running: install the tool when it ends.")) << prompts.shown.joinIntoString ("\n");
    app.busy = false;

    // The tool is what follows the first prefix.
    app.clear();
    run ("INTERNAL_Update_lame");
    EXPECT_TRUE (app.trace ({ "setRecipe" }).contains ("setRecipe /r/lame.recipe"));

    // No installer for the tool (names compare with case): the selected recipe stays.
    for (auto* command : { "INTERNAL_Install_Sox", "INTERNAL_Update_", "INTERNAL_Uninstall_ffmpeg" })
    {
        app.clear();
        refreshes = 0;
        ASSERT_TRUE (run (command));
        EXPECT_EQ (app.ops(), juce::StringArray ("getToolInstallers")) << command;
        EXPECT_EQ (refreshes, 0);
    }
}

TEST_F (SettingsActionsTest, FindExecutablesWalksTheTreeAndTakesOnlyExecutableRegularFiles)
{
    const auto root = folder ("search");
    const auto fooBar = SettingsTest::makeFile (root.getChildFile ("Foo Bar.sh"), 0755);
    SettingsTest::makeFile (root.getChildFile ("readme.txt"), 0644);
    // 0654 gives execute only to the group, and such a file is not taken. 0700 gives it to the
    // owner alone, and that file is taken.
    SettingsTest::makeFile (root.getChildFile ("group-only"), 0654);
    const auto deep = SettingsTest::makeFile (root.getChildFile ("sub/inner/tool"), 0700);
    const auto shallow = SettingsTest::makeFile (root.getChildFile ("sub/x"), 0755);
    // Hidden folders are entered.
    const auto hidden = SettingsTest::makeFile (root.getChildFile (".hidden/run"), 0755);

    // Symbolic links are taken through stat: one to an executable counts, one to a folder is not entered.
    const auto outside = SettingsTest::makeFile (folder ("outside").getChildFile ("linked-tool"), 0755);
    const auto link = root.getChildFile ("link-to-tool");
    // Links are followed through stat. The link to a file counts under the link's own path. The
    // link to a folder is not searched.
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (outside.getParentDirectory().getFullPathName().toRawUTF8(),
                          root.getChildFile ("link-to-folder").getFullPathName().toRawUTF8()), 0);

    // A path longer than 1023 bytes is found whole, not cut off.
    auto longFolder = root;
    // Six 200-character folder names make a path of over 1100 bytes.
    for (int i = 0; i < 6; ++i)
        longFolder = longFolder.getChildFile (juce::String::repeatedString ("d", 200));
    const auto longTool = SettingsTest::makeFile (longFolder.getChildFile ("far"), 0755);
    ASSERT_GT (longTool.getFullPathName().getNumBytesAsUTF8(), 1100u);

    const auto found = SettingsActions::findExecutables (root.getFullPathName().toStdString());
    EXPECT_EQ (sorted (paths (found)),
               sorted (lines ({ fooBar.getFullPathName(), deep.getFullPathName(), shallow.getFullPathName(), hidden.getFullPathName(),
                         link.getFullPathName(), longTool.getFullPathName() })));

    // Depth first, in place: the sub-folder's entries come together.
    const auto all = paths (found);
    // Depth first: sub/inner/tool and sub/x are listed next to each other.
    EXPECT_EQ (std::abs (all.indexOf (deep.getFullPathName()) - all.indexOf (shallow.getFullPathName())), 1);

    // A root that does not exist gives an empty result rather than an error.
    EXPECT_TRUE (SettingsActions::findExecutables ((root.getFullPathName() + "/missing").toStdString()).isEmpty());
}

TEST_F (SettingsActionsTest, FindInstalledAppsAsksForFreeNamesAndWhitelistsWhatIsNamed)
{
    const auto bin = folder ("bin");
    const auto fooBar = SettingsTest::makeFile (bin.getChildFile ("Foo Bar.sh"), 0755);
    SettingsTest::makeFile (bin.getChildFile ("skipped"), 0755);
    SettingsTest::makeFile (bin.getChildFile ("stubborn"), 0755);
    SettingsTest::makeFile (bin.getChildFile ("Known.sh"), 0755);
    SettingsTest::makeFile (bin.getChildFile ("readme.txt"), 0644);

    app.setStoreValue ("allowed_folders", "bin", bin.getFullPathName());
    app.setStoreValue ("allowed_apps", "sox", "/usr/bin/sox");
    // The whitelist entry spells the path in different capitals, yet Known.sh is still skipped, so
    // paths compare without case.
    app.setStoreValue ("allowed_apps", "old", bin.getChildFile ("KNOWN.SH").getFullPathName());   // any case of its path

    // Answers by file: Foo Bar.sh is first named "sox" (in use), then freely;
    // "skipped" gets no name; "stubborn" keeps a name in use through three renewed prompts.
    std::map<juce::String, std::deque<juce::String>> answers {
        { "Foo Bar.sh", { "sox", " foo bar " } },
        { "skipped", { "" } },
        { "stubborn", { "sox", "sox", "old", "sox" } },
    };
    // The file name is on the last line of each name prompt, so the answers are looked up by file.
    // An answer list that runs out gives an empty name.
    prompts.nameFor = [&] (const juce::String& message)
    {
        auto& list = answers[message.fromLastOccurrenceOf ("\n", false, false)];
        auto a = list.empty() ? juce::String() : list.front();
        if (! list.empty())
            list.pop_front();
        return a;
    };
    prompts.choices = { bin };
    app.clear();

    ASSERT_TRUE (run ("find installed apps"));

    EXPECT_EQ (prompts.shown[0], "folder Select a folder to search in...|" + bin.getFullPathName());
    // The folder chooser's default comes from the "bin" entry of allowed_folders, the only store
    // value read by getStoreValue.
    EXPECT_EQ (app.trace ({ "getStoreValue" }), juce::StringArray ("getStoreValue allowed_folders bin"));
    EXPECT_EQ (app.count ("getStore", "allowed_apps"), 1) << "read once for the whole search";

    juce::StringArray fooPrompts, stubbornPrompts;
    for (auto& line : prompts.shown)
    {
        if (line.contains ("Foo Bar.sh")) fooPrompts.add (line);
        if (line.contains ("stubborn")) stubbornPrompts.add (line);
        EXPECT_FALSE (line.contains ("Known.sh")) << "a whitelisted path is skipped without a word";
    }

    EXPECT_EQ (fooPrompts, lines ({ "name Name the app (no whitespaces)\n\nFoo Bar.sh|foobar",
                                                "name Name already in use!\nName the app (no whitespaces)\n\nFoo Bar.sh|FooBar-2" }));
    // "stubborn" is asked four times in all, and since each answer names an app in use, nothing is
    // stored for it.
    EXPECT_EQ (stubbornPrompts.size(), 4);
    EXPECT_TRUE (prompts.shown.contains ("name Name the app (no whitespaces)\n\nskipped|skipped"));

    EXPECT_EQ (app.trace ({ "setStoreValue" }), juce::StringArray ("setStoreValue allowed_apps foobar " + fooBar.getFullPathName()));
    EXPECT_EQ (prompts.shown[prompts.shown.size() - 1], "message info|App Whitelist|Added 1 new app(s)");
    EXPECT_EQ (refreshes, 1);
    // Busy is turned on for the search and off again afterwards, which makes two changes and
    // leaves it off.
    EXPECT_EQ (prompts.busyChanges, 2);
    EXPECT_FALSE (prompts.busyNow);
}

TEST_F (SettingsActionsTest, FindInstalledAppsReportsAnEmptySearchAndAddsNamesGivenTwiceInOneSearch)
{
    // No executables: a warning.
    const auto empty = folder ("empty");
    SettingsTest::makeFile (empty.getChildFile ("notes.txt"), 0644);
    prompts.choices = { empty };
    run ("find installed apps");
    // No allowed_folders entry is stored here, so the chooser's default is empty. The search found
    // no apps, but the refresh still follows.
    EXPECT_EQ (prompts.shown, lines ({ "folder Select a folder to search in...|", "message warning|App Whitelist|No apps found" }));
    EXPECT_EQ (refreshes, 1);

    // A name given to an earlier path of the same search is not in use yet: the later path replaces it.
    const auto two = folder ("two");
    SettingsTest::makeFile (two.getChildFile ("a"), 0755);
    SettingsTest::makeFile (two.getChildFile ("b"), 0755);
    prompts.shown.clear();
    // Every prompt is answered "same". The store shows two writes, the second with the later path.
    prompts.nameFor = [] (const juce::String&) { return juce::String ("same"); };
    prompts.choices = { two };
    run ("find installed apps");
    EXPECT_EQ (prompts.shown[prompts.shown.size() - 1], "message info|App Whitelist|Added 2 new app(s)");
    EXPECT_EQ (app.count ("setStoreValue", "allowed_apps"), 2);

    // Everything whitelisted already: no prompt and no message.
    prompts.shown.clear();
    prompts.choices = { two };
    app.setStoreValue ("allowed_apps", "a", two.getChildFile ("a").getFullPathName());
    app.setStoreValue ("allowed_apps", "b", two.getChildFile ("b").getFullPathName());
    run ("find installed apps");
    // Both files are whitelisted already, so only the folder chooser is shown.
    EXPECT_EQ (prompts.shown.size(), 1);

    // A cancelled chooser stops before the search.
    prompts.shown.clear();
    app.clear();
    // choices were used up by the earlier runs, so the chooser is cancelled and the search does
    // not start.
    run ("find installed apps");
    EXPECT_FALSE (app.ops().contains ("getStore"));
}
