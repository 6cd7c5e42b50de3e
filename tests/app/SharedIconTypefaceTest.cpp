#include <gtest/gtest.h>
#include "app/SharedIconTypeface.h"

// The typeface is made on first use, once, from the embedded icon font, and
// every user of the holder gets the same one.
TEST (SharedIconTypeface, MadeOnceFromTheEmbeddedFontOnFirstUse)
{
    juce::SharedResourcePointer<SharedIconTypeface> a, b;
    const auto typeface = a->getTypeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface.get(), b->getTypeface().get());
    EXPECT_EQ (typeface->getName(), "FontAwesome");
    EXPECT_GT (juce::Font (typeface).getStringWidth (juce::String::charToString ((juce::juce_wchar) 0xf000)), 0);
}
