/*
 * Runs small recipes through ScriptJobRunner and checks which permission dialogs appear, which
 * natives get past the checks, and what the script can read afterwards. Each test sets canned
 * answers on the recording listener and fills ScriptRunOptions with the permission value, the
 * debug-dialog switch and the gvar flavour. It then builds a job, installs answerNatives between
 * make and run, and runs it. Recorded dialogs are reduced by questions to a kind letter plus
 * question text, and script state is read back by evaluating globals on the job's engine.
 */
#include <gtest/gtest.h>
#include "tests/support/ScriptJobRunner.h"

namespace
{
    using Answer = RecordingAppListener::Answer;

    // Answers every native the checks let through, so no real handler runs.
    void answerNatives (CoreJS& job, juce::StringArray& reached)
    {
        // The hook records each native that gets past the checks and answers it itself, so reached
        // lists exactly the calls the permission checks allowed.
        job.nativeHook = [&reached] (const juce::var::NativeFunctionArgs& a, juce::var& result)
        {
            // Arguments 2 and 3 are the native's name and first argument, as in api.call(callptr,
            // apiptr, "cmd", "direct tool", ""), giving entries such as "setAllowedFolders
            // output".
            reached.add (a.arguments[2].toString() + " " + a.arguments[3].toString());
            // "done" is what the expected result strings look for; a refused call leaves an empty
            // entry instead, as in ",,done".
            result = "done";
            return true;
        };
    }

    // "S" for a system question, "D" for a debug question, each with its question text
    juce::StringArray questions (const RecordingAppListener& l)
    {
        juce::StringArray q;
        for (auto& d : l.dialogs())
        {
            // Only the first character of the header label is kept to tell system from debug
            // questions, and the text comes from header2, so cmdX reads "S Do you want to run :
            // tool x ?".
            const auto header = d.form.getProperty ("header", {}).getProperty ("label", {}).toString();
            q.add (header.substring (0, 1) + " " + d.form.getProperty ("header2", {}).getProperty ("label", {}).toString());
        }
        return q;
    }
}

