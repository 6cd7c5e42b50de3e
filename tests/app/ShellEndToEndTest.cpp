#include <gtest/gtest.h>
#include <csignal>

#include "app/JuceModules.h"
#include "tests/support/AppProcess.h"

// The real application under Xvfb: the hand-over between two launches, the
// quit key and the window's place across starts.
namespace
{
    juce::String run (const juce::StringArray& command)
    {
        // Bounded: a helper that waits for the display forever must not hang the test.
        juce::ChildProcess p;
        if (! p.start (command))
            return {};
        if (! p.waitForProcessToFinish (10000))
        {
            p.kill();
            return {};
        }
        return p.readAllProcessOutput();
    }

    /** The application's top-level window id, waiting until it shows. Other tests
        may show windows of the same title at the same time: match the process too. */
    juce::String findWindow (const AppProcess& app)
    {
        for (int i = 0; i < 300; ++i, juce::Thread::sleep (100))
        {
            const auto ids = juce::StringArray::fromLines (run ({ "xdotool", "search", "--all", "--pid", juce::String (app.processId()),
                                                                         "--name", "^cuvantrel\\.app$" }).trim());
            if (ids.size() > 0 && ids[0].isNotEmpty())
                return ids[0];
        }
        return {};
    }

    juce::Point<int> windowPosition (const juce::String& id)
    {
        const auto info = run ({ "xwininfo", "-id", id });
        auto value = [&] (const char* key) { return info.fromFirstOccurrenceOf (key, false, false).trim().getIntValue(); };
        return { value ("Absolute upper-left X:"), value ("Absolute upper-left Y:") };
    }

    void requireDisplay()
    {
        ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
            << "these tests start the real application: run them under Xvfb (./test.sh does)";
    }
}

TEST (ShellEndToEnd, ASecondLaunchHandsItsPathsToTheFirstAndExitsZero)
{
    requireDisplay();
    AppProcess first ({});
    const auto work = first.home().getChildFile ("music folder");
    work.getChildFile ("a.wav").create();
    work.getChildFile ("it's b.wav").create();

    AppProcess::Options o;
    o.home = first.home();
    o.arguments = { work.getChildFile ("a.wav").getFullPathName() };
    AppProcess primary (o);
    ASSERT_TRUE (primary.start());
    ASSERT_TRUE (primary.waitForLog (" ready")) << primary.log();
    ASSERT_NE (findWindow (primary), "");

    // From its own working folder, with a relative path holding a space and an apostrophe.
    o.arguments = { "it's b.wav", "-run" };
    o.workingFolder = work;
    AppProcess second (o);
    ASSERT_TRUE (second.start());
    ASSERT_TRUE (second.waitForExit (60000)) << primary.log();
    EXPECT_EQ (second.exitStatus(), 0);

    EXPECT_TRUE (primary.waitForLog ("command line handed over: \"" + work.getChildFile ("it's b.wav").getFullPathName() + "\" -run"))
        << primary.log();
    // The second launch built no window of its own: it never got as far as "ready".
    const auto log = primary.log();
    EXPECT_EQ (log.indexOf (" ready"), log.lastIndexOf (" ready"));
    EXPECT_NE (log.indexOf ("Log started: "), log.lastIndexOf ("Log started: "));

    ASSERT_TRUE (primary.stop (SIGTERM));
    EXPECT_EQ (primary.exitStatus(), 0);
    EXPECT_EQ (primary.log().trimEnd().fromLastOccurrenceOf ("\n", false, false).trim(), "close session");
}

TEST (ShellEndToEnd, CtrlQQuitsAndTheWindowOpensWhereItWasClosed)
{
    requireDisplay();
    AppProcess first ({});
    ASSERT_TRUE (first.start());
    ASSERT_TRUE (first.waitForLog (" ready")) << first.log();
    auto window = findWindow (first);
    ASSERT_NE (window, "");

    run ({ "xdotool", "windowmove", window, "213", "131" });
    for (int i = 0; i < 40 && windowPosition (window) != juce::Point<int> (213, 131); ++i)
        juce::Thread::sleep (50);
    ASSERT_EQ (windowPosition (window), juce::Point<int> (213, 131));

    // Sent to the window as an event: keys pressed on the display itself (XTEST) stay
    // down when the window vanishes on the press, and would quit the next test's window.
    run ({ "xdotool", "key", "--window", window, "ctrl+q" });
    run ({ "xdotool", "keyup", "ctrl+q" });
    ASSERT_TRUE (first.waitForExit (60000)) << "Ctrl+Q did not quit";
    EXPECT_EQ (first.exitStatus(), 0);
    EXPECT_TRUE (first.log().trimEnd().endsWith ("close session"));

    AppProcess::Options o;
    o.home = first.home();
    AppProcess again (o);
    ASSERT_TRUE (again.start());
    ASSERT_TRUE (again.waitForLog (" ready"));
    window = findWindow (again);
    ASSERT_NE (window, "");
    EXPECT_EQ (windowPosition (window), juce::Point<int> (213, 131));
    ASSERT_TRUE (again.stop (SIGINT));
}
