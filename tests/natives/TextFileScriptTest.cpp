/*
 * Runs one script through a whole recipe job to check that each prelude wrapper reaches its native
 * and hands back what the native answers. Arguments a script leaves out arrive as undefined. The
 * script works inside a fresh temporary folder and stores every result on the global r, which the
 * test reads back from the engine and compares field by field as JSON text.
 */
#include <gtest/gtest.h>

#include "tests/support/ScriptJobRunner.h"

// The prelude's wrappers in the real engine reach these natives under their
// own names, and pass what a script leaves out as undefined.
TEST (TextFileScript, WrappersReachTheNativesWithTheirArgumentConventions)
{
    // A new Uuid in the name keeps each run's folder apart from any other run's.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("natives-script-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.getChildFile ("data").createDirectory().wasOk());
    // The data folder is named to the listener below, so the script's attempt to overwrite this
    // file must answer false.
    folder.getChildFile ("data/settings.xml").replaceWithText ("<PROPERTIES/>");

    ScriptJobRunner runner;
    runner.listener.dataFolder = folder.getChildFile ("data").getFullPathName();

    // The folder path goes in as a quoted JavaScript string. The JavaScript "\\a\\\\b" is \a\\b,
    // so makeFolder must turn backslashes and doubled separators into a nested a/b for the next
    // writeFile to succeed.
    const auto script = "var dir = " + folder.getFullPathName().quoted() + R"js(;
function main()
{
    r = {};
    r.made = makeFolder(dir + "\\a\\\\b");
    r.written = writeFile(dir + "/a/b/x.txt", "one\ntwo");
    r.copied = copyFile(dir + "/a/b/x.txt", dir + "/a/y.txt");
    r.read = readFile(dir + "/a/y.txt");
    r.found = findFile(dir, "*.txt").length;
    r.ext = getPathInfo(dir + "/a/y.txt").ext;
    r.forged = writeFile(dir + "/data/settings.xml", "<forged/>");
    r.upper = toUpperCase("abc");
    r.cut = findSubString("a=1;b=2", "b=");
    r.first = searchRegEx("k=1\nk=2\n", "k=(\\d)", "");
    r.replaced = replaceRegEx("abc", "(b)", "[$1]");
    r.matched = matchesRegEx("hello world", "wor");
    r.json = objectToString({a: 1, b: [1, 2], c: "x y"}, true);
    r.keyIndex = getObjectKeyIndex({a: 1, b: 2}, "b");
    r.formatted = epochToFormatted(0);
    r.sorted = sortArray([3, 1, 2]);
    r.parsed = stringToObject("[1,2]").length;
    r.fixed = toFixed("0.1", 10);
    r.span = getApproximateTimeDescription(864000);
}
)js";

    auto job = runner.runRecipe (ScriptJobRunner::recipe (script));
    const auto results = job->engine->evaluate ("r");
    folder.deleteRecursively();

    // An unset field reads as the text "missing", so a wrapper that never stored its result fails
    // visibly.
    auto field = [&results] (const char* name) { return juce::JSON::toString (results.getProperty (name, "missing"), true); };

    EXPECT_EQ (field ("made"), "true");
    EXPECT_EQ (field ("written"), "true");
    EXPECT_EQ (field ("copied"), "true");
    // The text was written with a bare newline and reads back with CR LF.
    EXPECT_EQ (field ("read"), "\"one\\r\\ntwo\"");
    // Two matches, a/b/x.txt and a/y.txt, so the search descends into subfolders.
    EXPECT_EQ (field ("found"), "2");
    EXPECT_EQ (field ("ext"), "\"txt\"");
    EXPECT_EQ (field ("forged"), "false");
    EXPECT_EQ (field ("upper"), "\"ABC\"");
    EXPECT_EQ (field ("cut"), "\"2\"");
    EXPECT_EQ (field ("first"), "[\"1\"]");
    EXPECT_EQ (field ("replaced"), "\"a[b]c\"");
    EXPECT_EQ (field ("matched"), "true");
    EXPECT_EQ (field ("json"), "\"{\\\"a\\\":1,\\\"b\\\":[1,2],\\\"c\\\":\\\"x y\\\"}\"");
    EXPECT_EQ (field ("keyIndex"), "1");
    EXPECT_EQ (field ("formatted"), "\"undefined\"");
    EXPECT_EQ (field ("sorted"), "[1, 2, 3]");
    EXPECT_EQ (field ("parsed"), "2");
    // 0.1 in single precision is 0.100000001490116…, which rounds to these ten digits.
    EXPECT_EQ (field ("fixed"), "\"0.1000000015\"");
    EXPECT_EQ (field ("span"), "\"240 hrs\"");
}
