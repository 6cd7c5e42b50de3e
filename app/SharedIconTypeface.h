#pragma once

#include <juce_graphics/juce_graphics.h>

/** The one icon typeface of the process, made from the embedded icon font.
    Held through juce::SharedResourcePointer: the first user creates it, the last releases it. */
struct SharedIconTypeface
{
    SharedIconTypeface();
    juce::Typeface::Ptr typeface;
};
