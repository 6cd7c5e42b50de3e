/*
 * Tests the dialog and file-chooser natives by calling them through callNative with a
 * RecordingAppListener registered in Helpers, then comparing what the listener recorded with what
 * the native returned. The fixture registers the listener when it is built, so tests that drop it
 * must add it back; each case clears it first because one listener serves every case of a test.
 * The dialog cases check how the argument shapes choose the title form or the form form, and that
 * the stored answer comes back. The chooser cases check that argument texts reach the listener and
 * that chosen paths return as text or as an array. getFormDialog is checked with no listener, and
 * the last test runs a script so the prelude's wrappers reach the listener.
 */
#include <gtest/gtest.h>

#include "natives/DialogNatives.h"
#include "natives/NativeApiTable.h"
#include "tests/support/JucePrinters.h"
#include "tests/support/NativeCaller.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/support/ScriptJobRunner.h"

namespace
{
    using Answer = RecordingAppListener::Answer;

    // One fixture per test: every TEST_F gets a fresh listener and Helpers, but the cases inside a
    // test share them.
    struct DialogNativeCalls : public ::testing::Test
    {
        // Registering here, not in each test, means a call reaches the recording listener unless a
        // test clears appListeners, as the false-answer test does.
        DialogNativeCalls()     { helpers.appListeners.add (&app); }

        // Always passes this fixture's helpers, so whatever the native asks of the application
        // lands in app.
        juce::var call (const char* name, juce::Array<juce::var> userArgs = {})
        {
            return callNative (helpers, name, userArgs);
        }

        RecordingAppListener app;
        // Declared after app, so it is destroyed first and its pointer to app never outlives the
        // listener.
        Helpers helpers;
    };

    // The true argument asks for one-line output, which is the layout the expected texts such as
    // {"b": 7, "returns": 7} are written in.
    juce::String json (const juce::var& v)      { return juce::JSON::toString (v, true); }

    // An explicit undefined argument, as the prelude's wrappers pass for omitted parameters, as
    // opposed to an argument that is absent.
    const juce::var undef = juce::var::undefined();
}

TEST_F (DialogNativeCalls, DialogTellsItsTwoCallFormsApartByArgumentsTwoAndThree)
{
    // Compared by object identity at the check below, so a pass shows the native hands on this
    // very object, not a rebuilt one.
    const auto form = juce::JSON::parse (R"({"b":{"type":"button","returns":7}})");

    // shown is the recorded title|message|icon|callback. For example, { form, 5, "w" } takes the
    // form form, and argument 2 becomes the callback text "5". With { "T", "M", 3, form } the
    // third argument is not a string, so "M" becomes the callback and no form is attached.
    struct Case { juce::Array<juce::var> args; const char* shown; bool withForm; };
    const Case cases[] = {
        // title form: arguments 2 and 3 are both strings
        { { "T", "M", "w", form, "cb" },           "T|M|w|cb", true },
        { { "T", "M", "w", form },                 "T|M|w|",   true },
        { { "T", "M", "w", form, undef },          "T|M|w|",   true },
        { { "T", "M", "w" },                       "T|M|w|",   false },
        { { "T", "", "" },                         "T|||",     false },
        // form form: anything else, so only argument 3 being a string is not enough
        { { form },                                "|||",      true },
        { { form, "cb" },                          "|||cb",    true },
        { { form, undef, undef, undef },           "|||",      true },
        { { form, "cb", 5 },                       "|||cb",    true },
        { { form, 5, "w" },                        "|||5",     true },
        { { "T", "M", 3, form },                   "|||M",     false },
    };

    for (auto& c : cases)
    {
        app.clear();
        // The same stored answer serves every case, so the result check only shows that the answer
        // is returned, whatever form was used.
        app.answerDialogsWith (juce::JSON::parse (R"({"b":7,"returns":7})"));
        const auto result = call ("dialog", c.args);

        const auto dialogs = app.dialogs();
        // ASSERT rather than EXPECT, so dialogs[0] is never read when nothing was recorded.
        ASSERT_EQ (dialogs.size(), 1u) << c.shown;
        EXPECT_EQ (dialogs[0].describe(), c.shown);
        EXPECT_EQ (dialogs[0].form.getDynamicObject() == form.getDynamicObject(), c.withForm) << c.shown;
        EXPECT_EQ (json (result), R"({"b": 7, "returns": 7})") << c.shown;
    }
}

