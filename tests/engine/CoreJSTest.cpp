/*
 * Runs recipe scripts as CoreJS jobs through ScriptJobRunner, whose listener records every log
 * line, progress call and dialog so the tests can check their order. Some tests use runRecipe for
 * a whole run; others use make, install a nativeHook or onLog handler, then run, so they can act
 * while the script is inside a native call. Form-style calls go through callScriptFunction, either
 * after the run or on the message thread while the script's thread is blocked inside a hook. That
 * second path checks the 2 s limit on form code, refused waiting natives, and an abort staying in
 * force.
 */
#include <gtest/gtest.h>
#include "tests/support/ScriptJobRunner.h"

namespace
{
    using Answer = RecordingAppListener::Answer;

}

TEST (CoreJS, CleanRunLogsInOrderAndReportsTheEndBeforeTheProgressReset)
{
    ScriptJobRunner r;
    auto job = r.runRecipe (ScriptJobRunner::recipe ("function main()\n{\n    echo(\"inside main\");\n}\n"));

    EXPECT_EQ (r.listener.logLines(),
               juce::StringArray ({ "recipe initialzed", "running recipe", "inside main", "recipe finished" }));

    // the prelude assembly resets the progress first; the end of the run is
    // scriptFinished, then progress 0, then the last log line
    const auto ops = r.listener.ops();
    ASSERT_GE (ops.size(), 4);
    EXPECT_EQ (ops[0], "setProgress");
    const auto calls = r.listener.calls();
    // The checks count from the end, so the number of prelude and script calls before them does
    // not matter; progress must be back at 0 between scriptFinished and the last log line.
    const auto n = calls.size();
    EXPECT_EQ (calls[n - 3].op, "scriptFinished");
    EXPECT_EQ (calls[n - 2].op, "setProgress");
    EXPECT_EQ ((double) calls[n - 2].value, 0.0);
    EXPECT_EQ (calls[n - 1].args[0], "recipe finished");
    EXPECT_TRUE (job->hasJobStarted());
    EXPECT_EQ (job->getJobName(), "CoreJS");
}

