/*
 * Reads and sets a top-level window's screen position by running xwininfo and xdotool as child
 * processes; moveWindow repeats the move and checks the result through windowPosition until the
 * position holds.
 */
#include "tests/support/XWindowTools.h"
#include "tests/support/AppProcess.h"
#include "tests/support/TestTime.h"

juce::Point<int> XWindowTools::windowPosition (const juce::String& window)
{
    const auto info = AppProcess::output ({ "xwininfo", "-id", window }, 5000);
    // Takes the integer after the label in xwininfo's text; a label that is absent gives 0.
    auto value = [&] (const char* key) { return info.fromFirstOccurrenceOf (key, false, false).trim().getIntValue(); };
    return { value ("Absolute upper-left X:"), value ("Absolute upper-left Y:") };
}

bool XWindowTools::moveWindow (const juce::String& window, juce::Point<int> to)
{
    auto heldThere = [&]
    {
        // Twenty readings 100 ms apart: the window must stay put for about two seconds, and one
        // differing reading ends the check at once.
        for (int i = 0; i < 20; ++i, juce::Thread::sleep (100))
            if (windowPosition (window) != to)
                return false;
        return true;
    };

    // Each round moves the window, waits up to 5 s for the new position to appear, then checks
    // that it held; rounds go on for up to 60 s, both limits stretched by TestTime.
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (60000);
         juce::Time::getMillisecondCounter() < end;)
    {
        AppProcess::output ({ "xdotool", "windowmove", window, juce::String (to.x), juce::String (to.y) }, 5000);
        for (const auto shown = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (5000);
             windowPosition (window) != to && juce::Time::getMillisecondCounter() < shown;)
            juce::Thread::sleep (50);
        if (heldThere())
            return true;
    }
    return false;
}
