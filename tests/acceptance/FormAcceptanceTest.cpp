#include <gtest/gtest.h>

#include "tests/support/GuiRig.h"

// The form dialog in the real window: a question a running recipe asks shows in
// the dialog area, the rig answers it with the mouse, and the recipe goes on with
// the answer; quitting while a form is open finishes it (never as consent) and
// the application still quits cleanly.
namespace
{
    juce::String questionRecipe()
    {
        return R"(header={
  "title": "Form question",
  "description": "Asks to set a global variable and writes the answer to the log.",
  "functions": "main",
  "os": "macos,linux",
  "core_version": "0.6.5"
};

function main()
{
    echo("asking");
    var answer = setGlobalVar("form_colour", "blue");
    echo("answer " + answer + " stored " + getGlobalVar("form_colour"));
}
)";
    }

    /** The control once its place on screen stayed the same for a moment (the window lays
        the dialog out as it shows it). */
    GuiRig::Control settled (GuiRig& rig, const juce::String& id)
    {
        auto control = rig.find (id);
        GuiRig::waitFor ([&]
        {
            if (! control.found())
                return true;
            const auto again = rig.lookUp (id);
            const bool held = again.found() && again.bounds() == control.bounds();
            control = again;
            return held;
        }, 20000, 150);
        return control;
    }

    GuiRig::Options debugOptions()
    {
        GuiRig::Options o;
        o.settings.set ("debugModeOn", "1");     // every gated call of the recipe asks first
        o.recipes.push_back ({ "form question.recipe", questionRecipe() });
        return o;
    }
}

TEST (FormAcceptance, AQuestionShowsInTheDialogAreaAndTheRigAnswersIt)
{
    GuiRig rig (debugOptions());
    ASSERT_TRUE (rig.start());

    const int from = rig.log().length();
    ASSERT_TRUE (rig.click ("startButton"));
    ASSERT_TRUE (rig.waitForLog ("asking", 30000, from)) << rig.log();

    const auto okay = settled (rig, "okay_button");
    ASSERT_TRUE (okay.found());
    const auto cancel = rig.find ("cancel_button");
    ASSERT_TRUE (cancel.found());
    EXPECT_TRUE (rig.find ("dialogComponent").bounds().contains (okay.bounds()));
    EXPECT_LT (cancel.bounds().getX(), okay.bounds().getX()) << "the confirming button sits right of the cancelling one";
    EXPECT_FALSE (rig.lookUp ("filesTreeView").found()) << "the form takes the window's dialog mode";
    rig.screenshot ("form-question", rig.mainWindow());

    rig.click (okay);
    ASSERT_TRUE (rig.waitForLog ("answer 1 stored blue", 30000, from)) << rig.log().substring (from);
    ASSERT_TRUE (rig.waitForLog ("recipe finished", 30000, from));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return ! rig.lookUp ("okay_button").found() && rig.lookUp ("filesTreeView").found(); }))
        << "the window is back in its main mode";
    rig.screenshot ("form-answered", rig.mainWindow());

    // Quit is refused while the finished job is still being cleaned up; the system's request is not.
    EXPECT_TRUE (rig.stop());
}

// The question's okay button asks for the keyboard focus: Return answers it.
TEST (FormAcceptance, ReturnAnswersAQuestionWhoseOkayButtonTakesTheFocus)
{
    GuiRig rig (debugOptions());
    ASSERT_TRUE (rig.start());

    const int from = rig.log().length();
    ASSERT_TRUE (rig.click ("startButton"));
    ASSERT_TRUE (rig.waitForLog ("asking", 30000, from)) << rig.log();
    ASSERT_TRUE (settled (rig, "okay_button").found());
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.focusedControl() == "okay_button"; }, 10000))
        << "focused: " << rig.focusedControl();
    rig.screenshot ("form-question-focused", rig.mainWindow());

    rig.focus();
    rig.key ("Return");
    ASSERT_TRUE (rig.waitForLog ("answer 1 stored blue", 30000, from)) << rig.log().substring (from);
    EXPECT_TRUE (rig.stop());
}

TEST (FormAcceptance, QuittingWithAQuestionOpenRefusesItAndQuitsCleanly)
{
    GuiRig rig (debugOptions());
    ASSERT_TRUE (rig.start());

    const int from = rig.log().length();
    ASSERT_TRUE (rig.click ("startButton"));
    ASSERT_TRUE (rig.find ("okay_button").found());

    // The system asks the application to quit (SIGTERM takes the same way as the window's close button).
    EXPECT_TRUE (rig.stop());
    const auto log = rig.log().substring (from);
    EXPECT_TRUE (log.contains ("answer 0 stored")) << log;
    EXPECT_FALSE (log.contains ("stored blue")) << log;
}