TEST (CoreJS, EntryNamesDecideWhatRunsBesideTheTopLevelStatements)
{
    struct Case { const char* entry; const char* missingLine; const char* mainRan; };
    // topLevel is 1 in every case, so top-level statements always run. A missing entry is logged
    // and skipped, an empty entry runs nothing more, and only "main" sets mainRan.
    const Case cases[] = {
        { "onAbout", "onAbout does not exist", "0" },
        { "",        nullptr,                  "0" },
        { "main",    nullptr,                  "1" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        ScriptJobRunner r;
        ScriptJobRunner::Options o;
        o.entry = c.entry;
        auto job = r.runRecipe (ScriptJobRunner::recipe ("var topLevel = 1;\nvar mainRan = 0;\n"
                                                         "function main() { mainRan = 1; }\n"), o);

        EXPECT_EQ (ScriptJobRunner::global (*job, "topLevel"), "1");
        EXPECT_EQ (ScriptJobRunner::global (*job, "mainRan"), c.mainRan);

        // The missing-entry line comes right after the first line and before "running recipe", so
        // it is reported before the run starts.
        juce::StringArray expected { "recipe initialzed" };
        if (c.missingLine != nullptr)
            expected.add (c.missingLine);
        expected.addArray ({ "running recipe", "recipe finished" });
        EXPECT_EQ (r.listener.logLines(), expected);
    }
}

TEST (CoreJS, ScriptErrorsEndTheRunAndAreLoggedBeforeTheLastLine)
{
    struct Case { const char* script; const char* error; };
    const Case cases[] = {
        // prelude functions do not exist yet when top-level statements run
        { "echo(\"too early\");\n", "This expression is not a function!" },
        { "function main() { var x = ; }\n", "Found ';' when expecting" },
        { "function main() { Math.nothing(); }\n", "Unknown function 'nothing'" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.script);
        ScriptJobRunner r;
        ScriptJobRunner::Options o;
        // Only scripts that contain "main" get it as their entry, so the first case fails in a
        // top-level statement.
        o.entry = juce::String (c.script).contains ("main") ? "main" : "";
        r.runRecipe (ScriptJobRunner::recipe (c.script), o);
        const auto lines = r.listener.logLines();
        // Exactly four lines: the two opening lines, the error at index 2 starting with "Line ",
        // then the closing line.
        ASSERT_EQ (lines.size(), 4);
        EXPECT_TRUE (lines[2].startsWith ("Line ")) << lines[2];
        EXPECT_TRUE (lines[2].contains (c.error)) << lines[2];
        EXPECT_EQ (lines[3], "recipe finished");
        EXPECT_TRUE (r.listener.ops().contains ("scriptFinished"));
    }
}

TEST (CoreJS, AbortLogsShowsANonEmptyMessageAndStopsTheScript)
{
    struct Case { const char* call; bool exitFirst; const char* logLine; bool dialog; };
    // The log line appears in every case. A dialog appears only for a non-empty message and only
    // when the job has not been told to exit.
    const Case cases[] = {
        { "abort(\"stop now\")", false, "aborting: stop now", true },
        // quotes and a backslash n stay as they are: the message is never form text
        { "abort(\"no \\\"C:\\\\new\\\" \")", false, "aborting: no \"C:\\new\" ", true },
        { "abort(\"\")",         false, "aborting: ",         false },
        { "abort(\"stop now\")", true,  "aborting: stop now", false },   // asked to exit: no dialog
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.call);
        ScriptJobRunner r;
        auto job = r.make (ScriptJobRunner::recipe (juce::String ("function main()\n{\n    echo(\"before\");\n    ")
                                                    + c.call + ";\n    echo(\"after\");\n}\n"));
        if (c.exitFirst)
            r.listener.onLog = [&job] (const juce::String& t) { if (t == "before") job->signalJobShouldExit(); };

        r.run (*job);

        const auto lines = r.listener.logLines();
        EXPECT_TRUE (lines.contains (c.logLine));
        EXPECT_FALSE (lines.contains ("after"));
        // The second-to-last line reports the interruption, and the script never reaches "after".
        EXPECT_TRUE (lines[lines.size() - 2].endsWith ("Interrupted")) << lines[lines.size() - 2];
        EXPECT_TRUE (job->isAborted());

        const auto dialogs = r.listener.dialogs();
        ASSERT_EQ (dialogs.size(), c.dialog ? 1u : 0u);
        if (c.dialog)
        {
            // the form the dialog would have made of title and message, built as an object
            const auto& form = dialogs[0].form;
            EXPECT_EQ (dialogs[0].title, "cuvantrel.app");
            EXPECT_EQ (dialogs[0].message, "");
            EXPECT_EQ (dialogs[0].icon, "w");
            // substring(10) strips the ten-character "aborting: " prefix, leaving the message
            // itself.
            EXPECT_EQ (form["message_"]["text"].toString(), juce::String (c.logLine).substring (10));
            // The exact JSON fixes the form's keys, their order and fields; the text is spliced in
            // through JSON::toString, so escapes such as the backslash match on both sides.
            EXPECT_EQ (juce::JSON::toString (form, true),
                       "{\"header_\": {\"type\": \"label\", \"label\": \"cuvantrel.app\"}, \"message_\": {\"type\": \"textedit\", "
                       "\"readonly\": true, \"multiline\": true, \"bounds\": {\"h\": 80}, \"text\": "
                       + juce::JSON::toString (form["message_"]["text"]) + "}, \"okay\": {\"type\": \"button\", "
                       "\"label\": \"okay\", \"returns\": 1}}");
        }
    }
}

// Regression: a script function called after an abort (a form event while the
// script waits in a dialog) used to restart the engine's clock, so the
// aborted script ran on.
TEST (CoreJS, AnAbortInsideACallbackStaysInForce)
{
    ScriptJobRunner r;
    auto job = r.make (ScriptJobRunner::recipe (
        "function stopper() { abort(\"\"); return 1; }\n"
        "function later() { echo(\"later ran\"); return 2; }\n"
        "function main()\n{\n    echo(\"wait here\");\n    echo(\"after\");\n}\n"));

    juce::var first, second;
    // The hook sees each native call, with the native's name at index 2 and its first argument at
    // index 3. On main's "wait here", it calls stopper, which aborts, then later; returning false
    // lets the echo proceed as usual.
    job->nativeHook = [&] (const juce::var::NativeFunctionArgs& a, juce::var&)
    {
        if (a.arguments[2] == "echo" && a.arguments[3] == "wait here")
        {
            job->callScriptFunction ("stopper()", first);
            job->callScriptFunction ("later()", second);
        }
        return false;
    };

    r.run (*job);

    const auto lines = r.listener.logLines();
    EXPECT_TRUE (lines.contains ("aborting: "));
    EXPECT_FALSE (lines.contains ("later ran"));
    EXPECT_FALSE (lines.contains ("after"));
    EXPECT_TRUE (lines[lines.size() - 2].endsWith ("Interrupted")) << lines.joinIntoString ("|");
    // second is set to undefined, the result of a call the standing abort prevented.
    EXPECT_TRUE (second.isUndefined());
}

