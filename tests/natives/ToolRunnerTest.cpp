#include "tests/natives/ToolTestFixture.h"
#include "natives/ToolSignature.h"
#include "tests/support/TestTime.h"

#include <fcntl.h>

namespace
{
    // Prints each argument in brackets, so empty and spaced arguments show.
    const char* const printArgs = "for a in \"$@\"; do printf '[%s]' \"$a\"; done";

    juce::StringArray lines (std::initializer_list<juce::String> items)
    {
        juce::StringArray a;
        for (auto& i : items)
            a.add (i);
        return a;
    }

    void setModificationTime (const juce::File& f, juce::int64 seconds, long nanoseconds)
    {
        const timespec times[2] = { { (time_t) seconds, nanoseconds }, { (time_t) seconds, nanoseconds } };
        ASSERT_EQ (::utimensat (AT_FDCWD, f.getFullPathName().toRawUTF8(), times, 0), 0);
    }
}

using ToolRunnerTest = ToolFixture;

TEST_F (ToolRunnerTest, ArgumentsReachTheToolAsTheScriptGaveThem)
{
    tool ("args", printArgs);

    const struct { juce::Array<juce::var> arguments; const char* expected; } cases[] = {
        { { array ({}) }, "[]" },                                    // empty array: one empty argument
        { { juce::var (juce::String()) }, "[]" },                                // empty text: one empty argument
        { { array ({ "-i", 5 }) }, "[-i][5]" },
        { { juce::var ("two words") }, "[two words]" },              // never split at spaces
        { { juce::var ("a_CUVANTREL_PLACEHOLDER_b") }, "[a][b]" },   // the separator splits
        { { juce::var ("x"), array ({ "y", 2.5 }) }, "[x][y][2.5]" },   // further arguments, arrays one level deep
    };

    for (auto& c : cases)
        EXPECT_EQ (cmd ("args", c.arguments).toString(), c.expected);

    // Each run logs the command line, then its exit code.
    const auto log = app.logLines();
    EXPECT_TRUE (log.contains (bin.getChildFile ("args.sh").getFullPathName() + " -i 5"));
    EXPECT_TRUE (log.contains ("exitcode 0"));
    EXPECT_FALSE (log.joinIntoString ("\n").contains ("error: "));
}

TEST_F (ToolRunnerTest, CallbackRoundsComeOncePerRoundWithTheOutputUnchanged)
{
    tool ("ticker", "i=0; while [ $i -lt 3 ]; do i=$((i+1)); printf 'tick %s \"q\" \\\\n back\\\\slash\\n' $i; sleep 0.3; done");

    const auto result = cmd ("ticker");

    // The tool's output, quotes and backslashes included, comes back unchanged ...
    const juce::String expected = "tick 1 \"q\" \\n back\\slash\n"
                                  "tick 2 \"q\" \\n back\\slash\n"
                                  "tick 3 \"q\" \\n back\\slash\n";
    EXPECT_EQ (result.toString(), expected);

    // ... and so does the callbacks' text, all of it, batched by rounds.
    EXPECT_EQ (script.texts().joinIntoString (""), expected);
    for (auto& name : script.apps())
        EXPECT_EQ (name, "ticker");

    // A round at least every roundMs while the tool runs for 0.9 s, then one more
    // finalCallDelayMs after the round that found it ended; rounds without new
    // output carry empty text.
    const auto times = script.times;
    ASSERT_GE (times.size(), 5);
    for (int i = 1; i < times.size() - 1; ++i)
        EXPECT_GE (times[i] - times[i - 1], timing.roundMs - 10.0);
    EXPECT_GE (times.getLast() - times[times.size() - 2], timing.roundMs + timing.finalCallDelayMs - 10.0);
}

TEST_F (ToolRunnerTest, TerminateEndsTheToolWithExitCode15)
{
    // Unanswered, it ends by itself after two minutes, with exit code 0.
    tool ("forever", "i=0; while [ $i -lt 600 ]; do echo alive; sleep 0.2; i=$((i+1)); done");
    // Every round from the first output on asks to terminate.
    script.define ("var seen = false;"
                   "function answerFor (n, app, text) { seen = seen || text.indexOf ('alive') >= 0; return seen ? { terminate: 1 } : {}; }");

    const auto result = cmd ("forever");

    EXPECT_TRUE (result.toString().startsWith ("alive"));
    const auto log = app.logLines();
    EXPECT_TRUE (log.contains ("exitcode 15"));
    EXPECT_TRUE (log.contains ("error: " + result.toString()));     // a signal is a failure
}

