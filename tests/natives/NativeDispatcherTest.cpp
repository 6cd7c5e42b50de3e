/*
 * Tests for the native call dispatcher. Most tests build a recipe script, run it as a job through
 * ScriptJobRunner, and then read the script's globals back from the job's engine and the calls
 * recorded by the listener. Some tests skip the runner and call the job's entry points directly.
 * The native table is the source of truth: scripts are generated from its rows, and expected
 * values come from its fields. The helpers in the anonymous namespace compare results by both type
 * and value, print values for failure messages, and cut the listener record down to the span in
 * which the script itself ran.
 */
#include <gtest/gtest.h>
#include "natives/NativeApiTable.h"
#include "natives/NativeDispatcher.h"
#include "tests/support/ScriptJobRunner.h"

namespace
{
    // juce::var equality alone can match values of different types, so the type must also agree;
    // otherwise a number could pass for a boolean.
    bool sameValue (const juce::var& a, const juce::var& b)
    {
        return a.hasSameTypeAs (b) && a == b;
    }

    // Undefined and void are named separately so a failure message shows which one came back;
    // every other value is printed as one-line JSON.
    juce::String shown (const juce::var& v)
    {
        return (v.isUndefined() ? juce::String ("undefined") : v.isVoid() ? juce::String ("void")
                                                               : juce::JSON::toString (v, true));
    }

    // The listener calls a run makes between "running recipe" and the end of the script.
    juce::StringArray callsWhileScriptRan (const RecordingAppListener& listener)
    {
        juce::StringArray ops;
        // Collection starts only after the "running recipe" log line and stops at
        // "scriptFinished", so the calls made while setting up and ending the job are left out.
        bool inside = false;

        for (auto& c : listener.calls())
        {
            if (c.op == "scriptFinished")
                break;
            if (inside)
                ops.add (c.op + " " + c.args.joinIntoString (","));
            // The flag is set after the add, so the marker line itself is never recorded.
            if (c.op == "writeToLog" && c.args[0] == "running recipe")
                inside = true;
        }

        return ops;
    }
}

// Every native with an argument minimum, called with one argument too few,
// answers its fixed value and reaches no listener (and asks no question).
TEST (NativeDispatcher, EveryNativeAnswersTooFewArgumentsWithItsFixedValue)
{
    // One push per native with a minimum, each giving one argument too few after the name; for
    // example, a native that needs 3 gets "arg1" and "arg2".
    juce::String script ("function main()\n{\n    results = [];\n");
    std::vector<const NativeApi::Entry*> tested;

    for (auto& e : NativeApi::table())
    {
        // A native with no minimum cannot be called with too few arguments, so it has no case
        // here.
        if (e.needs <= 0)
            continue;

        script << "    results.push(api.call(callptr, apiptr, \"" << e.name << "\"";
        for (int i = 1; i < e.needs; ++i)
            script << ", \"arg" << i << "\"";
        script << "));\n";
        tested.push_back (&e);
    }

    script << "}\n";

    ScriptJobRunner r;
    ScriptJobRunner::Options o;
    // With these options, a gated native that got past the count check would raise a dialog, which
    // the final empty check would catch; this shows the count check comes first.
    o.gvar = R"({"flavour":false})";    // every gated native would ask
    o.debugDialogs = true;
    auto job = r.runRecipe (ScriptJobRunner::recipe (script), o);

    const auto results = job->engine->evaluate ("results");
    // A non-array result means the script failed before finishing, so the log is printed to show
    // why.
    ASSERT_TRUE (results.isArray()) << r.listener.logLines().joinIntoString ("\n");
    ASSERT_EQ (results.size(), (int) tested.size());

    for (size_t i = 0; i < tested.size(); ++i)
    {
        // The expected answer comes from the same table row, so every row is tested against its
        // own declared value.
        const auto expected = NativeApi::fewerValue (tested[i]->fewer);
        EXPECT_TRUE (sameValue (results[(int) i], expected))
            << tested[i]->name << " answered " << shown (results[(int) i]) << ", expected " << shown (expected);
    }

    EXPECT_TRUE (callsWhileScriptRan (r.listener).isEmpty()) << callsWhileScriptRan (r.listener).joinIntoString ("\n");
}

