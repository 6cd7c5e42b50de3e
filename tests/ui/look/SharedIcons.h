#pragma once

#include "app/SharedIconTypeface.h"

/** The icon font, held as the application holds it. */
inline juce::Typeface::Ptr sharedIcons()
{
    static juce::SharedResourcePointer<SharedIconTypeface> holder;
    return holder->getTypeface();
}