TEST_F (ToolRunnerTest, InputReachesTheToolAsExactlyItsBytes)
{
    const auto received = app.folder.getChildFile ("received");
    // Takes two bytes, then whatever else arrives in the next half second (five rounds).
    tool ("reader", "head -c 2 > '" + received.getFullPathName() + "'; timeout 0.5 cat >> '"
                    + received.getFullPathName() + "'; echo done");
    script.define ("function answerFor (n, app, text) { return n == 1 ? { input: 'y\\n' } : {}; }");

    EXPECT_EQ (cmd ("reader").toString(), "done\n");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (received.loadFileAsData (bytes));
    EXPECT_EQ (bytes, juce::MemoryBlock ("y\n", 2));
}

TEST_F (ToolRunnerTest, FailingToolLogsItsStatusAndOutputAndStillAnswersIt)
{
    tool ("fails", "echo 'first line'; echo 'to stderr' >&2; exit 2");

    const auto result = cmd ("fails");

    EXPECT_EQ (result.toString(), "first line\nto stderr\n") << app.logLines().joinIntoString ("|");      // standard error is merged in
    const auto log = app.logLines();
    EXPECT_TRUE (log.contains ("exitcode 2"));
    EXPECT_TRUE (log.contains ("error: first line\nto stderr\n"));
    EXPECT_LT (log.indexOf ("exitcode 2"), log.indexOf ("error: first line\nto stderr\n"));
}

TEST_F (ToolRunnerTest, FingerprintTableRemembersToolsAndAsksWhenOneChanges)
{
    const auto f = tool ("known", "echo ok");
    const auto path = f.getFullPathName();

    // First use: one line added, the tool runs.
    EXPECT_EQ (cmd ("known").toString(), "ok\n");
    EXPECT_TRUE (app.logLines().contains ("Added known.sh to known "));
    const auto firstTable = table().loadFileAsString();
    EXPECT_EQ (firstTable, ToolSignature::of (f) + "," + path + "\r\n");

    // Second use: nothing about the fingerprint.
    app.clear();
    EXPECT_EQ (cmd ("known").toString(), "ok\n");
    EXPECT_FALSE (app.logLines().joinIntoString ("\n").contains ("known "));
    EXPECT_TRUE (app.dialogs().empty());

    // Touched (same bytes, another millisecond): the form asks. Cancel: false, table unchanged.
    const auto oldSignature = ToolSignature::of (f);
    setModificationTime (f, 1700000000, 123000000);
    const auto newSignature = ToolSignature::of (f);
    ASSERT_NE (oldSignature, newSignature);

    app.clear();
    const int callsBefore = script.codes.size();
    app.answerDialogsWith (juce::JSON::parse ("{\"okay_button\": 0, \"cancel_button\": 1}"));
    EXPECT_EQ (cmd ("known"), juce::var (false));
    EXPECT_EQ (table().loadFileAsString(), firstTable);
    EXPECT_EQ (app.logLines(), lines ({ "cmd app has been changed ! new " + newSignature + " vs old " + oldSignature,
                                               "denied new version of known" }));
    ASSERT_EQ (app.dialogs().size(), 1u);
    EXPECT_EQ (app.dialogs()[0].describe(), "cuvantrel.app|||");
    EXPECT_EQ (script.codes.size(), callsBefore);                    // never started

    // Continue: accepted, the table carries the new fingerprint, the tool runs.
    app.clear();
    app.answerDialogsWith (juce::JSON::parse ("{\"okay_button\": 1}"));
    EXPECT_EQ (cmd ("known").toString(), "ok\n");
    EXPECT_EQ (table().loadFileAsString(), newSignature + "," + path + "\r\n");
    EXPECT_TRUE (app.logLines().contains ("accepted new version of known"));

    // A later run reads the table and knows the new version.
    juce::HashMap<juce::String, juce::String> reread;
    ToolSignature::parseTable (table().loadFileAsString(), reread);
    EXPECT_EQ (reread[path], newSignature);
}

