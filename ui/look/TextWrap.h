#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Breaks a text into lines that fit a width in a font, the way the window's
    labels and file rows show long texts: the text's own line breaks are
    kept, other breaks come only at spaces, and never between a number and
    the unit or percent sign after it ("-1.1 dBTP", "12 %"), so no word is
    cut and no number loses its unit. A single word wider than the width
    has a line of its own (the caller squeezes or ends it).

    Pure text layout, no component: callable on any thread.
*/
class TextWrap
{
public:
    /** The lines, at most maxLines of them (at least one). When the text needs more,
        the last line ends with "..." after the last whole word that fits. */
    static juce::StringArray lines (const juce::String& text, const juce::Font& font, float width, int maxLines);

    /** Whether lines () shows the text whole on one line. */
    static bool fitsOnOneLine (const juce::String& text, const juce::Font& font, float width);

    static constexpr const char* ellipsis = "...";
};
