#include <gtest/gtest.h>
#include "tests/support/ScriptJobRunner.h"
#include "tests/support/TestTime.h"

// Scripts that would overflow the stack inside JUCE's interpreter end with an
// error line instead; the same built-ins keep their results for ordinary values.

namespace
{
    // 2^20 opening parentheses, built in twenty doublings.
    const char* const millionParentheses = "var s = \"(\"; for (var i = 0; i < 20; i++) s = s + s;\n";
}

TEST (ScriptGuards, HostileScriptsEndWithAnErrorLine)
{
    struct Case { const char* name; juce::String script; const char* error; };
    const Case cases[] = {
        { "a million nested parentheses", "var x = " + juce::String::repeatedString ("(", 1000000) + "1"
                                              + juce::String::repeatedString (")", 1000000) + ";\n",
          "script not run: it nests deeper than 1000 levels" },
        { "a million prefix operators", "var x = " + juce::String::repeatedString ("!", 1000000) + "1;\n",
          "script not run: it nests deeper than 1000 levels" },
        { "JSON.stringify of a cyclic object", "function main() { var a = {}; a.self = a; JSON.stringify(a); }\n",
          "JSON.stringify: the value contains itself or nests too deep" },
        { "JSON.stringify of a cyclic array", "function main() { var a = []; a.push(a); JSON.stringify([a]); }\n",
          "JSON.stringify: the value contains itself or nests too deep" },
        { "clone of a cyclic object", "function main() { var a = {}; a.self = a; a.clone(); }\n",
          "clone: the value contains itself or nests too deep" },
        { "indexOf between self-containing arrays",
          "function main() { var a = []; a.push(a); var b = []; b.push(b); a.indexOf(b); }\n",
          "indexOf: the value contains itself or nests too deep" },
        { "trace with a cyclic global", "var a = {}; a.self = a; trace();\n",
          "trace: the value contains itself or nests too deep" },
        { "eval of a million parentheses", juce::String ("function main() { ") + millionParentheses + " eval(s); }\n",
          "eval: the code nests deeper than 1000 levels" },
        { "exec of a million parentheses", juce::String ("function main() { ") + millionParentheses + " exec(s); }\n",
          "exec: the code nests deeper than 1000 levels" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptJobRunner r;
        ScriptJobRunner::Options o;
        o.entry = c.script.contains ("function main") ? "main" : "";
        r.runRecipe (ScriptJobRunner::recipe (c.script), o);

        const auto lines = r.listener.logLines();
        ASSERT_GE (lines.size(), 2);
        EXPECT_TRUE (lines[lines.size() - 2].contains (c.error)) << lines.joinIntoString ("\n");
        EXPECT_EQ (lines[lines.size() - 1], "recipe finished");
    }
}

TEST (ScriptGuards, GuardedBuiltInsKeepTheirResultsForOrdinaryValues)
{
    ScriptJobRunner r;
    auto job = r.runRecipe (ScriptJobRunner::recipe (
        "var shared = [1, 2];\n"
        "var value = { \"list\": [shared, shared, \"x\"], \"n\": 1.5 };\n"
        "var text = JSON.stringify(value);\n"
        "var copy = value.clone(); copy.n = 2;\n"
        "var found = [[1], [2], shared].indexOf([1, 2]);\n"
        "var has = [[1], shared].contains([1, 2]);\n"
        "var evaluated = eval(\"((1 + 2) * 3)\");\n"
        "var deep = " + juce::String::repeatedString ("(", 300) + "7" + juce::String::repeatedString (")", 300) + ";\n"),
        ScriptJobRunner::Options { "" });

    const auto lines = r.listener.logLines();
    EXPECT_EQ (lines, juce::StringArray ({ "recipe initialzed", "running recipe", "recipe finished" }));

    juce::var expected (new juce::DynamicObject());
    juce::Array<juce::var> shared { 1, 2 };
    expected.getDynamicObject()->setProperty ("list", juce::Array<juce::var> { shared, shared, "x" });
    expected.getDynamicObject()->setProperty ("n", 1.5);
    EXPECT_EQ (job->engine->evaluate ("text").toString(), juce::JSON::toString (expected));

    EXPECT_EQ (ScriptJobRunner::global (*job, "value.n"), "1.5");
    EXPECT_EQ (ScriptJobRunner::global (*job, "found"), "2");
    EXPECT_EQ (ScriptJobRunner::global (*job, "has"), "true");
    EXPECT_EQ (ScriptJobRunner::global (*job, "evaluated"), "9");
    EXPECT_EQ (ScriptJobRunner::global (*job, "deep"), "7");
}

// Form events run script functions on the message thread, whose stack is the
// smaller one: the deepest function body that is accepted (a chain of
// additions, one interpreter level per term) runs when called from here, and
// a call text that nests too deep is refused.
TEST (ScriptGuards, CallsFromTheMessageThreadAreBounded)
{
    ScriptJobRunner r;
    const int terms = CoreJS::maxScriptNesting - 10;
    auto job = r.runRecipe (ScriptJobRunner::recipe ("function inner(x) { return x" + juce::String::repeatedString (" + x", terms)
                                                     + "; }\n"), ScriptJobRunner::Options { "" });
    ASSERT_EQ (r.listener.logLines().size(), 3) << r.listener.logLines().joinIntoString ("\n");

    juce::var result;
    job->callScriptFunction ("inner(5)", result);
    EXPECT_EQ ((int) result, 5 * (terms + 1));

    job->callScriptFunction ("inner(" + juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000) + ")", result);
    EXPECT_TRUE (result.isUndefined());
    EXPECT_TRUE (r.listener.logLines().joinIntoString ("\n").contains ("call not run: it nests deeper than 1000 levels"));
}

