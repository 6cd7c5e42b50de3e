#pragma once

#include <juce_core/juce_core.h>

/**
    The icon vocabulary: 786 names, each bound to one glyph of the embedded
    icon font. The row order is part of the script interface (scripts see the
    names in this order as `icon_names`), so rows are never reordered; a row
    that is an alias repeats the glyph of the row before it.

    Constant data, safe to read from any thread.
*/
namespace IconGlyphTable
{
    constexpr int numRows = 786;

    /** The names, null-terminated, in row order ("Glass" first, "Meetup" last). */
    const char* const* nameList();

    /** The names in row order. */
    const juce::StringArray& names();

    /** The code point of a row (U+F000 .. U+F2E0), 0 outside the table. */
    juce::juce_wchar codePoint (int row);

    /** The one-character text of a row's glyph; empty outside the table. */
    const juce::String& glyph (int row);

    /** The row of a name compared exactly, or -1. */
    int rowOf (const juce::String& name);
}
