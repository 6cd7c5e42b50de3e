#pragma once

#include <juce_core/juce_core.h>

/**
    Whether the X display the main window would open on can be opened.

    JUCE opens its display only when the first window is made, and without one
    it goes on with no monitor and fails inside that window's placement. The
    check is made first, before the application object exists: with DISPLAY
    unset (JUCE would then try ":0.0", which Xlib and every other toolkit
    never do) or naming a display that cannot be opened, it answers the one
    line that says so and how to get one; an empty text when the display
    opens. Uses the libX11 that JUCE itself loads. Any thread.
*/
namespace DisplayCheck
{
    juce::String whyNoDisplay();
}
