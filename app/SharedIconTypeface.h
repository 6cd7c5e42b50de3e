#pragma once

#include <mutex>
#include <juce_graphics/juce_graphics.h>

/** The one icon typeface of the process, made from the embedded icon font.
    Held through juce::SharedResourcePointer: the first user creates the holder,
    the last releases it. The typeface itself is made when it is first asked
    for, so reading the font never delays the window's first appearance.
    Any thread. */
class SharedIconTypeface
{
public:
    juce::Typeface::Ptr getTypeface();

private:
    std::once_flag made;
    juce::Typeface::Ptr typeface;
};
