#include <gtest/gtest.h>
#include <csignal>

#include "tests/support/GuiRig.h"
#include "tests/support/XWindowTools.h"

// Hostile forms in the real window: texts far past the controls' limits, and
// form code that would hold the window (a timer that never returns, a search
// of the whole disk, a comparison of arrays that share their elements). The
// window keeps answering, and the application quits cleanly without its
// watchdog.
namespace
{
    constexpr const char* watchdogLine = "quit watchdog:";
}

// The recipe that once crashed the window: one editor holding a word of a
// million characters. Its text is cut to the editor's limit, the form shows,
// and the application then quits cleanly.
TEST (FormSafety, AMillionCharacterWordShowsAndTheApplicationQuitsCleanly)
{
    GuiRig::Options o;
    o.recipes.push_back ({ "long word.recipe", GuiRig::recipeText ("Long word", "main", R"(function dialog_callback(e)
{
    if (e.name == "e")
        echo("editor holds " + e.text.length);
}

function main()
{
    var t = "w";
    while (t.length < 1000000)
        t = t + t;
    echo("asking");
    dialog("w", "", "", { "e": { "type": "textedit", "text": t.substring(0, 1000000) } });
    echo("long word form ended");
}
)") });
    GuiRig rig (o);
    ASSERT_TRUE (rig.start());

    const int from = rig.log().length();
    ASSERT_TRUE (rig.click ("startButton"));
    ASSERT_TRUE (rig.waitForLog ("asking", 60000, from)) << rig.log().substring (from);
    ASSERT_TRUE (rig.find ("e").found());
    EXPECT_TRUE (rig.waitForLog ("form: a text editor keeps at most 65535 characters, the rest is left out", 20000, from));
    EXPECT_TRUE (rig.waitForLog ("editor holds 65535", 20000, from)) << rig.log().substring (from);
    rig.screenshot ("form-million-character-word", rig.mainWindow());

    // Quit is disabled while the job runs; the window's close button still quits.
    EXPECT_TRUE (rig.pressCloseButton());
    const auto log = rig.log().substring (from);
    EXPECT_TRUE (log.contains ("long word form ended")) << log;
    EXPECT_FALSE (log.contains (watchdogLine)) << log;
}

// Form code that would hold the window is ended within its limit, a timer that
// always runs into it is stopped (and stays stopped, though its call asked for
// it again), and after each case a click takes effect.
// SIGINT then quits without the watchdog.
TEST (FormSafety, FormCodeThatWouldHoldTheWindowIsEndedAndTheWindowAnswers)
{
    GuiRig::Options o;
    o.recipes.push_back ({ "hold window.recipe", GuiRig::recipeText ("Hold window", "main", R"(var pings = 0, compares = 0;

function mk(n) { var x = []; for (var i = 0; i < n; i++) x = [x, x]; return x; }

// One comparison or search of arrays that share their elements: each click runs one,
// under a time limit of its own. A boolean joins a text as 0 or 1.
function compared(n)
{
    if (n == 0)
        return "" + (mk(40) == mk(40));
    if (n == 1)
        return lastindexofArray([mk(40)], mk(40));
    if (n == 2)
        return setObjectValue({ "k": mk(40) }, "k", mk(40));
    return [mk(40)].indexOf(mk(20));
}

function dialog_callback(e)
{
    if (e.name == "tick")
    {
        echo("TICK");
        dialog("Hold", "", "", { "tick": { "type": "timer", "ms": 60 } });   // asks for the timer again
        while (1) {}
    }
    if (e.name == "ping")
    {
        pings++;
        echo("pong " + pings);
    }
    if (e.name == "find")
        echo("find returned " + findFile("/", "*").length);
    if (e.name == "compare")
    {
        echo("compare " + compares + " gave " + compared(compares));
        compares++;
    }
}

function main()
{
    echo("asking");
    dialog("Hold", "", "", { "ping": { "type": "button", "label": "ping" },
                             "find": { "type": "button", "label": "find" },
                             "compare": { "type": "button", "label": "compare" },
                             "tick": { "type": "timer", "ms": 60 } });
    echo("hold form ended");
}
)") });
    GuiRig rig (o);
    ASSERT_TRUE (rig.start());

    const int from = rig.log().length();
    ASSERT_TRUE (rig.click ("startButton"));
    ASSERT_TRUE (rig.waitForLog ("asking", 30000, from));
    ASSERT_TRUE (rig.waitForLog ("form: the timer tick was stopped, since script code of its form was stopped", 30000, from))
        << rig.log().substring (from);

    int pongs = 0;
    auto clickAndWait = [&] (const juce::String& button, const juce::String& logLine)
    {
        const int before = rig.countInLog (logLine, from);
        EXPECT_TRUE (rig.click (button));
        return GuiRig::waitFor ([&] { return rig.countInLog (logLine, from) > before; }, 30000);
    };
    auto answers = [&]
    {
        ++pongs;
        return clickAndWait ("ping", "pong " + juce::String (pongs));
    };

    EXPECT_TRUE (answers()) << "after the timer was stopped\n" << rig.log().substring (from);

    EXPECT_TRUE (clickAndWait ("find", "dialog_callback was stopped: script code run from a form may take at most 2 s"))
        << rig.log().substring (from);
    EXPECT_TRUE (answers()) << "after the search was stopped\n" << rig.log().substring (from);

    // Each comparison and search gives up within its budget, well inside the time
    // limit, and answers.
    const int stopsBefore = rig.countInLog ("dialog_callback was stopped", from);
    const char* const comparedGives[] { "0", "-1", "1", "-1" };
    for (int i = 0; i < (int) std::size (comparedGives); ++i)
        EXPECT_TRUE (clickAndWait ("compare", "compare " + juce::String (i) + " gave " + comparedGives[i])) << rig.log().substring (from);
    EXPECT_EQ (rig.countInLog ("dialog_callback was stopped", from), stopsBefore) << rig.log().substring (from);
    EXPECT_TRUE (answers()) << "after the comparisons\n" << rig.log().substring (from);
    rig.screenshot ("form-hold-window", rig.mainWindow());

    ::kill (rig.process().processId(), SIGINT);
    EXPECT_TRUE (rig.quitCleanly());
    const auto log = rig.log().substring (from);
    EXPECT_TRUE (log.contains ("hold form ended")) << log;
    EXPECT_FALSE (log.contains (watchdogLine)) << log;
    EXPECT_EQ (rig.countInLog ("form: the timer tick was stopped", from), 1) << log;
    EXPECT_EQ (rig.countInLog ("TICK", from), 1) << "the stopped timer started again\n" << log;
}

// A quit by the watchdog keeps what a normal quit writes: the window's new
// place and the folder of the last "Add file/folders".
TEST (FormSafety, TheWatchdogsSaveKeepsTheWindowsNewPlace)
{
    GuiRig rig ({});
    ASSERT_TRUE (rig.start());

    // The settings file's own save comes 3 s after the last move; the move holds after 2.
    ASSERT_TRUE (XWindowTools::moveWindow (rig.mainWindow(), { 37, 41 }))
        << "the window did not stay where it was moved: " << XWindowTools::windowPosition (rig.mainWindow()).toString();
    const auto geometry = GuiRig::run ({ "xdotool", "getwindowgeometry", rig.mainWindow() });

    // With the X server stopped the message thread hangs in its next round trip,
    // and with it the settings file's own save, which runs on that thread.
    rig.freezeServer (true);
    ::kill (rig.process().processId(), SIGINT);
    const bool ended = rig.process().waitForExit (40000);
    rig.freezeServer (false);
    ASSERT_TRUE (ended) << "still running 40 s after SIGINT";
    EXPECT_EQ (rig.process().exitStatus(), 0);
    EXPECT_TRUE (rig.log().contains (watchdogLine)) << rig.log();

    auto settings = juce::XmlDocument::parse (rig.dataFolder().getChildFile ("settings.xml"));
    ASSERT_NE (settings, nullptr);
    juce::StringPairArray values;
    for (auto* e : settings->getChildWithTagNameIterator ("VALUE"))
        values.set (e->getStringAttribute ("name"), e->getStringAttribute ("val"));

    EXPECT_TRUE (values.containsKey ("lastOpenFolder")) << values.getDescription();
    const auto position = juce::StringArray::fromTokens (values["userWindowPos"], " ", "");
    ASSERT_GE (position.size(), 4) << values.getDescription();
    EXPECT_EQ (position[0] + " " + position[1], "37 41") << values["userWindowPos"] << "\n" << geometry;
}