TEST (CoreJS, CallScriptFunctionRunsOnlyDeclaredFunctions)
{
    ScriptJobRunner r;
    auto job = r.make (ScriptJobRunner::recipe (
        "function twice(x) { return x * 2; }\n"
        "function broken() { return nothing(); }\n"
        "function noArgs() { return 7; }\n"));

    juce::var early (42);
    // Nothing is declared before the run, so even a result holding 42 is reset to void.
    job->callScriptFunction ("twice(1)", early);     // before the run: nothing is declared yet
    EXPECT_TRUE (early.isVoid());

    r.run (*job);

    struct Case { const char* code; juce::var expected; const char* logLine; };
    // The bare name "noArgs" evaluates to the function itself. Undeclared names, prelude natives
    // such as echo included, are logged and give void, while a declared function that fails gives
    // undefined and logs the error.
    const Case cases[] = {
        { "twice(21)",      42,                        nullptr },
        { " noArgs ()",     7,                         nullptr },
        { "noArgs",         juce::var(),               nullptr },   // checked whole; evaluates to the function
        { "missing(1)",     juce::var(),               "missing does not exist" },
        { "broken()",       juce::var::undefined(),    "This expression is not a function!" },
        { "echo(\"x\")",    juce::var(),               "echo does not exist" },     // prelude functions are not declared
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        const auto before = r.listener.logLines().size();
        juce::var result ("unchanged");
        job->callScriptFunction (c.code, result);

        if (juce::String (c.code) == "noArgs")
            EXPECT_TRUE (result.isMethod() || result.isObject());
        else if (c.expected.isUndefined())
            EXPECT_TRUE (result.isUndefined());
        else if (c.expected.isVoid())
            EXPECT_TRUE (result.isVoid());
        else
            EXPECT_EQ (result, c.expected);

        const auto lines = r.listener.logLines();
        if (c.logLine == nullptr)
        {
            EXPECT_EQ (lines.size(), before);
        }
        else
        {
            ASSERT_EQ (lines.size(), before + 1);
            EXPECT_TRUE (lines[before].contains (c.logLine)) << lines[before];

            if (juce::String (c.code) == "broken()")
            {
                // The error line ends with the code that was called, after " :" and a newline.
                EXPECT_TRUE (lines[before].endsWith (" :\nbroken()"));
            }
        }
    }
}

TEST (CoreJS, TargetTypeTableAsTheLevelEngineReadsIt)
{
    // The job is only constructed, never run; the table and wiring are set up by construction
    // alone.
    CoreJS job ("", "{}", "{}", "{}", 0, false, "");
    const std::map<int, juce::String> expected {
        { 0, "LU" }, { 5, "LUFS" }, { 6, "LUFS_UNGATED" }, { 39, "LU_Dialog" }, { 42, "LU_Dialog_UNGATED" },
        { 7, "LUFS_Dialog" }, { 43, "LUFS_Dialog_UNGATED" }, { 35, "PPM" }, { 36, "PPM" }, { 41, "RMS" },
        { 15, "Peak" }, { 16, "TruePeakLP" }, { 17, "TruePeakHP" }, { 18, "AutoPeak" } };

    std::map<int, juce::String> actual;
    // HashMap order is unspecified, so the entries are copied into a std::map to compare in key
    // order.
    for (juce::HashMap<int, juce::String>::Iterator i (job.level.targetTypes); i.next();)
        actual[i.getKey()] = i.getValue();
    EXPECT_EQ (actual, expected);

    // ascending numbers, compared ignoring case, last match wins
    auto lookUp = [&actual] (const juce::String& name)
    {
        int found = 0;
        for (auto& [number, text] : actual)
            if (text.equalsIgnoreCase (name))
                found = number;
        return found;
    };
    // 35 and 36 both read PPM; scanning in ascending order where the last match wins gives 36.
    EXPECT_EQ (lookUp ("ppm"), 36);
    EXPECT_EQ (lookUp ("lufs_dialog"), 7);
    EXPECT_EQ (lookUp ("nonsense"), 0);

    // Construction wires the level engine's progress callback and registers the job as the
    // natives' listener and job context.
    EXPECT_TRUE (job.level.reportProgress != nullptr);
    EXPECT_TRUE (job.natives.scriptListeners.contains (&job));
    EXPECT_EQ (job.natives.job, static_cast<JobContext*> (&job));
}