TEST_F (DialogNativeCalls, DialogAnswersFalseWhenNothingWasStored)
{
    // A listener that stores nothing makes the native answer false instead of an empty object.
    app.setAnswers ({ Answer::none }, Answer::none);
    EXPECT_EQ (json (call ("dialog", { juce::var (new juce::DynamicObject()) })), "false");

    // With no listener at all, the title form also answers false.
    helpers.appListeners.clear();
    EXPECT_EQ (json (call ("dialog", { "T", "M", "w" })), "false");

    helpers.appListeners.add (&app);
    app.clear();
    // With no arguments the native answers false without reaching the listener at all.
    EXPECT_EQ (json (call ("dialog")), "false");
    EXPECT_TRUE (app.calls().empty());
}

TEST_F (DialogNativeCalls, ChoosersPassTextsOnAndAnswerThePathsTheListenerStored)
{
    // Quotes, a backslash, a colon and spaces, to check that the array answer escapes each path as
    // JSON.
    const juce::String odd ("/tmp/a \"b\": c\\d/e f.wav");

    struct Case { const char* name; juce::Array<juce::var> args; juce::StringArray chosen; const char* recorded; const char* result; };
    // recorded joins the texts the listener was given. A non-string argument arrives as its text
    // ("undefined", "5"). openFolderDialog passes only two texts, dropping "extra" and filling a
    // missing second one with the empty text.
    const Case cases[] = {
        { "openFileDialog",         { "T", "/s", "*.wav" },  { "/x/y.wav" },   "openFileDialog T|/s|*.wav",    R"("/x/y.wav")" },
        { "openFileDialog",         { "T", undef, 5 },       {},               "openFileDialog T|undefined|5", R"("")" },
        { "saveFileDialog",         { "T", "/s/o.wav", "*.*" }, { "/o.wav" },  "saveFileDialog T|/s/o.wav|*.*", R"("/o.wav")" },
        { "saveFileDialog",         { "T", "", "" },         {},               "saveFileDialog T||",           R"("")" },
        { "openFolderDialog",       { "T" },                 { "/d" },         "openFolderDialog T|",          R"("/d")" },
        { "openFolderDialog",       { "T", "/s", "extra" },  {},               "openFolderDialog T|/s",        R"("")" },
        { "openFilesFoldersDialog", { "T", "/s", "*" },      { "/a", odd },    "openFilesFoldersDialog T|/s|*",
          R"(["/a", "/tmp/a \"b\": c\\d/e f.wav"])" },
        { "openFilesFoldersDialog", { "T", "/s", "*" },      {},               "openFilesFoldersDialog T|/s|*", "[]" },
    };

    for (auto& c : cases)
    {
        app.clear();
        app.setChosenPaths (c.chosen);
        const auto result = call (c.name, c.args);

        const auto calls = app.calls();
        ASSERT_EQ (calls.size(), 1u) << c.recorded;
        EXPECT_EQ (calls[0].op + " " + calls[0].args.joinIntoString ("|"), c.recorded);
        EXPECT_EQ (json (result), c.result) << c.recorded;
    }

    // a cancelled single chooser answers the empty text, not false
    app.setChosenPaths ({});
    // The empty-text check in the loop could not tell "" from other empty values, so the type is
    // checked here.
    EXPECT_TRUE (call ("openFileDialog", { "T", "/s", "*" }).isString());
}

TEST_F (DialogNativeCalls, ChoosersWithTooFewArgumentsAnswerFalseAndAskNobody)
{
    // A path is ready, so a false answer shows the native gave up before asking the listener.
    app.setChosenPaths ({ "/x" });

    EXPECT_EQ (json (call ("openFileDialog", { "T", "/s" })), "false");
    EXPECT_EQ (json (call ("saveFileDialog", { "T" })), "false");
    EXPECT_EQ (json (call ("openFolderDialog")), "false");
    EXPECT_EQ (json (call ("openFilesFoldersDialog", { "T", "/s" })), "false");
    EXPECT_TRUE (app.calls().empty());
}

