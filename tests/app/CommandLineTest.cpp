#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/AppCommands.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/support/RecordingListeners.h"
#include "tests/support/MessagePump.h"
#include "ui/main/InterfaceUser.h"

namespace
{
    juce::StringArray list (std::initializer_list<juce::String> items)
    {
        juce::StringArray a;
        for (auto& i : items)
            a.add (i);
        return a;
    }

    struct CommandLineTest : public ::testing::Test
    {
        juce::File root = juce::File::createTempFile ("cmdline");   // unique across parallel test processes

        void SetUp() override
        {
            for (auto name : { "a.wav", "b c.wav", "it's here.wav", "x.recipe", "y.RECIPE", "work/z.recipe", "work/in.wav" })
                root.getChildFile (name).create();
            root.getChildFile ("folder.recipe").createDirectory();
            root.getChildFile ("music").createDirectory();
        }

        void TearDown() override { root.deleteRecursively(); }

        juce::String path (const char* name) const { return root.getChildFile (name).getFullPathName(); }
    };
}

TEST_F (CommandLineTest, ArgumentsTable)
{
    struct Case { juce::StringArray args; juce::StringArray added; juce::String recipe; bool run; };
    const auto work = root.getChildFile ("work");

    const std::vector<Case> cases {
        // A sound file, two recipes and -run: the file is added, the last recipe selected, and it runs.
        { { path ("a.wav"), path ("x.recipe"), path ("y.RECIPE"), "-run" }, { path ("a.wav") }, path ("y.RECIPE"), true },
        // Spaces and apostrophes stay inside one argument.
        { { path ("b c.wav"), path ("it's here.wav") }, { path ("b c.wav"), path ("it's here.wav") }, "", false },
        // Relative paths against the working folder, also with ./ and ../.
        { { "in.wav", "./z.recipe", "../music", "../a.wav" }, { path ("work/in.wav"), path ("music"), path ("a.wav") }, path ("work/z.recipe"), false },
        // Missing paths, a folder named like a recipe, unknown options: nothing.
        { { path ("missing.wav"), path ("folder.recipe"), "-verbose", "" }, {}, "", false },
        // -run in any case, anywhere; an argument that merely contains it does not count.
        { { "-RUN", path ("a.wav") }, { path ("a.wav") }, "", true },
        { { "-running", "x-run" }, {}, "", false },
        // A recipe named before a folder of the same kind stays the one selected.
        { { path ("x.recipe"), path ("folder.recipe") }, {}, path ("x.recipe"), false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" | "));
        const auto parsed = CommandLine::parse (c.args, work);
        EXPECT_EQ (parsed.pathsToAdd, c.added);
        EXPECT_EQ (parsed.recipe, c.recipe);
        EXPECT_EQ (parsed.run, c.run);
    }
}

TEST_F (CommandLineTest, HandOverMakesPathsAbsoluteAndKeepsOptions)
{
    const auto work = root.getChildFile ("work");
    EXPECT_EQ (CommandLine::makePathsAbsolute ({ "in.wav", "-run", "../it's here.wav", "/abs/x", "" }, work),
               list ({ path ("work/in.wav"), "-run", path ("it's here.wav"), "/abs/x", "" }));

    EXPECT_EQ (CommandLine::join ({ "/a b/c.wav", "-run", "/d" }), "\"/a b/c.wav\" -run /d");
    EXPECT_EQ (CommandLine::split ("\"/a b/c.wav\" -run '/it s' /d"), juce::StringArray ({ "/a b/c.wav", "-run", "/it s", "/d" }));
}

