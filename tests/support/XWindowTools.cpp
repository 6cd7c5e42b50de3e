#include "tests/support/XWindowTools.h"
#include "tests/support/TestTime.h"

juce::String XWindowTools::run (const juce::StringArray& command, int timeoutMs)
{
    // Reading the output blocks until the command ends, so the bound is kept by timeout(1).
    juce::StringArray bounded { "timeout", "--kill-after=2", juce::String (juce::jmax (1, TestTime::ms (timeoutMs) / 1000)) };
    bounded.addArray (command);
    juce::ChildProcess p;
    if (! p.start (bounded, juce::ChildProcess::wantStdOut))
        return {};
    const auto output = p.readAllProcessOutput();
    p.waitForProcessToFinish (5000);
    return output;
}

juce::Point<int> XWindowTools::windowPosition (const juce::String& window)
{
    const auto info = run ({ "xwininfo", "-id", window }, 5000);
    auto value = [&] (const char* key) { return info.fromFirstOccurrenceOf (key, false, false).trim().getIntValue(); };
    return { value ("Absolute upper-left X:"), value ("Absolute upper-left Y:") };
}

bool XWindowTools::moveWindow (const juce::String& window, juce::Point<int> to)
{
    auto heldThere = [&]
    {
        for (int i = 0; i < 20; ++i, juce::Thread::sleep (100))
            if (windowPosition (window) != to)
                return false;
        return true;
    };

    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (60000);
         juce::Time::getMillisecondCounter() < end;)
    {
        run ({ "xdotool", "windowmove", window, juce::String (to.x), juce::String (to.y) }, 5000);
        for (const auto shown = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (5000);
             windowPosition (window) != to && juce::Time::getMillisecondCounter() < shown;)
            juce::Thread::sleep (50);
        if (heldThere())
            return true;
    }
    return false;
}