namespace
{
    const char* const buildDeepArray = "var deep = []; for (var i = 0; i < 1000000; i++) deep = [deep];\n";
}

// A value nested a million levels deep is freed without recursion: at the
// engine's teardown on the message thread (8 MB of stack), when the script
// drops it mid-run on its own thread, and when a form's script code drops it
// on the message thread.
TEST (ScriptGuards, DeepValuesAreFreedAtAnyDepth)
{
    {
        ScriptJobRunner r;
        auto job = r.runRecipe (ScriptJobRunner::recipe (buildDeepArray), ScriptJobRunner::Options { "" });
        EXPECT_EQ (r.listener.logLines().size(), 3) << r.listener.logLines().joinIntoString ("\n");
        ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        job.reset();
    }

    ScriptJobRunner r;
    auto job = r.runRecipe (ScriptJobRunner::recipe (juce::String (buildDeepArray)
                                                     + "deep = null;\n"
                                                     + buildDeepArray
                                                     + "var kept = deep;\n"
                                                     + "function drop() { var mine = kept; kept = null; deep = null; mine = 1; return mine; }\n"),
                            ScriptJobRunner::Options { "" });
    EXPECT_EQ (r.listener.logLines().size(), 3) << r.listener.logLines().joinIntoString ("\n");

    juce::var dropped;
    job->callScriptFunction ("drop()", dropped);
    EXPECT_EQ ((int) dropped, 1);
    EXPECT_EQ (ScriptJobRunner::global (*job, "kept"), "null");
}

// == and === compare arrays element by element; a walk deeper than 10,000
// levels, which two arrays that contain themselves never leave, is unequal.
TEST (ScriptGuards, ArraysCompareElementByElementWithinADepth)
{
    auto nested = [] (const char* name, int depth, const char* leaf)
    {
        return juce::String ("var ") + name + " = " + leaf + "; for (var i = 0; i < " + juce::String (depth)
               + "; i++) " + name + " = [" + name + "];\n";
    };

    ScriptJobRunner r;
    auto job = r.runRecipe (ScriptJobRunner::recipe (
        "var a = []; a.push(a); var b = []; b.push(b);\n"
        "var loopPair = [a == b, a === b, a == a, a === a];\n"
        "var twoLoops = [1, a]; var otherLoops = [1, b];\n"
        "var wideLoops = twoLoops == otherLoops;\n"
        "var flat = [[1, [2, \"x\"]] == [1, [2, \"x\"]], [1, [2, 3]] === [1, [2, 4]], [1, 2] == [1, 2, 3], [[]] == [[]]];\n"
        + nested ("p", 9000, "7") + nested ("q", 9000, "7") + nested ("s", 9000, "8")
        + "var within = [p == q, p === q, p == s];\n"
        + nested ("u", 20000, "7") + nested ("v", 20000, "7")
        + "var beyond = [u == v, u == u];\n"),
        ScriptJobRunner::Options { "" });

    EXPECT_EQ (r.listener.logLines().size(), 3) << r.listener.logLines().joinIntoString ("\n");
    EXPECT_EQ (ScriptJobRunner::global (*job, "loopPair"), "[false, false, true, true]");
    EXPECT_EQ (ScriptJobRunner::global (*job, "wideLoops"), "false");
    EXPECT_EQ (ScriptJobRunner::global (*job, "flat"), "[true, false, false, true]");
    EXPECT_EQ (ScriptJobRunner::global (*job, "within"), "[true, true, false]");
    EXPECT_EQ (ScriptJobRunner::global (*job, "beyond"), "[false, true]");
}

