#pragma once

#include <atomic>
#include <mutex>
#include <juce_graphics/juce_graphics.h>

/**
    A typeface of font data compiled into the program, made on first use.
    Making the process's first typeface reads the system's whole font list,
    so the theme's fonts are made when text is first measured or drawn
    (after the window has appeared), not when the theme is set up. The name
    and style are known beforehand; every metric and glyph comes from the
    typeface made from the data.

    Any thread: the typeface is made once, under a once-flag.
*/
/** A typeface read from TrueType or OpenType data that must outlive it. Its
    glyphs and kerning match JUCE's Linux typeface for the same data, but a
    kerning pair is looked up when a text first uses it, not for every
    character of the font whenever a glyph is loaded. Used as JUCE's
    typefaces are: from one thread at a time. */
juce::Typeface::Ptr makeTypefaceFromFontData (const void* data, size_t size);

//==============================================================================
class EmbeddedTypeface : public juce::Typeface
{
public:
    /** The data must outlive the typeface (binary resources do). */
    EmbeddedTypeface (const juce::String& name, const juce::String& style, const void* data, size_t size);

    /** Whether the typeface has been made from the data yet. */
    bool isMade() const noexcept    { return made.load(); }

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;

private:
    juce::Typeface& face() const;

    const void* data;
    size_t size;
    mutable std::once_flag once;
    mutable std::atomic<bool> made { false };
    mutable juce::Typeface::Ptr typeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedTypeface)
};
