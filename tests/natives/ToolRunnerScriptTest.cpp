/*
 * Runs cmd from real recipe jobs on a one-thread pool. Each tool is a shell script written into a
 * bin folder that SetUp whitelists, and its name goes into the allowed apps. makeJob wires each
 * job and its natives to the recording listener and gives them short tool timing. The test adds
 * the job to the pool and waits until the pool no longer holds it. It then reads script globals as
 * JSON and checks the listener's log lines.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/CoreJS.h"
#include "natives/ToolRunner.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/support/ScriptJobRunner.h"
#include "tests/support/JoinedThreadPool.h"
#include "tests/support/TestTime.h"

// cmd through a real job: the prelude's wrapper, the bridge, the dispatcher,
// the runner and the recipe's own cmd_callback.
namespace
{
    struct ToolScriptTest : public ::testing::Test
    {
        // Stores on disk, so the tool fingerprint table is written as a real file that the first
        // test can look for.
        RecordingAppListener app { RecordingAppListener::Stores::onDisk };
        JoinedThreadPool pool { 1 };
        juce::File bin;
        ToolRunTiming timing { 100, 50, 200, 500 };   // short rounds: the tests do not wait out seconds

        void SetUp() override
        {
            app.answerDialogsWith ({});      // a form that gets no answer
            bin = app.folder.getChildFile ("bin");
            bin.createDirectory();
            // Whitelisting the whole bin folder is what lets the tools written below be resolved.
            app.setStoreValue ("allowed_folders", "bin", bin.getFullPathName());
        }

        void tool (const juce::String& name, const juce::String& body)
        {
            auto f = bin.getChildFile (name + ".sh");
            // Unix line ends keep the shebang line usable, and the 0755 mode makes the script
            // executable.
            f.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
            ::chmod (f.getFullPathName().toRawUTF8(), 0755);
            app.setStoreValue ("allowed_apps", name, f.getFullPathName());
        }

        // A signed recipe's run: the system permission is granted from the start.
        std::unique_ptr<CoreJS> makeJob (const juce::String& script)
        {
            auto job = std::make_unique<CoreJS> (ScriptJobRunner::recipe (script), "{}", "{}",
                                                 R"({"flavour":true})", 1, false, "main");
            // The listener is added to both the job and its natives, so the recording sees what
            // either side reports.
            job->appListeners.add (&app);
            job->natives.appListeners.add (&app);
            job->toolTiming = timing;
            return job;
        }

        void waitUntilDone (CoreJS& job)
        {
            // Polling the pool stands in for a completion signal, and the time limit turns a hung
            // job into a failed expectation.
            EXPECT_TRUE (TestTime::waitFor ([&] { return ! pool.contains (&job); }, 30000, 5)) << "the job did not finish";
        }

        juce::String global (CoreJS& job, const juce::String& name)
        {
            // Comparing JSON text keeps quotes and escapes visible in failure messages.
            return juce::JSON::toString (job.engine->evaluate (name), true);
        }
    };
}

TEST_F (ToolScriptTest, ScriptSeesOutputUnchangedAndFeedsAndStopsTheTool)
{
    // The tool's first line carries quotes and backslashes to check they reach the script
    // unchanged. The tool then waits for one line of input, answers it, and loops until it is
    // stopped.
    tool ("talker", "printf '%s\\n' 'say \"hi\" C:\\dir\\'; read answer; echo \"got $answer\"; while true; do sleep 0.1; done");

    auto job = makeJob (R"(
        var seen = "";
        var result;
        function cmd_callback (app, text)
        {
            seen += text;
            if (seen.indexOf ("got y") >= 0)
                return { terminate: 1 };
            if (text.indexOf ("say") >= 0)
                return { input: "y\n" };
            return 0;
        }
        function main() { result = cmd ("talker", []); }
    )");

    pool.addJob (job.get(), false);
    waitUntilDone (*job);

    const juce::String expected = "say \"hi\" C:\\dir\\\ngot y\n";
    // The callback's text and cmd's result must both equal the exact bytes the tool printed.
    EXPECT_EQ (global (*job, "seen"), juce::JSON::toString (expected));
    EXPECT_EQ (global (*job, "result"), juce::JSON::toString (expected));
    // Exit code 15 is SIGTERM, sent when the callback answered terminate, since the tool never
    // ends by itself.
    EXPECT_TRUE (app.logLines().contains ("exitcode 15"));
    // First use of talker adds it to the fingerprint table, so the table file must now exist.
    EXPECT_TRUE (app.logLines().contains ("Added talker.sh to known "));
    EXPECT_TRUE (app.folder.getChildFile ("cmd_hashes.table").existsAsFile());
}

TEST_F (ToolScriptTest, UnknownToolAnswersFalseToTheScript)
{
    auto job = makeJob ("var result = 'unset'; function main() { result = cmd ('nothing', ['-x']); }");
    pool.addJob (job.get(), false);
    waitUntilDone (*job);

    // An unknown name never starts a process, and cmd answers false instead of text.
    EXPECT_EQ (global (*job, "result"), "false");
    EXPECT_TRUE (app.logLines().contains ("cmd app not recognized"));
}

// cmd answers the output whatever the tool's end; cmdExitCode tells the script how the
// last tool ended, and false when the last call started none.
TEST_F (ToolScriptTest, ScriptReadsHowTheLastToolEnded)
{
    tool ("ok", "echo fine");
    // The failing tool writes to both output streams, and the standard error text appears in cmd's
    // result after the standard output line.
    tool ("fails", "echo 'progress=end'; echo 'disk full' >&2; exit 3");

    auto job = makeJob (R"(
        var before, failedOutput, failedCode, okCode, unknownCode;
        function main()
        {
            before = cmdExitCode();
            failedOutput = cmd ("fails", []);
            failedCode = cmdExitCode();
            cmd ("ok", []);
            okCode = cmdExitCode();
            cmd ("nothing", []);
            unknownCode = cmdExitCode();
        }
    )");
    pool.addJob (job.get(), false);
    waitUntilDone (*job);

    // before is false because no tool has run yet, and unknownCode is false because the unknown
    // name started nothing. The failing tool's result keeps its output text even though it ended
    // with code 3.
    EXPECT_EQ (global (*job, "[before, failedOutput, failedCode, okCode, unknownCode]"),
               R"([false, "progress=end\ndisk full\n", 3, 0, false])");
}

TEST_F (ToolScriptTest, CancelStopsARunningToolPromptly)
{
    const auto started = app.folder.getChildFile ("started");
    // Not killed, it ends by itself after two minutes, with exit code 0.
    tool ("sleeper", "trap '' TERM; touch '" + started.getFullPathName() + "'; i=0; while [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done");

    auto job = makeJob ("var result; function main() { result = cmd ('sleeper', []); }");
    pool.addJob (job.get(), false);
    // Waiting for the marker file makes sure the stop request reaches a tool that is already
    // running.
    ASSERT_TRUE (TestTime::waitFor ([&] { return started.exists(); }, 20000));

    job->signalJobShouldExit();
    waitUntilDone (*job);
    // The tool ignores SIGTERM, so only a kill with signal 9 could end it within the wait.
    EXPECT_TRUE (app.logLines().contains ("exitcode 9"));
}