// Arrays whose halves are shared (x = [x, x] forty times over) take a
// trillion pairs of elements to compare. The natives and the Array searches
// compare as == does, all the comparisons of one call within the budget of
// one ==: they answer at once on the script's own thread too.
TEST (ScriptGuards, SearchesOfSharedArraysStayWithinOneBudget)
{
    ScriptJobRunner r;
    auto job = r.runRecipe (ScriptJobRunner::recipe (
        "function mk(n, leaf) { var x = [leaf]; for (var i = 0; i < n; i++) x = [x, x]; return x; }\n"
        "var natives, alone, searched, left, counted;\n"
        "function main()\n{\n"
        "    natives = [lastindexofArray([mk(40, 1)], mk(40, 1)), setObjectValue({ \"k\": mk(40, 1) }, \"k\", mk(40, 1))];\n"
        // An equal copy of sought takes about 6,300,000 pairs to compare, one
        // whose last half differs at its leaf about 3,100,000: behind two of
        // those the copy is past the budget and compares unequal.
        "    var sought = mk(21, 1); var nearly = [mk(20, 1), mk(20, 2)];\n"
        "    alone = [[mk(21, 1)].indexOf(sought), [mk(21, 1)].contains(sought), lastindexofArray([mk(21, 1)], sought)];\n"
        "    var behind = [nearly, nearly, mk(21, 1)];\n"
        "    searched = [behind.indexOf(sought), behind.contains(sought), lastindexofArray([mk(21, 1), nearly, nearly], sought)];\n"
        "    var before = [mk(21, 1), nearly, nearly];\n"   // remove walks from the end
        "    before.remove(sought);\n"
        "    left = before.length;\n"
        "    counted = [[1, 2, 3].indexOf(3, -1), [1, 2, 3].indexOf(1, -1), [1, 2, 3].indexOf(2, -9), [1, 2].indexOf(2, 5)];\n"
        "}\n"));

    EXPECT_EQ (r.listener.logLines().size(), 3) << r.listener.logLines().joinIntoString ("\n");
    EXPECT_EQ (ScriptJobRunner::global (*job, "natives"), "[-1, true]");
    EXPECT_EQ (ScriptJobRunner::global (*job, "alone"), "[0, true, 0]");
    EXPECT_EQ (ScriptJobRunner::global (*job, "searched"), "[-1, false, -1]");
    EXPECT_EQ (ScriptJobRunner::global (*job, "left"), "3");

    // A start below 0 counts from the end, as in JavaScript.
    EXPECT_EQ (ScriptJobRunner::global (*job, "counted"), "[2, -1, 1, -1]");
}

// After a cancel, a native whose work the cancel cut short ends the script
// with "cancelled" rather than hand it a result that is not one; linear text
// natives still finish.
TEST (ScriptGuards, ACancelEndsTheScriptAtANativeThatWasCutShort)
{
    const auto folder = juce::File::createTempFile ("cancel-search");
    folder.getChildFile ("inner").createDirectory();
    folder.getChildFile ("inner/a.txt").replaceWithText ("a");
    const auto path = folder.getFullPathName();

    const juce::String runaway ("\"" + juce::String::repeatedString ("a", 40) + "\"");
    const juce::String calls[] = {
        "searchRegEx(" + runaway + ", \"(a|aa)*c\", \"\", -1)",
        "replaceRegEx(" + runaway + ", \"(a|aa)*c\", \"x\", \"\")",
        "matchesRegEx(" + runaway + ", \"(a*)*b\", \"\")",
        "findFile(\"" + path + "\", \"*\")",
        "lastindexofArray([mk(40)], mk(40))",
        "setObjectValue({ \"k\": mk(40) }, \"k\", mk(40))",
        "[mk(21)].indexOf(mk(21))",
    };

    for (auto& call : calls)
    {
        SCOPED_TRACE (call);
        ScriptJobRunner r;
        auto job = r.make (ScriptJobRunner::recipe ("function mk(n) { var x = [1]; for (var i = 0; i < n; i++) x = [x, x]; return x; }\n"
                                                    "function main()\n{\n    echo(\"cancel now\");\n"
                                                    "    upper = toUpperCase(\"abc\");\n"
                                                    "    var value = " + call + ";\n"
                                                    "    reached = true;\n}\n"));
        job->nativeHook = [&job] (const juce::var::NativeFunctionArgs& a, juce::var&)
        {
            if (a.arguments[2] == "echo" && a.arguments[3] == "cancel now")
                job->signalJobShouldExit();
            return false;
        };
        r.run (*job);

        const auto lines = r.listener.logLines();
        ASSERT_GE (lines.size(), 2);
        EXPECT_EQ (lines[lines.size() - 2], "cancelled") << lines.joinIntoString ("\n");
        EXPECT_EQ (ScriptJobRunner::global (*job, "upper"), "\"ABC\"");
        EXPECT_TRUE (job->engine->evaluate ("reached").isVoid() || job->engine->evaluate ("reached").isUndefined());
    }

    folder.deleteRecursively();
}

