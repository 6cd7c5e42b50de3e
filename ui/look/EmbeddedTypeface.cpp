#include "ui/look/EmbeddedTypeface.h"

EmbeddedTypeface::EmbeddedTypeface (const juce::String& typefaceName, const juce::String& typefaceStyle, const void* d, size_t s)
    : juce::Typeface (typefaceName, typefaceStyle), data (d), size (s)
{
}

juce::Typeface& EmbeddedTypeface::face() const
{
    std::call_once (once, [this]
    {
        typeface = juce::Typeface::createSystemTypefaceFor (data, size);
        made = true;
    });
    return *typeface;
}

float EmbeddedTypeface::getAscent() const                { return face().getAscent(); }
float EmbeddedTypeface::getDescent() const               { return face().getDescent(); }
float EmbeddedTypeface::getHeightToPointsFactor() const  { return face().getHeightToPointsFactor(); }
float EmbeddedTypeface::getStringWidth (const juce::String& text)   { return face().getStringWidth (text); }
bool EmbeddedTypeface::getOutlineForGlyph (int glyph, juce::Path& path) { return face().getOutlineForGlyph (glyph, path); }
bool EmbeddedTypeface::isHinted() const                  { return face().isHinted(); }

void EmbeddedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    face().getGlyphPositions (text, glyphs, xOffsets);
}

juce::EdgeTable* EmbeddedTypeface::getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float fontHeight)
{
    return face().getEdgeTableForGlyph (glyph, transform, fontHeight);
}