// A recipe's own form: a button event reaches dialog_callback, the callback
// updates the form in place, and the result of the OK click reaches the script.
TEST (FormAcceptance, ARecipeFormReceivesAnEventUpdatesItselfAndGetsItsResult)
{
    GuiRig::Options o;
    o.recipes.push_back ({ "own form.recipe", R"(header={
  "title": "Own form",
  "description": "Opens a form, updates it from its callback and writes the result to the log.",
  "functions": "main",
  "os": "macos,linux",
  "core_version": "0.6.5"
};

function main()
{
    var result = dialog("Own form", "Press go, then OK.", "", {
        "go":     {"type":"button", "label":"go", "bounds":{"x":10, "y":10, "w":200, "h":30}},
        "status": {"type":"label", "label":"waiting", "bounds":{"x":220, "y":-1, "w":200}},
        "level":  {"type":"slider", "range":{"min":0, "max":10, "interval":1}, "value":3, "style":"slider_h", "textpos":"r"},
        "ok":     {"type":"button", "label":"OK", "returns":1, "is_okay":true}
    });
    echo("result returns=" + result.returns + " go=" + result.go + " ok=" + result.ok
         + " level=" + result.level + " note=" + result.note + " status=" + result.status);
}

function dialog_callback(e)
{
    echo("event " + e.type + " " + e.name);
    if (e.name == "go")
        dialog({"status":{"label":"go was pressed"}, "level":{"value":7}, "note":{"type":"textedit", "text":"added by the callback", "bounds":{"x":10, "y":130, "w":410, "h":30}}});
}
)" });

    GuiRig rig (o);
    ASSERT_TRUE (rig.start());

    const int from = rig.log().length();
    ASSERT_TRUE (rig.click ("startButton"));
    const auto go = settled (rig, "go");
    ASSERT_TRUE (go.found());
    EXPECT_EQ (rig.find ("status").text(), "waiting");
    rig.screenshot ("form-own", rig.mainWindow());

    rig.click (go);
    ASSERT_TRUE (rig.waitForLog ("event button go", 30000, from)) << rig.log().substring (from);
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("status").text() == "go was pressed" && rig.lookUp ("note").found(); }))
        << rig.log().substring (from);
    rig.screenshot ("form-own-updated", rig.mainWindow());

    // Events still queued when OK ends the form are dropped: wait for the update's own.
    ASSERT_TRUE (rig.waitForLog ("event texteditor note", 30000, from)) << rig.log().substring (from);

    const auto ok = settled (rig, "ok");
    ASSERT_TRUE (ok.found());
    rig.click (ok);
    ASSERT_TRUE (rig.waitForLog ("recipe finished", 30000, from)) << rig.log().substring (from);
    const auto log = rig.log().substring (from);
    // Labels give no value. The new slider reported its first value; the update's new
    // slider value and new editor text came after the button, in the update's order.
    EXPECT_TRUE (log.contains ("result returns=1 go=0 ok=1 level=7.0 note=added by the callback status=undefined")) << log;
    juce::StringArray events;
    for (auto& line : juce::StringArray::fromLines (log))
        if (line.contains (" event "))
            events.add (line.fromFirstOccurrenceOf (" event ", false, false));
    EXPECT_EQ (events.joinIntoString (", "), "slider level, button go, slider level, texteditor note");

    // Quit is refused while the finished job is still being cleaned up; the system's request is not.
    EXPECT_TRUE (rig.stop());
}