// Script code of a form runs on the message thread and ends within its time
// limit whatever it calls: natives that loop give up at the deadline, natives
// that work through whole files or huge inputs are refused, and comparing
// arrays that share their elements has a budget of its own.
TEST (ScriptGuards, FormCodeEndsInTimeWhateverItCalls)
{
    // Form code runs while the script's own run waits (here in echo): a job
    // that has finished would have its natives give up at once.
    ScriptJobRunner r;
    auto job = r.make (ScriptJobRunner::recipe (
        "function mk(n) { var x = []; for (var i = 0; i < n; i++) x = [x, x]; return x; }\n"
        "function big() { var t = \"a\"; while (t.length < 2000000) t = t + t; return t; }\n"
        "function backtrack() { return api.call(callptr, apiptr, \"getFirstMatchRegEx\", \"^(a|aa)+$\", \""
            + juce::String::repeatedString ("a", 60) + "!\"); }\n"
        "function search() { return findFile(\"/\", \"*\"); }\n"
        "function copy() { return copyFile(\"/etc/hostname\", \"/tmp/never-copied\"); }\n"
        "function unzip() { return unzipFile(\"/nowhere.zip\", \"/tmp\"); }\n"
        "function replace() { var t = big(); return replaceInString(t.substring(0, 1000), \"a\", t.substring(0, 100000)); }\n"
        "function shared() { return [mk(40) == mk(40), mk(8) == mk(8)]; }\n"
        "function lastFound() { return lastindexofArray([mk(40)], mk(40)); }\n"
        "function valueSet() { return setObjectValue({ \"k\": mk(40) }, \"k\", mk(40)); }\n"
        "function written() { return JSON.stringify(mk(40)); }\n"
        "function spin() { while (1) {} }\n"
        "function main()\n{\n    echo(\"wait here\");\n    echo(\"run goes on\");\n}\n"));

    juce::WaitableEvent waiting, resume;
    job->nativeHook = [&] (const juce::var::NativeFunctionArgs& a, juce::var&)
    {
        if (a.arguments[2] == "echo" && a.arguments[3] == "wait here")
        {
            waiting.signal();
            resume.wait (120000);
        }
        return false;
    };

    r.pool.addJob (job.get(), false);
    ASSERT_TRUE (waiting.wait (60000));
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread());

    struct Case { const char* call; const char* logLine; const char* result; bool stopped; bool budgeted = false; };
    const Case cases[] = {
        { "backtrack()", "backtrack was stopped: script code run from a form may take at most 2 s", "undefined", true },
        { "search()",    "search was stopped: script code run from a form may take at most 2 s", "undefined", true },
        { "spin()",      "spin was stopped: script code run from a form may take at most 2 s", "undefined", true },
        { "copy()",      "copyfile was refused: script code run from a form may not work through whole files", "false", false },
        { "unzip()",     "unzipfile was refused: script code run from a form may not work through whole files", "false", false },
        { "replace()",   "replaceInString was refused: script code run from a form may hand a native at most 1000000 characters or elements",
                         "false", false },
        // The budget gives up within a few hundred milliseconds, even on a loaded
        // machine; only a build slowed tenfold (the tests' time scale above 1) may
        // reach the limit first.
        { "shared()",    nullptr, "[false, true]", false, true },
        { "lastFound()", nullptr, "-1", false, true },
        { "valueSet()",  nullptr, "true", false, true },
        { "written()",   "JSON.stringify: the value contains itself or nests too deep :\nwritten()", "undefined", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.call);
        r.listener.clear();
        juce::var result;
        job->callScriptFunction (c.call, result);
        EXPECT_FALSE (job->isAborted()) << "the script's own run goes on";

        if (c.budgeted && TestTime::scale() > 1.0 && job->wasLastCallStopped())
        {
            EXPECT_TRUE (result.isUndefined() || result.isVoid());
            continue;
        }
        EXPECT_EQ (job->wasLastCallStopped(), c.stopped);
        EXPECT_EQ (juce::JSON::toString (result, true), c.result);
        if (c.logLine != nullptr)
        {
            EXPECT_TRUE (r.listener.logLines().contains (c.logLine)) << r.listener.logLines().joinIntoString ("\n");
        }
    }

    resume.signal();
    r.waitUntilDone (*job);
    EXPECT_TRUE (r.listener.logLines().contains ("run goes on")) << r.listener.logLines().joinIntoString ("\n");
    EXPECT_FALSE (juce::File ("/tmp/never-copied").exists());
}