// A form's script code runs on the message thread while the script's own run
// waits: a looping call is stopped after 2 s with a log line, the next call
// still runs, and the script's run goes on afterwards with its own unlimited
// deadline, though the engine's one clock was set for the short call.
TEST (CoreJS, ALoopingFormCallIsStoppedAndTheScriptRunsOn)
{
    ScriptJobRunner r;
    auto job = r.make (ScriptJobRunner::recipe (
        "function spin() { while (true) {} }\n"
        "function quick(x) { return x + 1; }\n"
        "function main()\n{\n    echo(\"wait here\");\n"
        "    var n = 0; for (var i = 0; i < 1000; i++) n += i;\n"
        "    echo(\"after \" + n);\n}\n"));

    juce::WaitableEvent waiting, resume;
    job->nativeHook = [&] (const juce::var::NativeFunctionArgs& a, juce::var&)
    {
        if (a.arguments[2] == "echo" && a.arguments[3] == "wait here")
        {
            waiting.signal();
            // The script's thread blocks here until resume is signalled, which gives the message
            // thread a window to call script functions while the run waits.
            resume.wait (60000);
        }
        return false;
    };

    r.pool.addJob (job.get(), false);
    ASSERT_TRUE (waiting.wait (60000));
    // The calls below must come from the message thread, where the 2 s limit and the refusals
    // apply.
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread());

    // The looping call comes last, so its deadline has passed when the script's run resumes.
    juce::var spun ("unchanged"), next, again;
    job->callScriptFunction ("quick(4)", next);
    job->callScriptFunction ("spin()", spun);
    job->callScriptFunction ("quick(6)", again);
    // Ending with a spin leaves the engine's clock expired when main resumes, yet main must still
    // finish its loop.
    job->callScriptFunction ("spin()", spun);
    resume.signal();
    r.waitUntilDone (*job);

    const auto lines = r.listener.logLines();
    EXPECT_TRUE (spun.isUndefined());
    EXPECT_EQ ((int) next, 5);
    EXPECT_EQ ((int) again, 7);
    EXPECT_TRUE (lines.contains ("spin was stopped: script code run from a form may take at most 2 s"))
        << lines.joinIntoString ("\n");
    ASSERT_GE (lines.size(), 2);
    // 499500 is the sum of 0 through 999, so main's loop ran in full after the stopped calls.
    EXPECT_EQ (lines[lines.size() - 2], "after 499500") << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[lines.size() - 1], "recipe finished");
}

// On the message thread, natives that can wait are refused with a log line
// and answer false; the script's own run may use them.
TEST (CoreJS, NativesThatWaitAreRefusedInFormCode)
{
    ScriptJobRunner r;
    auto job = r.runRecipe (ScriptJobRunner::recipe (
        "function attempt(which)\n{\n"
        "    if (which == 0) return api.call(callptr, apiptr, \"sleepMs\", 10000);\n"
        "    if (which == 1) return cmd(\"/bin/sleep\", \"10\");\n"
        "    if (which == 2) return downloadFile(\"/tmp/never\", \"http://127.0.0.1:9/\", \"\");\n"
        "    if (which == 3) return openFolderDialog(\"pick\", \"/tmp\");\n"
        "    return levelFileAnalyse(\"/tmp/none.wav\", {});\n}\n"
        "function main() { slept = api.call(callptr, apiptr, \"sleepMs\", 1); }\n"));
    // In main's own run, sleepMs is allowed and returns 1.
    EXPECT_EQ (ScriptJobRunner::global (*job, "slept"), "1");

    const char* const names[] = { "sleepMs", "cmd", "downloadFile", "openFolderDialog", "levelFileAnalyse" };

    for (int which = 0; which < 5; ++which)
    {
        SCOPED_TRACE (names[which]);
        juce::var result;
        job->callScriptFunction ("attempt(" + juce::String (which) + ")", result);

        // Each refused native answers false, which attempt returns unchanged, and logs its
        // refusal, so none of the 10 s waits takes place.
        EXPECT_TRUE (result.isBool() && ! (bool) result) << result.toString();
        EXPECT_TRUE (r.listener.logLines().contains (juce::String (names[which])
                                                     + " was refused: script code run from a form may not wait"))
            << r.listener.logLines().joinIntoString ("\n");
    }
}
