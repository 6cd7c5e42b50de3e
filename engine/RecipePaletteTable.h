#pragma once

#include <juce_core/juce_core.h>

/**
    The nine recipe palettes: five colours each, written as six hex digits
    (RRGGBB) and separated by ",". Row 0 is the default; rows 1 to 8 belong to
    the palette names a recipe gives in its header key "palette".

    Used by the recipe selection, the recipe list rows and the theme.
    Thread: any (constant data).
*/
struct RecipePaletteTable
{
    static constexpr int numRows = 9;

    /** The colours text of a row; row 0 for a row out of range. */
    static juce::String getRow (int row);

    /** The row of a palette name, compared exactly; -1 for no named row. */
    static int findNamedRow (const juce::String& name);

    /** The row a selected recipe uses: its named row, else row 0. */
    static int rowForName (const juce::String& name);

    /** A row's colours text read as opaque ARGB values, in order: each piece
        trimmed and unquoted, read as hex; values below 0x1000000 get full
        opacity. */
    static juce::Array<juce::uint32> parseColours (const juce::String& coloursText);
};