TEST_F (CommandLineTest, TheCommandsAddSelectRunAndRememberTheText)
{
    RecordingAppListener app;
    AppViews views;
    RecipeSession session (app, views, 0);
    AppCommands commands (app, session, views);

    // What the commands did, without the questions they asked the application on the way.
    auto actions = [&app]
    {
        juce::StringArray done;
        for (auto& op : app.ops())
            if (! op.startsWith ("get") && ! op.startsWith ("is"))
                done.add (op);
        return done;
    };

    // The application takes the recipe: it is the selected one when asked.
    app.recipePath = path ("x.recipe");
    commands.handleCommandLine (juce::StringArray { path ("b c.wav"), path ("x.recipe"), path ("music"), "-RUN" });
    EXPECT_EQ (actions(), list ({ "addFile", "addFile", "setRecipe", "runMainFunction" }));
    const auto calls = app.calls();
    EXPECT_EQ (calls[0].args, list ({ path ("b c.wav") }));
    EXPECT_EQ (calls[1].args, list ({ path ("music") }));
    EXPECT_EQ (calls[2].args, list ({ path ("x.recipe") }));
    EXPECT_EQ (commands.getCommandLine(), "\"" + path ("b c.wav") + "\" " + path ("x.recipe") + " " + path ("music") + " -RUN");

    // A later command line without a recipe selects nothing but replaces the text.
    app.clear();
    commands.handleCommandLine (juce::StringArray { "-nothing" });
    EXPECT_TRUE (actions().isEmpty());
    EXPECT_EQ (commands.getCommandLine(), "-nothing");

    // A recipe the application did not take (a job runs) is not run, nor is the one
    // selected before it; "-run" alone runs the selected one.
    app.clear();
    app.recipePath = path ("y.RECIPE");
    commands.handleCommandLine (juce::StringArray { path ("x.recipe"), "-run" });
    EXPECT_EQ (actions(), list ({ "setRecipe" }));
    app.clear();
    commands.handleCommandLine (juce::StringArray { "-run" });
    EXPECT_EQ (actions(), list ({ "runMainFunction" }));
}

TEST_F (CommandLineTest, CookbookOpensAtTheFirstTickUnlessTheCommandLineNamesARecipe)
{
    for (bool named : { false, true })
    {
        RecordingAppListener app;
        RecordingUi ui;
        AppViews views;
        views.uiListeners.add (&ui);
        RecipeSession session (app, views, 0);
        AppCommands commands (app, session, views);

        // Nothing before start-up armed the work.
        commands.runStartupWork();
        EXPECT_TRUE (ui.get().isEmpty());

        commands.armStartupWork ({});
        // A recipe path that names nothing: the text counts, and nothing is selected.
        if (named)
            commands.handleCommandLine (juce::StringArray { path ("gone.recipe") });

        commands.runStartupWork();
        commands.runStartupWork();
        EXPECT_EQ (ui.get(), named ? juce::StringArray() : juce::StringArray ("showCookbook"));
    }
}

// A long command line is carried out a slice per turn of the message loop:
// its paths in order, then its recipe and its run; a command line handed over
// meanwhile waits for it.
TEST_F (CommandLineTest, ALongCommandLineIsWorkedThroughInTurnsAndInOrder)
{
    juce::StringArray first, done;
    for (int i = 0; i < 300; ++i)
        first.add (path ("a.wav"));
    first.add (path ("x.recipe"));
    first.add ("-run");

    CommandLine::Handler handler ({
        [&done] (const juce::String& p) { done.add ("add " + juce::File (p).getFileName()); juce::Thread::sleep (1); },
        [&done] (const juce::String& p) { done.add ("select " + juce::File (p).getFileName()); return true; },
        [&done] { done.add ("run"); } });

    handler.handle (first, root);
    EXPECT_FALSE (handler.isIdle());
    EXPECT_GE (done.size(), CommandLine::Handler::minimumPerTurn);
    EXPECT_LT (done.size(), 300);

    handler.handle ({ "b c.wav" }, root);

    ASSERT_TRUE (MessagePump::until ([&] { return handler.isIdle(); }, 30000));

    juce::StringArray expected;
    for (int i = 0; i < 300; ++i)
        expected.add ("add a.wav");
    expected.addArray ({ "select x.recipe", "run", "add b c.wav" });
    EXPECT_EQ (done, expected);
}

// The handler leaves the look at each file to the file list: what reaches the
// window is every existing path in argument order, a path named twice listed
// twice, and nothing for a missing path or a folder named like a recipe.
TEST_F (CommandLineTest, ACommandLineListsEveryExistingPathInOrderAndNothingElse)
{
    InterfaceUser ui;
    CommandLine::Handler handler ({ [&ui] (const juce::String& p) { ui.addFile (p, -1, -1); }, {}, {} });

    handler.handle ({ path ("b c.wav"), path ("missing.wav"), "../a.wav", path ("folder.recipe"),
                      path ("b c.wav"), path ("music"), "gone/in.wav" }, root.getChildFile ("work"));

    ASSERT_TRUE (MessagePump::until ([&] { return handler.isIdle(); }, 30000));

    juce::var files;
    ui.getFileList().getFiles (files);
    juce::StringArray listed;
    for (auto& f : *files.getArray())
        listed.add (f["path"].toString() + ":" + f["index"].toString());

    EXPECT_EQ (listed, list ({ path ("b c.wav") + ":0", path ("a.wav") + ":0", path ("b c.wav") + ":1", path ("music") + ":0" }));
}