TEST (DialogNativesForm, GetFormDialogBuildsTheSimpleFormFromItsArguments)
{
    const juce::String header1 = R"({"header": {"type": "text", "label": ")";
    const juce::String header2 = R"(", "just": "l", "bounds": {"x": 5, "h": 150, "w": )";
    // Builds the expected JSON text. With two buttons each gets (width − 10) / 2, e.g. 300 gives
    // 145 and the second button sits at x 150; 451 gives 220.5, written 220 for the okay button.
    // With one button the okay width is width − 5.
    auto form = [&] (const char* header, int width, const char* okay, const char* okayWidth, const char* button2)
    {
        return header1 + header + header2 + juce::String (width) + "}}, "
             + R"("button1": {"is_okay": true, "type": "button", "grabfocus": true, "label": ")" + okay
             + R"(", "returns": 1, "bounds": {"x": 5, "w": )" + okayWidth + "}}" + button2 + "}";
    };

    struct Case { juce::Array<juce::var> args; juce::String expected; };
    const Case cases[] = {
        { { "H", undef, undef, undef },    form ("H", 450, "okay", "445", "") },
        { { undef, undef, undef, undef },  form ("undefined", 450, "okay", "445", "") },
        { { "H", "Go", "Stop", 300 },      form ("H", 300, "Go", "145", R"(, "button2": {"is_cancel": true, "type": "button", "label": "Stop", "returns": 0, "bounds": {"y": -1, "x": 150.0, "w": 145.0}})") },
        { { "H", "Go", "Stop", 451 },      form ("H", 451, "Go", "220", R"(, "button2": {"is_cancel": true, "type": "button", "label": "Stop", "returns": 0, "bounds": {"y": -1, "x": 225.5, "w": 220.5}})") },
        { { "H", "Go", "", 300 },          form ("H", 300, "Go", "295", "") },
        { { "H", "Go", "Stop", "300px" },  form ("H", 300, "Go", "145", R"(, "button2": {"is_cancel": true, "type": "button", "label": "Stop", "returns": 0, "bounds": {"y": -1, "x": 150.0, "w": 145.0}})") },
        // called directly with absent arguments: empty okay text, width 0
        { { "H" },                         form ("H", 0, "", "-5", "") },
    };

    // no listener at all: the form is only built
    Helpers helpers;
    // With no listener, the built form itself is the answer.
    for (auto& c : cases)
        EXPECT_EQ (json (callNative (helpers, "getFormDialog", c.args)), c.expected);

    // No arguments at all: false instead of a form.
    EXPECT_EQ (json (callNative (helpers, "getFormDialog")), "false");
}

// The prelude's wrappers, in a real run: dialog(form) arrives in the form form
// without a callback name, dialog(title, message, icon, form) in the title form,
// and getFormDialog fills its defaults; the script gets the stored result.
TEST (DialogNativesScript, ThePreludeWrappersReachTheApplication)
{
    ScriptJobRunner r;
    r.listener.answerDialogsWith (juce::JSON::parse (R"({"button1":1,"returns":1})"));
    r.listener.setChosenPaths ({ "/picked/it.wav" });

    auto job = r.runRecipe (ScriptJobRunner::recipe (
        "function main()\n{\n"
        "    var f = getFormDialog(\"Pick one\");\n"
        "    first = dialog(f);\n"
        "    second = dialog(\"T\", \"M\", \"w\", f);\n"
        "    chosen = [openFileDialog(\"o\", \"/s\", \"*.wav\"), saveFileDialog(\"s\", undefined, \"*.*\"),\n"
        "              openFolderDialog(\"d\"), openFilesFoldersDialog(\"m\", \"\", \"*\")];\n"
        "}\n"));

    const auto dialogs = r.listener.dialogs();
    // The log is printed on failure, to show a script error that stopped main early.
    ASSERT_EQ (dialogs.size(), 2u) << r.listener.logLines().joinIntoString ("\n");
    EXPECT_EQ (dialogs[0].describe(), "|||");
    EXPECT_EQ (dialogs[1].describe(), "T|M|w|");
    EXPECT_EQ (dialogs[0].form["header"]["label"].toString(), "Pick one");
    // getFormDialog with only a header fills the default width, 450, so the okay button is 445
    // wide.
    EXPECT_EQ (json (dialogs[0].form["button1"]["bounds"]), R"({"x": 5, "w": 445})");

    EXPECT_EQ (ScriptJobRunner::global (*job, "[first.returns, second.button1]"), "[1, 1]");
    EXPECT_EQ (ScriptJobRunner::global (*job, "chosen"),
               R"(["/picked/it.wav", "/picked/it.wav", "/picked/it.wav", ["/picked/it.wav"]])");

    // Only chooser calls are kept: showDialog also ends in "Dialog" and belongs to the two dialogs
    // checked above.
    juce::StringArray chooserCalls;
    for (auto& c : r.listener.calls())
        if (c.op.endsWith ("Dialog") && c.op != "showDialog")
            chooserCalls.add (c.op + " " + c.args.joinIntoString ("|"));
    // The wrapper passes undefined for openFolderDialog's omitted second argument, which arrives
    // as "undefined", while an explicit "" stays empty.
    EXPECT_EQ (chooserCalls.joinIntoString ("\n"), juce::StringArray ({ "openFileDialog o|/s|*.wav", "saveFileDialog s|undefined|*.*",
                                                  "openFolderDialog d|undefined", "openFilesFoldersDialog m||*" }).joinIntoString ("\n"));
}
