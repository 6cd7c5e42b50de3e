#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Marks a shown window as ready for programs that watch the display (the
    start-up benchmark): sets the window property _CUVANTREL_READY to 1, which
    its watchers see as one PropertyNotify event. Message thread only; does
    nothing without a native window.
*/
void markWindowReady (juce::Component& window);
