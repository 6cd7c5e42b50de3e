#include <gtest/gtest.h>

#include "BinaryData.h"
#include "ui/look/EmbeddedTypeface.h"

// The typeface read from font data must place and draw text exactly as JUCE's
// own typeface for the same data does: same advances, same kerning, same outlines.
TEST (EmbeddedTypeface, MatchesJucesTypefaceForTheSameData)
{
    const std::pair<const char*, int> fonts[] = {
        { BinaryData::OpenSansRegular_ttf, BinaryData::OpenSansRegular_ttfSize },
        { BinaryData::OpenSansBold_ttf, BinaryData::OpenSansBold_ttfSize },
        { BinaryData::QuicksandMedium_ttf, BinaryData::QuicksandMedium_ttfSize },
        { BinaryData::fontawesomewebfont_ttf, BinaryData::fontawesomewebfont_ttfSize },
    };
    // Pairs the Open Sans kerning table moves ("AV", "To", "Ty", "Wa"), a repeated
    // pair, a character the font lacks and the empty text.
    const juce::String texts[] = { "AVATAR To Ty Wa", "AVAV", "Loudness -23.0 LUFS", juce::String::fromUTF8 ("\xe2\x88\xb0x"), "",
                                   juce::String::charToString (0xf001) + juce::String::charToString (0xf0c7) };

    for (auto& [data, size] : fonts)
    {
        const auto ours = makeTypefaceFromFontData (data, (size_t) size);
        const auto juces = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        ASSERT_NE (ours, nullptr);
        EXPECT_EQ (ours->getName(), juces->getName());
        EXPECT_FLOAT_EQ (ours->getAscent(), juces->getAscent());
        EXPECT_FLOAT_EQ (ours->getDescent(), juces->getDescent());

        for (auto& text : texts)
        {
            juce::Array<int> ourGlyphs, juceGlyphs;
            juce::Array<float> ourOffsets, juceOffsets;
            ours->getGlyphPositions (text, ourGlyphs, ourOffsets);
            juces->getGlyphPositions (text, juceGlyphs, juceOffsets);
            EXPECT_EQ (ourGlyphs, juceGlyphs) << ours->getName() << " " << text;
            ASSERT_EQ (ourOffsets.size(), juceOffsets.size());
            for (int i = 0; i < ourOffsets.size(); ++i)
                EXPECT_NEAR (ourOffsets[i], juceOffsets[i], 1.0e-6f) << ours->getName() << " " << text << " at " << i;
            EXPECT_NEAR (ours->getStringWidth (text), juces->getStringWidth (text), 1.0e-6f) << text;

            for (auto glyph : juceGlyphs)
            {
                juce::Path ourPath, jucePath;
                EXPECT_EQ (ours->getOutlineForGlyph (glyph, ourPath), juces->getOutlineForGlyph (glyph, jucePath));
                EXPECT_EQ (ourPath.getBounds(), jucePath.getBounds()) << ours->getName() << " glyph " << glyph;
                EXPECT_TRUE (ourPath.contains (jucePath.getBounds().getCentre())
                             == jucePath.contains (jucePath.getBounds().getCentre())) << glyph;
            }
        }
    }

    // The fixture holds kerning: Open Sans draws "AV" narrower than "A" and "V" apart.
    const auto openSans = makeTypefaceFromFontData (BinaryData::OpenSansRegular_ttf, (size_t) BinaryData::OpenSansRegular_ttfSize);
    EXPECT_LT (openSans->getStringWidth ("AV"), openSans->getStringWidth ("A") + openSans->getStringWidth ("V") - 0.01f);
}

// Data that is no font gives a typeface without glyphs of its own (JUCE's own
// typeface crashes on such data): text is measured in the fallback typeface.
TEST (EmbeddedTypeface, DataThatIsNoFontFallsBackToTheFallbackTypeface)
{
    const char notAFont[] = "not a font at all";
    const auto ours = makeTypefaceFromFontData (notAFont, sizeof (notAFont));
    const auto fallback = juce::Font (juce::Font::getFallbackFontName(), juce::Font::getFallbackFontStyle(), 10.0f).getTypefacePtr();
    ASSERT_NE (fallback, nullptr);
    EXPECT_GT (ours->getStringWidth ("A"), 0.0f);
    EXPECT_FLOAT_EQ (ours->getStringWidth ("A"), fallback->getStringWidth ("A"));
}