// A form whose buttons end nothing, from a recipe without main: the cancel button
// is enabled beside it, ends it with no return value and stops the recipe.
TEST (FormAcceptance, CancelEndsAFormWhoseButtonsEndNothing)
{
    GuiRig::Options o;
    o.recipes.push_back ({ "config form.recipe", GuiRig::recipeText ("Config form", "onConfig", R"(function onConfig()
{
    var result = dialog("Config form", "Only cancel leaves this form.", "", {
        "stay": {"type":"button", "label":"stay"}
    });
    echo("form ended returns=" + typeof result.returns + " canceled=" + isCanceled());
}
)") });
    GuiRig rig (o);
    ASSERT_TRUE (rig.start());

    const int from = rig.log().length();
    ASSERT_TRUE (rig.click ("configButton"));
    ASSERT_TRUE (settled (rig, "stay").found());
    EXPECT_TRUE (GuiRig::waitFor ([&] { auto c = rig.lookUp ("cancelButton"); return c.found() && c.enabled(); }))
        << "the cancel button is not enabled beside the form";
    rig.screenshot ("form-cancel-enabled", rig.mainWindow());

    ASSERT_TRUE (rig.click ("cancelButton"));
    ASSERT_TRUE (rig.waitForLog ("recipe finished", 30000, from)) << rig.log().substring (from);
    // No return value: the script engine names the type of an undefined value "void".
    EXPECT_TRUE (rig.log().substring (from).contains ("form ended returns=void canceled=1")) << rig.log().substring (from);
    EXPECT_TRUE (GuiRig::waitFor ([&] { return ! rig.lookUp ("stay").found() && rig.lookUp ("filesTreeView").found(); }))
        << "the window is back in its main mode";

    EXPECT_TRUE (rig.stop());
}

// Preferences stay at hand while a form waits; closing them shows the form again.
TEST (FormAcceptance, ClosingThePreferencesWhileAFormWaitsShowsTheFormAgain)
{
    GuiRig::Options o;
    o.recipes.push_back ({ "waiting form.recipe", GuiRig::recipeText ("Waiting form", "main", R"(function main()
{
    var result = dialog("Waiting form", "Press OK.", "", {
        "ok": {"type":"button", "label":"OK", "returns":1}
    });
    echo("form answered returns=" + result.returns);
}
)") });
    GuiRig rig (o);
    ASSERT_TRUE (rig.start());

    const int from = rig.log().length();
    ASSERT_TRUE (rig.click ("startButton"));
    ASSERT_TRUE (settled (rig, "ok").found());

    rig.focus();
    rig.key ("ctrl+period");
    ASSERT_TRUE (rig.find ("closeButton").found()) << "the preferences do not open";
    EXPECT_TRUE (rig.waitForGone ("ok"));
    rig.screenshot ("form-preferences", rig.mainWindow());
    ASSERT_TRUE (rig.click ("closeButton"));

    const auto ok = settled (rig, "ok");
    ASSERT_TRUE (ok.found()) << "the form does not come back";
    EXPECT_FALSE (rig.lookUp ("filesTreeView").found());
    rig.screenshot ("form-after-preferences", rig.mainWindow());
    rig.click (ok);
    ASSERT_TRUE (rig.waitForLog ("recipe finished", 30000, from)) << rig.log().substring (from);
    EXPECT_TRUE (rig.log().substring (from).contains ("form answered returns=1")) << rig.log().substring (from);

    EXPECT_TRUE (rig.stop());
}

// A recipe asks for far more than a form holds: the form shows its first controls,
// the log names each limit once, and quitting with it open still ends cleanly.
TEST (FormAcceptance, AHugeFormShowsUpToItsLimitsAndQuitsCleanly)
{
    GuiRig::Options o;
    o.recipes.push_back ({ "huge form.recipe", GuiRig::recipeText ("Huge form", "main", R"(function main()
{
    var entries = [];
    for (var i = 0; i < 120000; i++)
        entries.push("entry " + i);
    var form = { "choice": { "type": "combobox", "items": entries } };
    for (var i = 0; i < 60000; i++)
        form["row" + i] = { "type": "label", "label": "row " + i };
    echo("asking");
    var result = dialog(form);
    echo("huge form ended choice=" + result.choice);
}
)") });
    GuiRig rig (o);
    ASSERT_TRUE (rig.start());

    const int from = rig.log().length();
    ASSERT_TRUE (rig.click ("startButton"));
    ASSERT_TRUE (rig.waitForLog ("asking", 120000, from)) << rig.log().substring (from);
    ASSERT_TRUE (settled (rig, "row0").found());
    EXPECT_TRUE (rig.waitForLog ("form: a combo box keeps at most 10000 entries, 110000 more left out", 20000, from));
    EXPECT_TRUE (rig.waitForLog ("form: at most 2000 controls are shown, 58002 more left out", 20000, from))
        << rig.log().substring (from);
    EXPECT_TRUE (rig.lookUp ("row1998").found());
    EXPECT_FALSE (rig.lookUp ("row1999").found());
    rig.screenshot ("form-huge", rig.mainWindow());

    EXPECT_TRUE (rig.stop());
    EXPECT_TRUE (rig.log().substring (from).contains ("huge form ended choice=entry 0")) << rig.log().substring (from);
}
