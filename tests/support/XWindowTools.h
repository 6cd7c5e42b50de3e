#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

/** The command-line X tools the window tests drive a display with. */
namespace XWindowTools
{
    /** Where a top-level window's top left corner is on the screen. */
    juce::Point<int> windowPosition (const juce::String& window);

    /** Moves a top-level window as a user would, once it has settled: while a
        first start still lays the window out (slowly on an instrumented build),
        the application may set its bounds from what it knew before the move, and
        the window goes back. So the move is made again until it has held for two
        seconds. False if it never held. */
    bool moveWindow (const juce::String& window, juce::Point<int> to);
}
