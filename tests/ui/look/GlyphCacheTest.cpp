#include <gtest/gtest.h>

#include "core/IconGlyphTable.h"
#include "ui/look/GlyphCache.h"
#include "tests/ui/look/SharedIcons.h"
#include "tests/ui/main/RenderProbe.h"

TEST (GlyphCache, NamesFindTheirGlyphOrTheDefault)
{
    const auto& names = IconGlyphTable::names();
    const auto fallback = iconGlyph ("File");

    const std::pair<const char*, const char*> cases[] = {
        { "folderopen", "FolderOpen" },     // whole name, any case
        { "FOLDEROPEN", "FolderOpen" },
        { "pdf", "FilePdfO" },              // first row containing it
        { "sound", "Soundcloud" },
        { "o", "EnvelopeO" },
        { "500PX", "500px" },
        { "close", "Remove" },              // an alias draws its row's glyph
    };
    for (auto& [name, row] : cases)
        EXPECT_EQ (findIconGlyph (names, name, fallback), iconGlyph (row)) << name;

    for (auto* name : { "", "xyz" })
        EXPECT_EQ (findIconGlyph (names, name, fallback), fallback) << name;

    EXPECT_EQ (iconGlyph ("Play"), juce::String::charToString (0xf04b));
}

TEST (GlyphCache, KeysNameTextPixelSizeAndColour)
{
    const auto play = iconGlyph ("Play");
    EXPECT_EQ (glyphCacheKey (play, 16, 0xffffffff), play + "@16@ffffffff");
    EXPECT_EQ (glyphCacheKey (play, 16, 0xff000000), play + "@16@ff000000");
    EXPECT_EQ (glyphCacheKey (play, 20, 0x00000000), play + "@20@0");
    EXPECT_EQ (glyphCacheKey (play, 12, 0x0000ff00), play + "@12@ff00");
    EXPECT_EQ (glyphCacheKey (play, -3, 0x40000000), play + "@-3@40000000");
}

TEST (GlyphCache, ImagesAreSharedPerPixelSizeAndColour)
{
    const auto play = iconGlyph ("Play");

    auto a = getCachedGlyphImage (sharedIcons(), play, 0xffffffff, 16.0f, 1.0f);
    ASSERT_TRUE (a.isValid());
    EXPECT_EQ (a.getWidth(), 16);
    EXPECT_EQ (a.getHeight(), 16);
    EXPECT_GT (RenderProbe::countInked (a, a.getBounds()), 40);

    // Sizes and scales truncating to the same pixel size share one image ...
    EXPECT_TRUE (getCachedGlyphImage (sharedIcons(), play, 0xffffffff, 16.9f, 1.0f) == a);
    EXPECT_TRUE (getCachedGlyphImage (sharedIcons(), play, 0xffffffff, 8.0f, 2.0f) == a);
    // ... found in JUCE's image cache under the key's hash.
    EXPECT_TRUE (juce::ImageCache::getFromHashCode (glyphCacheKey (play, 16, 0xffffffff).hashCode64()) == a);

    // Another colour or size is another image, rendered in that colour.
    auto red = getCachedGlyphImage (sharedIcons(), play, 0xffff0000, 16.0f, 1.0f);
    EXPECT_FALSE (red == a);
    EXPECT_FALSE (getCachedGlyphImage (sharedIcons(), play, 0xffffffff, 17.0f, 1.0f) == a);

    bool sawOpaqueRed = false;
    for (int y = 0; y < red.getHeight(); ++y)
        for (int x = 0; x < red.getWidth(); ++x)
        {
            const auto c = red.getPixelAt (x, y);
            EXPECT_TRUE (c.getAlpha() == 0 || (c.getGreen() == 0 && c.getBlue() == 0)) << x << "," << y;
            sawOpaqueRed |= c == juce::Colour (0xffff0000);
        }
    EXPECT_TRUE (sawOpaqueRed);

    // A glyph wider than its pixel size widens the square; a zero size still gives an image.
    auto wide = getCachedGlyphImage (sharedIcons(), iconGlyph ("CreditCardAlt"), 0xff000000, 16.0f, 1.0f);
    EXPECT_EQ (wide.getWidth(), 21);    // 16 * 2304 / 1792 = 20.6
    EXPECT_EQ (wide.getWidth(), wide.getHeight());
    EXPECT_GE (getCachedGlyphImage (sharedIcons(), play, 0xff000000, 0.0f, 1.0f).getWidth(), 1);
}

TEST (GlyphCache, DrawsAtAPointOrCentred)
{
    const auto stop = iconGlyph ("Stop");   // a filled square: its ink shows where it was drawn

    auto atPoint = RenderProbe::draw (60, 40, "glyph-at-point", [&] (juce::Graphics& g)
    {
        drawCachedGlyph (sharedIcons(), g, stop, 0xff000000, 5, 7, 20.0f);
    });
    EXPECT_GT (RenderProbe::countInked (atPoint, { 5, 7, 20, 20 }), 150);
    EXPECT_EQ (RenderProbe::countInked (atPoint, { 26, 0, 34, 40 }), 0);
    EXPECT_EQ (RenderProbe::countInked (atPoint, { 0, 28, 60, 12 }), 0);

    auto centred = RenderProbe::draw (60, 40, "glyph-centred", [&] (juce::Graphics& g)
    {
        drawCachedGlyph (sharedIcons(), g, stop, 0xff000000, juce::Rectangle<int> (20, 0, 40, 40), 20.0f);
    });
    EXPECT_GT (RenderProbe::countInked (centred, { 30, 10, 20, 20 }), 150);
    EXPECT_EQ (RenderProbe::countInked (centred, { 0, 0, 30, 40 }), 0);
    EXPECT_EQ (RenderProbe::countInked (centred, { 51, 0, 9, 40 }), 0);

    // At scale 2 the image is rendered at 40 pixels and drawn into 20.
    auto scaled = RenderProbe::draw (60, 40, "glyph-centred-scale2", [&] (juce::Graphics& g)
    {
        drawCachedGlyph (sharedIcons(), g, stop, 0xff000000, juce::Rectangle<int> (20, 0, 40, 40), 20.0f, 2.0f);
    });
    EXPECT_EQ (RenderProbe::countInked (scaled, { 0, 0, 30, 40 }), 0);
    EXPECT_GT (RenderProbe::countInked (scaled, { 30, 10, 20, 20 }), 150);
    EXPECT_EQ (getCachedGlyphImage (sharedIcons(), stop, 0xff000000, 20.0f, 2.0f).getWidth(), 40);
}

// An image that is not square, planted in the cache under a glyph's key, is
// drawn whole: its full height, not a slice as tall as it is wide.
TEST (GlyphCache, CentredDrawKeepsTheImageHeight)
{
    const juce::String text ("tall-planted-glyph");
    juce::Image tall (juce::Image::ARGB, 10, 20, true);
    tall.clear ({ 0, 10, 10, 10 }, juce::Colours::black);   // only the lower half is inked
    juce::ImageCache::addImageToCache (tall, glyphCacheKey (text, 20, 0xff000000).hashCode64());

    auto drawn = RenderProbe::draw (40, 40, "glyph-centred-tall", [&] (juce::Graphics& g)
    {
        drawCachedGlyph (sharedIcons(), g, text, 0xff000000, juce::Rectangle<int> (0, 0, 40, 40), 20.0f, 1.0f);
    });
    EXPECT_EQ (RenderProbe::countInked (drawn, { 15, 20, 10, 10 }), 100);
    EXPECT_EQ (RenderProbe::countInked (drawn, drawn.getBounds()), 100);
}
