/*
 * Finds icon glyphs by name in the icon table and draws them as images held in JUCE's ImageCache,
 * keyed by text, pixel size and colour. getCachedGlyphImage renders a glyph once into a square
 * ARGB image at physical pixel size, using one icon font shared process-wide and kept by a
 * DeletedAtShutdown singleton. The drawCachedGlyph overloads choose the scale, fetch that image
 * and draw it shrunk back to logical size, either at a top-left point or centred in an area.
 */
#include "ui/look/GlyphCache.h"
#include "core/IconGlyphTable.h"

#include <optional>

namespace
{
    // The font the glyphs are rendered with, made from the first typeface
    // passed in; deleted with the other shutdown objects, before the font
    // engine goes.
    class IconFontHolder : public juce::DeletedAtShutdown
    {
    public:
        // Clearing the instance pointer means a getInstance after shutdown deletion makes a fresh
        // holder instead of returning the deleted one.
        ~IconFontHolder() override { clearSingletonInstance(); }

        std::optional<juce::Font> font;

        JUCE_DECLARE_SINGLETON (IconFontHolder, false)
    };

    JUCE_IMPLEMENT_SINGLETON (IconFontHolder)

    juce::CriticalSection iconFontLock;

    // The first call decides the font for good: a font of its typeface, or JUCE's default font
    // when that typeface is null. Typefaces passed on later calls are ignored, and the lock
    // serialises that first assignment.
    juce::Font iconFont (const juce::Typeface::Ptr& typeface)
    {
        const juce::ScopedLock sl (iconFontLock);
        auto& font = IconFontHolder::getInstance()->font;

        if (! font.has_value())
            font = typeface != nullptr ? juce::Font (typeface) : juce::Font();

        // Returned by value, so a caller can set the height on its copy without changing the
        // shared font.
        return *font;
    }

    float physicalScale (juce::Graphics& g)
    {
        return g.getInternalContext().getPhysicalPixelScaleFactor();
    }

    void drawGlyphImage (juce::Graphics& g, const juce::Image& image, float scale, int x, int y)
    {
        // The image is in physical pixels. Dividing by the scale gives the logical size, so a
        // 40-pixel image at scale 2 is drawn 20 pixels wide.
        const auto w = (float) image.getWidth() / scale;
        const auto h = (float) image.getHeight() / scale;
        g.drawImage (image, x, y, (int) w, (int) h, 0, 0, image.getWidth(), image.getHeight());
    }

    void drawGlyphImageCentred (juce::Graphics& g, const juce::Image& image, float scale, juce::Rectangle<int> area)
    {
        const auto w = (float) image.getWidth() / scale;
        const auto h = (float) image.getHeight() / scale;
        // The centring offset is truncated toward zero. A 20-pixel image in a 25-pixel-wide area
        // starts 2 pixels in from the area's left.
        const auto x = area.getX() + (int) ((float) area.getWidth() * 0.5f - w * 0.5f);
        const auto y = area.getY() + (int) ((float) area.getHeight() * 0.5f - h * 0.5f);
        g.drawImage (image, x, y, (int) w, (int) h, 0, 0, image.getWidth(), image.getHeight());
    }
}

juce::String findIconGlyph (const juce::StringArray& names, const juce::String& name, const juce::String& defaultGlyph)
{
    if (name.isEmpty())
        return defaultGlyph;

    // Row indices of names are used directly as rows of IconGlyphTable, so the array must follow
    // the table's row order. All exact matches are tried before any substring match, so an exact
    // row wins over an earlier row that merely contains the name.
    for (int row = 0; row < names.size(); ++row)
        if (names[row].equalsIgnoreCase (name))
            return IconGlyphTable::glyph (row);

    for (int row = 0; row < names.size(); ++row)
        if (names[row].containsIgnoreCase (name))
            return IconGlyphTable::glyph (row);

    return defaultGlyph;
}

const juce::String& iconGlyph (const char* rowName)
{
    return IconGlyphTable::glyph (IconGlyphTable::rowOf (rowName));
}

juce::String glyphCacheKey (const juce::String& text, int pixelSize, juce::uint32 argb)
{
    // For example, pixel size 24 and colour 0xff000000 give the glyph text followed by
    // "@24@ff000000".
    return text + "@" + juce::String (pixelSize) + "@" + juce::String::toHexString ((int) argb);
}

juce::Image getCachedGlyphImage (const juce::Typeface::Ptr& typeface, const juce::String& text,
                                 juce::uint32 argb, float size, float scale)
{
    // The scale is part of the size, so each display density gets its own image. Size 16 at scale
    // 1.5 renders at 24 pixels, and the fraction is truncated.
    const auto pixelSize = (int) (size * scale);
    const auto hash = glyphCacheKey (text, pixelSize, argb).hashCode64();

    auto image = juce::ImageCache::getFromHashCode (hash);
    if (image.isValid())
        return image;

    auto font = iconFont (typeface);
    font.setHeight ((float) pixelSize);

    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (text));
    // The side is at least 1 and at least the pixel size. A glyph wider than it is tall widens the
    // square to its measured width, so it is never clipped sideways.
    const auto side = juce::jmax (1, pixelSize, textWidth);

    // A cleared image, so everything outside the glyph stays transparent.
    image = juce::Image (juce::Image::ARGB, side, side, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colour (argb));
        g.setFont (font);
        // The glyph is centred in the square. The final true lets drawText shorten text that does
        // not fit with an ellipsis.
        g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, (float) side, (float) side),
                    juce::Justification::centred, true);
    }

    // Stored under the same hash that the lookup above uses, so the next call with the same text,
    // size and colour skips the rendering.
    juce::ImageCache::addImageToCache (image, hash);
    return image;
}

void drawCachedGlyph (const juce::Typeface::Ptr& typeface, juce::Graphics& g, const juce::String& text,
                      juce::uint32 argb, int x, int y, float size)
{
    // The context's physical scale makes the image sharp on high-density displays, and
    // drawGlyphImage divides the same scale back out.
    const auto scale = physicalScale (g);
    drawGlyphImage (g, getCachedGlyphImage (typeface, text, argb, size, scale), scale, x, y);
}

void drawCachedGlyph (const juce::Typeface::Ptr& typeface, juce::Graphics& g, const juce::String& text,
                      juce::uint32 argb, juce::Rectangle<int> area, float size, float scale)
{
    // Uses the caller's scale rather than the context's. That scale sets both the pixel size of
    // the render and the shrink applied when drawing.
    drawGlyphImageCentred (g, getCachedGlyphImage (typeface, text, argb, size, scale), scale, area);
}

void drawCachedGlyph (const juce::Typeface::Ptr& typeface, juce::Graphics& g, const juce::String& text,
                      juce::uint32 argb, juce::Rectangle<int> area, float size)
{
    const auto scale = physicalScale (g);
    drawGlyphImageCentred (g, getCachedGlyphImage (typeface, text, argb, size, scale), scale, area);
}