TEST_F (ToolRunnerTest, ChangedToolFormIsBuiltAsObjectsWhateverTheName)
{
    // A name that would break a form written as JSON text.
    const juce::String name = "we\"ird\\\", \"okay_button\": {\"returns\": 0} x";
    const auto form = ToolRunner::changedToolForm (name);

    ASSERT_NE (form.getDynamicObject(), nullptr);
    const auto& props = form.getDynamicObject()->getProperties();
    ASSERT_EQ (props.size(), 3);
    EXPECT_EQ (props.getName (0).toString(), "header2");
    EXPECT_EQ (props.getName (1).toString(), "okay_button");
    EXPECT_EQ (props.getName (2).toString(), "cancel_button");

    EXPECT_EQ (form["header2"]["label"].toString(),
               "Detected the program '" + name + "' has been changed.\nContinue if the app has been updated by you.\n"
               "Or Cancel if this was not expected");
    EXPECT_EQ (form["header2"]["just"].toString(), "l");
    EXPECT_EQ ((int) form["header2"]["bounds"]["h"], 75);
    EXPECT_EQ ((int) form["okay_button"]["returns"], 1);
    EXPECT_TRUE ((bool) form["okay_button"]["is_okay"]);
    EXPECT_EQ ((int) form["cancel_button"]["returns"], 0);
    EXPECT_EQ ((int) form["cancel_button"]["bounds"]["y"], -1);
    EXPECT_EQ ((int) form["cancel_button"]["bounds"]["x"], 255);
}

TEST_F (ToolRunnerTest, ToolsThatCannotBeResolvedAreNotStarted)
{
    const auto marker = app.folder.getChildFile ("ran");
    const auto body = "touch '" + marker.getFullPathName() + "'";
    tool ("real", body);
    app.setStoreValue ("allowed_apps", "gone", bin.getChildFile ("missing.sh").getFullPathName());
    app.setStoreValue ("allowed_apps", "folder", bin.getFullPathName());
    const auto outside = writeScript ("outside.sh", body, app.folder.getChildFile ("elsewhere"));

    const struct { juce::String name, path; } cases[] = {
        { "gone", bin.getChildFile ("missing.sh").getFullPathName() },
        { "folder", bin.getFullPathName() },
        { "REAL", {} },                          // names are case-sensitive
        { "nothing", {} },
        { bin.getFullPathName(), {} },           // a folder's path
    };

    for (auto& c : cases)
    {
        app.clear();
        EXPECT_EQ (cmd (c.name), juce::var (false)) << c.name;
        EXPECT_EQ (app.logLines(), lines ({ "ERROR " + c.name + " cmd app file does not exist " + c.path,
                                                   "cmd app not recognized" })) << c.name;
    }

    // An existing file named by its path, neither whitelisted nor in the bin folder,
    // also when a link in the bin folder or a climbing spelling leads to it.
    const auto door = bin.getChildFile ("door.sh");
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), door.getFullPathName().toRawUTF8()), 0);

    for (auto& path : { outside.getFullPathName(), door.getFullPathName(),
                        bin.getFullPathName() + "/../elsewhere/outside.sh" })
    {
        app.clear();
        EXPECT_EQ (cmd (path), juce::var (false)) << path;
        EXPECT_TRUE (app.logLines().contains ("cmd app not recognized")) << path;
    }
    EXPECT_FALSE (marker.exists());
    EXPECT_TRUE (script.codes.isEmpty());
    EXPECT_FALSE (table().exists());
}