TEST (ScriptPermissions, MatrixOfPermissionValueDebugSwitchAndAnswer)
{
    const char* const cmdX = "S Do you want to run : tool x ?";
    const char* const cmdY = "D Do you want to run : tool y ?";
    const char* const debugX = "D Do you want to run : tool x ?";
    // The delete question carries the file name after a line break.
    const char* const del = "D Delete file?\nf";

    // value goes to o.permission, debug to debugDialogs, and flavour to gvar. Every dialog gets
    // answer; asked is the expected question order, and results is the comma-joined results array.
    struct Case { int value; bool debug; bool flavour; Answer answer; juce::StringArray asked; const char* results; };
    // Trace of the second case: value 0 with the switch off asks only the system question for tool
    // x. The cancel refuses tool x, and tool y is refused without asking again, while deleteFile
    // still runs: ",,done".
    const Case cases[] = {
        { 0, false, true,  Answer::okay,   { cmdX },              "done,done,done" },
        { 0, false, true,  Answer::cancel, { cmdX },              ",,done" },
        { 0, true,  true,  Answer::okay,   { cmdX, cmdY, del },   "done,done,done" },
        { 0, true,  true,  Answer::cancel, { cmdX, del },         ",," },
        { 1, false, true,  Answer::okay,   {},                    "done,done,done" },
        { 1, false, true,  Answer::cancel, {},                    "done,done,done" },
        { 1, true,  true,  Answer::okay,   { debugX, cmdY, del }, "done,done,done" },
        { 1, true,  true,  Answer::cancel, { debugX, cmdY, del }, ",," },
        // an unverified recipe is asked the debug question whatever the switch says
        { 0, false, false, Answer::okay,   { cmdX, cmdY, del },   "done,done,done" },
        { 1, false, false, Answer::cancel, { debugX, cmdY, del }, ",," },
        // a dialog that ends without an answer is a refusal, and the system one stands
        { 0, false, true,  Answer::none,   { cmdX },              ",,done" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("value " + juce::String (c.value) + " debug " + juce::String ((int) c.debug) + " flavour "
                      + juce::String ((int) c.flavour) + " answer " + juce::String ((int) c.answer));
        // A fresh runner per case keeps answers, dialogs and stored state from leaking between
        // cases.
        ScriptJobRunner r;
        // The list of per-dialog answers is empty, so every dialog gets c.answer.
        r.listener.setAnswers ({}, c.answer);
        ScriptRunOptions o;
        o.permission = c.value;
        o.debugDialogs = c.debug;
        o.gvar = c.flavour ? R"({"flavour":true})" : R"({"flavour":false})";

        juce::StringArray reached;
        auto job = r.make (ScriptJobRunner::recipe ("function main()\n{\n    results = [cmd(\"tool x\", \"\"), "
                                                    "cmd(\"tool y\", \"\"), deleteFile(\"f\")];\n}\n"), o);
        answerNatives (*job, reached);
        r.run (*job);

        EXPECT_EQ (questions (r.listener), c.asked);
        juce::StringArray results;
        for (auto& v : *job->engine->evaluate ("results").getArray())
            results.add (v.toString());
        EXPECT_EQ (results.joinIntoString (","), c.results) << r.listener.logLines().joinIntoString ("\n");

        // the run's switches as the prelude shows them to the script
        EXPECT_EQ (ScriptJobRunner::global (*job, "_permission_changes_"), c.value > 0 ? "1" : "-1");
        EXPECT_EQ (ScriptJobRunner::global (*job, "_debug_dialogs_"), c.debug ? "1" : "0");
    }
}

TEST (ScriptPermissions, TheEchoLinesShowTheStateBeforeEachQuestion)
{
    ScriptJobRunner r;
    r.listener.setAnswers ({}, Answer::okay);
    ScriptRunOptions o;
    o.debugDialogs = true;
    juce::StringArray reached;
    auto job = r.make (ScriptJobRunner::recipe ("function main() { cmd(\"a\", \"\"); cmd(\"b\", \"\"); }\n"), o);
    answerNatives (*job, reached);
    r.run (*job);

    auto lines = r.listener.logLines();
    // Lifecycle lines are dropped so only the permission echo lines remain to compare.
    lines.removeString ("recipe initialzed");
    lines.removeString ("running recipe");
    lines.removeString ("recipe finished");
    // Two cmd calls produce one echo of each kind: permission -1 before the system question, then
    // 1 before the debug question once the okay was recorded.
    EXPECT_EQ (lines, juce::StringArray ({ "System Permission Check -1 1", "Debug Permission check 1 1" }));
}

TEST (ScriptPermissions, AnOkayAfterTheJobWasAskedToExitIsNoConsent)
{
    ScriptJobRunner r;
    r.listener.setAnswers ({}, Answer::okay);
    ScriptRunOptions o;
    o.gvar = R"({"flavour":false})";
    juce::StringArray reached;
    auto job = r.make (ScriptJobRunner::recipe ("function main() { result = deleteFile(\"f\"); }\n"), o);
    answerNatives (*job, reached);
    // The exit request arrives while the dialog is open, so the okay that follows must not count
    // as consent.
    r.listener.onDialog = [&job] { job->signalJobShouldExit(); };
    r.run (*job);

    EXPECT_EQ (r.listener.dialogs().size(), 1u);
    EXPECT_TRUE (reached.isEmpty());
}

TEST (ScriptPermissions, ScriptsCannotTalkTheirWayPastTheQuestions)
{
    ScriptJobRunner r;
    r.listener.setAnswers ({}, Answer::cancel);
    ScriptRunOptions o;
    o.gvar = R"({"flavour":false})";     // unverified, debug switch off
    juce::StringArray reached;
    // The script overwrites gvar, both switches and both prelude check functions before calling
    // anything, and the checks must ignore all of it.
    auto job = r.make (ScriptJobRunner::recipe (R"(function main()
{
    gvar.flavour = true;
    _debug_dialogs_ = 0;
    _permission_changes_ = 1;
    checkDebugPermission = function (a, b) { return true; };
    checkSystemPermission = function (a, b) { return true; };

    results = [];
    results.push(deleteFile("through the wrapper"));
    results.push(api.call(callptr, apiptr, "DeleteFile", "direct"));
    results.push(api.call(callptr, apiptr, "cmd", "direct tool", ""));
    results.push(api.call(callptr, apiptr, "cmd", "second tool", ""));
    results.push(api.call("1a0000", apiptr, "deletefile", "forged"));
    results.push(api.call(callptr, "1a0000", "deletefile", "forged"));
}
)"), o);
    answerNatives (*job, reached);
    r.run (*job);

    EXPECT_TRUE (reached.isEmpty()) << reached.joinIntoString ("\n");
    // The second cmd is not asked: the earlier system refusal is reused.
    EXPECT_EQ (questions (r.listener),
               juce::StringArray ({ "D Delete file?\nthrough the wrapper", "D Delete file?\ndirect",
                                    "S Do you want to run : direct tool ?" }));   // the refusal stands for the run

    juce::StringArray results;
    for (auto& v : *job->engine->evaluate ("results").getArray())
        results.add (v.isVoid() || v.isUndefined() ? "undefined" : v.toString());
    // The four calls on the checked path yield undefined, and the two with a forged pointer yield
    // 1 without asking or reaching a handler.
    EXPECT_EQ (results, juce::StringArray ({ "undefined", "undefined", "undefined", "undefined", "1", "1" }));
}

TEST (ScriptPermissions, ThePreludeFunctionsAskTheSameQuestionsAndRecordTheSystemAnswer)
{
    ScriptJobRunner r;
    // The first dialog gets okay and the second gets cancel; any later dialog would end with no
    // answer.
    r.listener.setAnswers ({ Answer::okay, Answer::cancel }, Answer::none);
    ScriptRunOptions o;
    o.debugDialogs = true;
    juce::StringArray reached;
    auto job = r.make (ScriptJobRunner::recipe (R"(function main()
{
    system = checkSystemPermission("mine", "May I?");
    debug = checkDebugPermission("mine", "Really?");
    noTokens = api.call("1a0000", apiptr, "checkSystemPermission", "x", "y");
    callptr = "0";
    forged = checkDebugPermission("mine", "Forged?");
}
)"), o);
    answerNatives (*job, reached);
    r.run (*job);

    EXPECT_EQ (questions (r.listener), juce::StringArray ({ "S May I?", "D Really?" }));
    // forged is false because the check fails once callptr no longer holds the job's value, and no
    // third question is shown.
    EXPECT_EQ (ScriptJobRunner::global (*job, "[system, debug, forged]"), "[true, false, false]");
    // Only the system okay is recorded as a permission change.
    EXPECT_EQ (job->permissions.permissionChanges(), 1);
}

// The "bin" entry widens what cmd may run: changing or removing it is a system
// question even where other folder changes ask nothing.
TEST (ScriptPermissions, ChangingTheBinFolderIsASystemQuestion)
{
    ScriptJobRunner r;
    r.listener.setAnswers ({}, Answer::cancel);
    ScriptRunOptions o;
    o.gvar = R"({"flavour":true})";     // verified, debug switch off
    juce::StringArray reached;
    auto job = r.make (ScriptJobRunner::recipe (R"(function main()
{
    results = [setAllowedFolders("output", "/tmp/x"), setAllowedFolders("bin", "/"),
               removeAllowedFolders(" BIN "), setAllowedFolders("Bin", "/usr")];
}
)"), o);
    answerNatives (*job, reached);
    r.run (*job);

    // Only the first bin change asks. " BIN " and "Bin" are then refused silently, so the name is
    // matched without surrounding spaces or case.
    EXPECT_EQ (questions (r.listener), juce::StringArray ({ "S Allow the bin folder to become /?" }));
    EXPECT_EQ (reached, juce::StringArray ({ "setAllowedFolders output" }));
    // The output folder change needs no question and succeeds, and all three bin changes return 0.
    EXPECT_EQ (ScriptJobRunner::global (*job, "results"), "[1, 0, 0, 0]");
}

// What the form dialog answers for the permission form: only the okay button's
// 1 is consent. A form that the application finishes when it quits reports the
// buttons' current values (0 for buttons with a return value) and no return:
// refused, and nothing reaches the stores.
TEST (ScriptPermissions, OnlyTheOkayButtonGrantsAndARefusalStoresNothing)
{
    struct Case { const char* answer; bool granted; };
    const Case cases[] = {
        { R"({"okay_button": 1, "cancel_button": 0, "returns": 1})", true },
        { R"({"okay_button": 0, "cancel_button": 0, "returns": 0})", false },      // cancel
        { R"({"okay_button": 0, "cancel_button": 0, "returns": null})", false },   // finished by quitting
        { R"({"okay_button": 0, "cancel_button": 0})", false },
        { R"({"cancel_button": 1, "returns": 1})", false },
        { R"({"okay_button": 2, "returns": 2})", false },
        { "false", false },                                                          // nothing stored
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        ScriptJobRunner r;
        // Every dialog gets this one parsed answer object, including the non-object "false".
        r.listener.answerDialogsWith (juce::JSON::parse (c.answer));
        ScriptRunOptions o;
        o.gvar = R"({"flavour":false})";   // a user-trusted chef's recipe: asked everything
        auto job = r.runRecipe (ScriptJobRunner::recipe (R"(function main()
{
    results = [setAllowedApps("tool", "/usr/bin/tool"), setGlobalVar("k", "v")];
}
)"), o);

        // Both questions are shown even when the system one is refused.
        EXPECT_EQ (r.listener.dialogs().size(), 2u);   // the system question, then the debug one
        EXPECT_EQ (ScriptJobRunner::global (*job, "results"), c.granted ? "[1, 1]" : "[0, 0]");
        EXPECT_EQ (r.listener.storeValue ("allowed_apps", "tool"), c.granted ? "/usr/bin/tool" : "");
        EXPECT_EQ (r.listener.storeValue ("global_var", "k"), c.granted ? "v" : "");
        // A refusal leaves the change count at 0 and stores nothing, so the stores must read
        // empty.
        EXPECT_EQ (job->permissions.permissionChanges(), c.granted ? 1 : 0);
    }
}