TEST (NativeDispatcher, NamesMatchIgnoringCaseAndTheBridgeRefusesWhatIsNotItsOwn)
{
    ScriptJobRunner r;
    auto job = r.runRecipe (ScriptJobRunner::recipe (R"(function main()
{
    results = [];
    results.push(api.call(callptr, apiptr, "ECHO", "upper"));
    results.push(api.call(callptr, apiptr, "Echo", "mixed"));
    results.push(api.call(callptr, apiptr, "echoo", "misspelt"));
    results.push(api.call(callptr, apiptr));
    results.push(api.call(callptr));
    results.push(api.call(undefined, apiptr, "echo", "undefined token"));
    results.push(api.call("0x0", apiptr, "echo", "zero token"));
    results.push(api.call(apiptr, callptr, "echo", "swapped tokens"));
    results.push(api.call(callptr + "0", apiptr, "echo", "longer token"));
    callptr = "1"; apiptr = "1";
    results.push(echo("reassigned tokens"));
}
)"));

    const auto results = job->engine->evaluate ("results");
    ASSERT_EQ (results.size(), 10) << r.listener.logLines().joinIntoString ("\n");

    // Calls with refused tokens still answer true but never reach the log, as the checks below
    // show. A misspelt or missing name answers undefined, and so does the echo wrapper once the
    // token globals are reassigned.
    const juce::var expected[] = { true, true, juce::var::undefined(), juce::var::undefined(), true, true, true, true,
                                   true, juce::var::undefined() };
    // An undefined answer may come back as void; either one is accepted.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (sameValue (results[i], expected[i]) || (expected[i].isUndefined() && results[i].isVoid()))
            << i << ": " << shown (results[i]);

    const auto lines = r.listener.logLines();
    EXPECT_TRUE (lines.contains ("upper"));
    EXPECT_TRUE (lines.contains ("mixed"));
    for (auto* refused : { "misspelt", "undefined token", "zero token", "swapped tokens", "longer token", "reassigned tokens" })
        EXPECT_FALSE (lines.contains (refused)) << refused;
}

TEST (NativeDispatcher, TheDispatchersOwnNatives)
{
    ScriptJobRunner r;
    // The times are in seconds and bracket the run, so the epoch the script reads must fall
    // between them.
    const auto before = juce::Time::currentTimeMillis() / 1000;
    auto job = r.runRecipe (ScriptJobRunner::recipe (R"(function main()
{
    progress = api.call(callptr, apiptr, "setProgress", 0.1);
    sleptNegative = api.call(callptr, apiptr, "sleepMs", -5);
    sleptNothing = api.call(callptr, apiptr, "sleepMs");
    slept = api.call(callptr, apiptr, "sleepMs", 30);
    epoch = getCurrentEpoch();
    iso = epochToISO8601();
    isoOf = epochToISO8601(86400);
    canceled = isCanceled();
}
)"));
    const auto after = juce::Time::currentTimeMillis() / 1000;

    auto global = [&job] (const char* name) { return job->engine->evaluate (name); };
    EXPECT_TRUE (sameValue (global ("progress"), true));
    // sleepMs returns the value it was given: a negative value comes back unchanged, and a missing
    // argument comes back as 0.
    EXPECT_TRUE (sameValue (global ("sleptNegative"), -5));
    EXPECT_TRUE (sameValue (global ("sleptNothing"), 0));
    EXPECT_TRUE (sameValue (global ("slept"), 30));
    EXPECT_TRUE (global ("epoch").isInt64());
    EXPECT_GE ((juce::int64) global ("epoch"), before);
    EXPECT_LE ((juce::int64) global ("epoch"), after);
    // With no argument the formatter uses epoch 0. An argument of 86400 seconds is one day, which
    // is 86 400 000 ms for juce::Time.
    EXPECT_EQ (global ("iso").toString(), juce::Time (0).toISO8601 (true));
    EXPECT_EQ (global ("isoOf").toString(), juce::Time (86400 * 1000LL).toISO8601 (true));
    EXPECT_TRUE (sameValue (global ("canceled"), false));

    // the progress travels as a float
    std::vector<double> progress;
    for (auto& c : r.listener.calls())
        if (c.op == "setProgress")
            progress.push_back ((double) c.value);
    ASSERT_EQ (progress.size(), 3u);   // the assembly's reset, the script's value, the end of the run
    // The value is carried as a float, so 0.1 arrives as 0.100000001490116; it equals (double)
    // 0.1f, not the double 0.1.
    EXPECT_EQ (progress[1], (double) 0.1f);
    EXPECT_NEAR (progress[1], 0.100000001490116, 1e-15);
}

TEST (NativeDispatcher, IsCanceledTurnsTrueOnceTheJobIsAskedToExit)
{
    ScriptJobRunner r;
    // The job is made and run in two steps so the log hook, which needs the job pointer, can be
    // installed before the script starts.
    auto job = r.make (ScriptJobRunner::recipe (R"(function main()
{
    first = isCanceled();
    echo("now");
    second = isCanceled();
    third = isCanceled();
}
)"));
    // Only the "now" line asks the job to exit, so the first isCanceled reads false and the two
    // after it read true.
    r.listener.onLog = [&job] (const juce::String& t) { if (t == "now") job->signalJobShouldExit(); };
    r.run (*job);

    EXPECT_EQ (ScriptJobRunner::global (*job, "[first, second, third]"), "[false, true, true]");
}

TEST (NativeDispatcher, EntryAndDispatchWithoutAJobOrAName)
{
    juce::var args[] = { "1a", "1a" };
    juce::var result ("untouched");
    // With no job, the entry point overwrites the result with void.
    nativeCallEntry (result, nullptr, { {}, args, 2 });
    EXPECT_TRUE (result.isVoid());

    CoreJS job ("", "{}", "{}", "{}", 0, false, "");
    EXPECT_TRUE (dispatchNativeCall (job, { {}, args, 2 }).isVoid());

    // the helper dispatch takes only the names from "echo" to "cmdExitCode"
    juce::var levelArgs[] = { "1a", "1a", "levelFileAnalyse", "a", "b" };
    juce::var cmdArgs[] = { "1a", "1a", "cmd" };
    juce::var echoArgs[] = { "1a", "1a", "echo", "x" };
    juce::var r1 ("untouched"), r2 ("untouched"), r3;
    // Names outside the helper range return false and leave the result as it was; echo returns
    // true and sets the result.
    EXPECT_FALSE (dispatchHelperCall (job.natives, { {}, levelArgs, 5 }, r1));
    EXPECT_FALSE (dispatchHelperCall (job.natives, { {}, cmdArgs, 3 }, r2));
    EXPECT_TRUE (dispatchHelperCall (job.natives, { {}, echoArgs, 4 }, r3));
    EXPECT_EQ (r1, "untouched");
    EXPECT_EQ (r2, "untouched");
    EXPECT_TRUE (sameValue (r3, true));
}

TEST (NativeDispatcher, EachJobHasItsOwnBridgeTokens)
{
    CoreJS a ("", "{}", "{}", "{}", 0, false, "");
    CoreJS b ("", "{}", "{}", "{}", 0, false, "");

    for (auto* job : { &a, &b })
    {
        for (auto& token : { job->getCallToken(), job->getApiToken() })
        {
            EXPECT_EQ (token.length(), 16);
            EXPECT_TRUE (juce::String ("123456789").containsChar (token[0])) << token;
            EXPECT_TRUE (juce::String ("abcdef").containsChar (token[1])) << token;
            EXPECT_TRUE (juce::var (token)) << token;   // the wrappers' truth test
        }
    }

    EXPECT_NE (a.getCallToken(), b.getCallToken());
    EXPECT_NE (a.getApiToken(), b.getApiToken());
    EXPECT_NE (a.getCallToken(), a.getApiToken());

    // b's tokens do not open a's bridge
    juce::var args[] = { b.getCallToken(), b.getApiToken(), "toUpperCase", "x" };
    // b's tokens are refused by a's bridge, and the refusal still answers true without running the
    // native, while a's own tokens run it and give "X".
    EXPECT_TRUE (sameValue (a.bridgeCall ({ {}, args, 4 }), true));
    juce::var own[] = { a.getCallToken(), a.getApiToken(), "toUpperCase", "x" };
    EXPECT_TRUE (sameValue (a.bridgeCall ({ {}, own, 4 }), "X"));
}

// The hash of lower-cased names finds exactly what a case-insensitive
// comparison with every name finds: each name in any case, nothing else.
TEST (NativeDispatcher, FindMatchesEveryNameIgnoringCaseAndNothingElse)
{
    for (auto& e : NativeApi::table())
    {
        const juce::String name (e.name);

        // Four spellings of each name, from all upper case to only the first letter raised, must
        // all find the same table row.
        for (auto& variant : { name, name.toUpperCase(), name.toLowerCase(),
                               name.substring (0, 1).toUpperCase() + name.substring (1) })
            EXPECT_EQ (NativeApi::find (variant), &e) << variant;

        // Near misses must find nothing: an extra character, a dropped last character, a leading
        // space, a trailing accented letter, or a first letter replaced by an accented one.
        for (auto& other : { name + "x", name.dropLastCharacters (1), " " + name, name + juce::String::fromUTF8 ("\xc3\xa9"),
                             name.replaceCharacter (name[0], (juce::juce_wchar) 0xe9) })
            EXPECT_EQ (NativeApi::find (other), nullptr) << other;
    }

    EXPECT_EQ (NativeApi::find ({}), nullptr);
    EXPECT_EQ (NativeApi::find ("checkDebugPermission"), nullptr);
}

// Whether a native asks before it runs is known from the table; it must be
// exactly the natives that have a permission question.
TEST (NativeDispatcher, TheGatedNativesAreThoseWithAQuestion)
{
    const ScriptPermissions permissions (0, true, false, "title");
    juce::var args[] = { "1a", "1a", "name", "a", "b" };

    for (auto& e : NativeApi::table())
    {
        // The request is built from five arguments: two tokens, a placeholder name and two values.
        // For every row, the gated flag must be true exactly when this request kind is not none.
        const auto request = permissions.requestFor (e.name, { {}, args, 5 });
        EXPECT_EQ (e.gated, request.kind != ScriptPermissions::Kind::none) << e.name;
    }
}

// What a name at the start, the middle and the end of the table answers, in
// any case, and which questions it asks; names with other than ASCII reach nothing.
TEST (NativeDispatcher, ResultsAndQuestionsForNamesAcrossTheTable)
{
    struct Case { const char* call; const char* result; const char* question; };
    const Case cases[] = {
        { R"("levelFileAnalyse", "a")",                      "false",     nullptr },
        { R"("LEVELFILEPROCESS", "a", "b")",                 "false",     nullptr },
        { R"("ECHO", "logged")",                             "true",      nullptr },
        { R"("epochToIso8601", 0)",                          nullptr,     nullptr },
        { R"("getObjectSize", {a: 1, b: 2})",                "2",         nullptr },
        { R"("getobjectkeyindex", {a: 1, b: 2}, "b")",       "1",         nullptr },
        { R"("makefolder", "/x/y")",                         "undefined", "D Create folder?\n/x/y" },
        { R"("SetGlobalVar", "k", "v")",                     "0",         "D Update Global Variable?\nSet 'k' to v" },
        { R"("trimString", "  t ")",                         "t",         nullptr },
        { R"("GETSTRINGTOKENS", "a b", " ", "")",           "[\"a\", \"b\"]", nullptr },
        { R"("iscanceled")",                                 "false",     nullptr },
        { R"("Cmd", "tool", "")",                            "undefined", "S Do you want to run : tool ?" },
        { R"("cmd", "again", "")",                           "undefined", nullptr },
        { "\"\xc3\xa9\x63ho\", \"accented\"",                "undefined", nullptr },
        { "\"echo\xc3\xb6\", \"accented\"",                  "undefined", nullptr },
        { "\"\xc4\xb0SCANCELED\"",                           "undefined", nullptr },
    };

    juce::String script ("function main()\n{\n    results = [];\n");
    for (auto& c : cases)
        script << "    results.push(api.call(callptr, apiptr, " << juce::String::fromUTF8 (c.call) << "));\n";
    script << "}\n";

    ScriptJobRunner r;
    // Every dialog is answered with cancel, which explains the undefined and 0 results of the
    // gated calls.
    r.listener.setAnswers ({}, RecordingAppListener::Answer::cancel);
    ScriptJobRunner::Options o;
    o.gvar = R"({"flavour":false})";
    auto job = r.runRecipe (ScriptJobRunner::recipe (script), o);

    const auto results = job->engine->evaluate ("results");
    ASSERT_EQ (results.size(), (int) std::size (cases)) << r.listener.logLines().joinIntoString ("\n");

    juce::StringArray expectedQuestions, asked;
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& v = results[i];
        // Strings are shown raw and other values as one-line JSON, so the token list appears as
        // ["a", "b"].
        const auto shown = v.isVoid() || v.isUndefined() ? juce::String ("undefined")
                         : v.isString() ? v.toString() : juce::JSON::toString (v, true);
        if (cases[i].result != nullptr)
        {
            EXPECT_EQ (shown, cases[i].result) << cases[i].call;
        }
        if (cases[i].question != nullptr)
            expectedQuestions.add (cases[i].question);
    }
    EXPECT_EQ (results[3].toString(), juce::Time (0).toISO8601 (true));

    for (auto& d : r.listener.dialogs())
        asked.add (d.form.getProperty ("header", {}).getProperty ("label", {}).toString().substring (0, 1) + " "
                   + d.form.getProperty ("header2", {}).getProperty ("label", {}).toString());
    // Both the order and the count must match, so the second cmd call must raise no dialog of its
    // own.
    EXPECT_EQ (asked, expectedQuestions);

    const auto lines = r.listener.logLines();
    EXPECT_TRUE (lines.contains ("logged"));
    // None of the three names with non-ASCII letters reaches echo, so "accented" is never logged.
    EXPECT_FALSE (lines.contains ("accented"));
}
