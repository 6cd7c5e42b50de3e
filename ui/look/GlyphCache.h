#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Icon glyphs: looking a glyph up by the names recipes and the file list
    use, and drawing glyphs of the icon typeface through JUCE's image cache,
    so that a list of hundreds of rows costs one text layout per distinct
    glyph, pixel size and colour.

    Message thread (inside paint calls). The icon font is made once, from
    the typeface of the first call that renders, and released at shutdown.
*/

/** The glyph of a name: the first row named so ignoring case, else the first
    row whose name contains it ignoring case, else the default. An empty name
    gives the default. */
juce::String findIconGlyph (const juce::StringArray& names, const juce::String& name,
                            const juce::String& defaultGlyph);

/** The glyph of a row of the icon table, by its exact name ("Play"). */
const juce::String& iconGlyph (const char* rowName);

/** The cache key of a glyph image: text, "@", pixel size, "@", ARGB in lower-case hex. */
juce::String glyphCacheKey (const juce::String& text, int pixelSize, juce::uint32 argb);

/** The glyph rendered in the icon font at (int) (size * scale) pixels, from the
    cache when it is there. The image is square: the pixel size, or the glyph's
    width when that is larger (at least 1 pixel). */
juce::Image getCachedGlyphImage (const juce::Typeface::Ptr& typeface, const juce::String& text,
                                 juce::uint32 argb, float size, float scale);

/** Draws the glyph with its top-left corner at (x, y), rendered at the context's pixel scale. */
void drawCachedGlyph (const juce::Typeface::Ptr& typeface, juce::Graphics& g, const juce::String& text,
                      juce::uint32 argb, int x, int y, float size);

/** Draws the glyph centred in the area, rendered at the given scale. */
void drawCachedGlyph (const juce::Typeface::Ptr& typeface, juce::Graphics& g, const juce::String& text,
                      juce::uint32 argb, juce::Rectangle<int> area, float size, float scale);

/** Draws the glyph centred in the area, rendered at the context's pixel scale. */
void drawCachedGlyph (const juce::Typeface::Ptr& typeface, juce::Graphics& g, const juce::String& text,
                      juce::uint32 argb, juce::Rectangle<int> area, float size);