TEST_F (ToolRunnerTest, PathsRunWhenWhitelistedOrInTheBinFolder)
{
    const auto inBin = writeScript ("inbin.sh", "echo bin");
    const auto listed = writeScript ("listed.sh", "echo listed", app.folder.getChildFile ("elsewhere"));
    app.setStoreValue ("allowed_apps", "listed", listed.getFullPathName());

    EXPECT_EQ (cmd (inBin.getFullPathName()).toString(), "bin\n");
    EXPECT_EQ (cmd (listed.getFullPathName()).toString(), "listed\n");
    // Backslashes and doubled separators are normalised.
    EXPECT_EQ (cmd (inBin.getFullPathName().replace ("/", "\\\\")).toString(), "bin\n");

    // "chmod" in any case is /bin/chmod, whitelisted or not, and gets its own line.
    const auto target = writeScript ("target.sh", "true");
    EXPECT_EQ (cmd ("CHMOD", { juce::var ("600"), juce::var (target.getFullPathName()) }).toString(), "");
    struct stat info {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_TRUE (table().loadFileAsString().contains (",/bin/chmod\r\n"));
}

TEST_F (ToolRunnerTest, ToolThatCannotBeStartedGivesFalse)
{
    const auto f = tool ("plain", "echo never");
    ::chmod (f.getFullPathName().toRawUTF8(), 0644);

    EXPECT_EQ (cmd ("plain"), juce::var (false));
    const auto log = app.logLines().joinIntoString ("\n");
    EXPECT_TRUE (log.contains ("ERROR plain cmd app could not be started: Permission denied"));
    EXPECT_FALSE (log.contains ("exitcode"));
}

TEST_F (ToolRunnerTest, InvalidUtf8OutputIsEscapedAndNeverStallsTheReader)
{
    // An invalid byte, a character split over two writes, then more text.
    tool ("binary", "printf 'a\\377z '; printf '\\342\\202'; sleep 0.3; printf '\\254 end'");

    const auto result = cmd ("binary");

    // Not valid UTF-8 as a whole: the bytes come back as C escapes.
    EXPECT_EQ (result.toString(), "a\\xffz \\xe2\\x82\\xac end");
    // The callback sees text: the invalid byte replaced, the split character whole.
    EXPECT_EQ (script.texts().joinIntoString (""), juce::String (juce::CharPointer_UTF8 ("a\xef\xbf\xbdz \xe2\x82\xac end")));
}

TEST_F (ToolRunnerTest, GrandchildHoldingTheOutputDoesNotHoldTheRun)
{
    // The grandchild holds the output until the test lets it go (or ten minutes pass).
    const auto release = app.folder.getChildFile ("release"), finished = app.folder.getChildFile ("finished");
    tool ("spawner", "(i=0; while [ ! -e '" + release.getFullPathName() + "' ] && [ $i -lt 6000 ]; do sleep 0.1; i=$((i+1)); done; touch '"
                     + finished.getFullPathName() + "') & echo started");

    EXPECT_EQ (cmd ("spawner").toString(), "started\n");
    EXPECT_FALSE (finished.exists()) << "the run waited for the grandchild";
    EXPECT_TRUE (app.logLines().contains ("exitcode 0"));

    release.create();
    EXPECT_TRUE (TestTime::waitFor ([&] { return finished.exists(); }, 20000));
}

TEST_F (ToolRunnerTest, InputToAToolThatClosedItsInputIsDropped)
{
    tool ("deaf", "exec 0<&-; sleep 0.5; echo still here");
    script.define ("function answerFor (n, app, text) { return { input: 'hello\\n' }; }");

    EXPECT_EQ (cmd ("deaf").toString(), "still here\n");
    EXPECT_TRUE (app.logLines().contains ("exitcode 0"));
}

TEST_F (ToolRunnerTest, StopRequestEndsEvenAToolThatIgnoresSigterm)
{
    // Not killed, it ends by itself after two minutes, with exit code 0.
    tool ("stubborn", "trap '' TERM; echo waiting; i=0; while [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done");
    script.onCall = [this] (const juce::String& code) { if (code.contains ("waiting")) exitRequested = true; };

    cmd ("stubborn");
    EXPECT_TRUE (app.logLines().contains ("exitcode 9"));
}

TEST_F (ToolRunnerTest, StoppingJobNeitherAsksNorRunsAChangedTool)
{
    const auto marker = app.folder.getChildFile ("ran");
    const auto f = tool ("changing", "touch '" + marker.getFullPathName() + "'");
    fingerprints.set (f.getFullPathName(), "0:0:0");
    exitRequested = true;

    EXPECT_EQ (cmd ("changing"), juce::var (false));
    EXPECT_TRUE (app.dialogs().empty());
    EXPECT_EQ (fingerprints[f.getFullPathName()], "0:0:0");
    EXPECT_FALSE (marker.exists());
}

TEST_F (ToolRunnerTest, CallbackTextEscapesQuotesAndBackslashesOfBothTexts)
{
    EXPECT_EQ (ToolRunner::callbackText ("t\"x", "a\\b \"c\"\nd"),
               "cmd_callback(\"t\\\"x\",\"a\\\\b \\\"c\\\"\nd\");");
}
