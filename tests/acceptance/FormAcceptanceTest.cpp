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
        for (int i = 0; i < 50 && control.found(); ++i)
        {
            juce::Thread::sleep (150);
            const auto again = rig.lookUp (id);
            if (again.found() && again.bounds() == control.bounds())
                return again;
            control = again;
        }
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

    rig.focus();
    rig.key ("ctrl+q");
    EXPECT_TRUE (rig.quitCleanly());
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
