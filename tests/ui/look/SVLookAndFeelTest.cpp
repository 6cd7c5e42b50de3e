/*
 * Checks SVLookAndFeel end to end: how palette texts are parsed and padded, which colours
 * setupTheme writes, which embedded fonts it installs, the geometry helpers for captions,
 * tooltips, property panels and window buttons, and how named buttons, progress bars, labels and
 * alert boxes look when drawn. The Theme fixture gives each TEST_F a themed look and feel.
 * fontName, countNear and inkBands read font data and rendered images. Tests that attach lf to a
 * component detach it again before the component goes out of scope, and the one test that makes lf
 * the default look and feel resets the default to nullptr before returning.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "ui/look/EmbeddedTypeface.h"
#include "ui/look/GlyphCache.h"
#include "ui/look/SVLookAndFeel.h"
#include "ui/look/TextWrap.h"
#include "tests/ui/look/SharedIcons.h"
#include "tests/ui/main/RenderProbe.h"

namespace
{
    // Each TEST_F gets a fresh look and feel whose colours and fonts have already been set by
    // setupTheme. Tests that change paletteColours call setupTheme again so that the table matches
    // the new palette.
    struct Theme : public ::testing::Test
    {
        // sharedIcons is passed uncalled, so the look and feel receives the function itself rather
        // than a typeface.
        SVLookAndFeel lf { sharedIcons };

        // Runs after construction and before each test body, so the tests see the themed colour
        // table and fonts.
        void SetUp() override { lf.setupTheme(); }

        // Gives the stored colour as one 0xAARRGGBB number, so that it compares exactly with the
        // hex literals in the tables below.
        juce::uint32 argb (int colourId) { return lf.findColour (colourId).getARGB(); }
    };

    // One name record (platform 3, English) of a TrueType font's name table.
    juce::String fontName (const char* data, int size, int nameId)
    {
        // Reads a big-endian unsigned 16-bit value at a byte offset. Each byte is cast to uint8
        // first so that a high byte does not sign-extend: the bytes 0x01 0x02 give 258.
        auto u16 = [data] (int at) { return (int) (((juce::uint8) data[at] << 8) | (juce::uint8) data[at + 1]); };
        // Joins two 16-bit reads, the high half first, into the 32-bit offsets the table directory
        // stores.
        auto u32 = [&] (int at) { return (u16 (at) << 16) | u16 (at + 2); };

        // TrueType keeps the table count at byte 4 and the table directory from byte 12 on, in
        // 16-byte entries that each begin with a four-character tag.
        for (int table = 0; table < u16 (4); ++table)
        {
            const auto entry = 12 + 16 * table;
            if (juce::String (data + entry, 4) != "name")
                continue;

            // Byte 8 of a directory entry is the table's offset from the start of the file. Inside
            // the name table, byte 2 holds the record count and byte 4 the offset from the table
            // to its string storage.
            const auto base = u32 (entry + 8);
            const auto strings = base + u16 (base + 4);
            for (int record = 0; record < u16 (base + 2); ++record)
            {
                // Name records are 12 bytes long and start at byte 6 of the table: platform at 0,
                // name id at 6, length at 8 and string offset at 10. A record is read only if it
                // is platform 3 and its string ends within size.
                const auto r = base + 6 + 12 * record;
                if (u16 (r) == 3 && u16 (r + 6) == nameId && strings + u16 (r + 10) + u16 (r + 8) <= size)
                {
                    juce::String text;
                    // Platform 3 strings are UTF-16 big-endian, so the loop steps two bytes at a
                    // time and turns each 16-bit unit into one character.
                    for (int i = 0; i < u16 (r + 8); i += 2)
                        text += juce::String::charToString ((juce::juce_wchar) u16 (strings + u16 (r + 10) + i));
                    return text;
                }
            }
        }
        // A font with no name table, or with no matching platform 3 record, gives the empty
        // string.
        return {};
    }

    // Fixes the default colour tolerance for this file at 8 and leaves the counting to
    // RenderProbe.
    int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
    {
        return RenderProbe::countNear (image, area, colour, tolerance);
    }

    // Heights of the runs of rows that hold ink.
    juce::Array<int> inkBands (const juce::Image& image)
    {
        // Each element is one band's height in rows. Rows 3 to 5 and 10 to 11 inked in a 20-row
        // image give { 3, 2 }.
        juce::Array<int> bands;
        int run = 0;
        // The loop goes one row past the last (y equal to the height), so a band that reaches the
        // bottom edge is still closed and added.
        for (int y = 0; y <= image.getHeight(); ++y)
        {
            // A row counts as inked when countInked, with threshold 100, finds at least one pixel
            // in that one-pixel-high strip.
            if (y < image.getHeight() && RenderProbe::countInked (image, { 0, y, image.getWidth(), 1 }, 100) > 0)
                ++run;
            else if (run > 0)
            {
                bands.add (run);
                run = 0;
            }
        }
        return bands;
    }
}

//==============================================================================
TEST (ThemePalette, TextsParseAsFiveOpaqueColours)
{
    // The cases show the parsing rules. Hex digits may be upper or lower case. Missing or
    // unreadable entries become opaque black. Characters that are not hex digits are skipped, so
    // "#12 34" reads as 001234. Of a longer run of digits the last six are kept, so 8899aabbcc
    // gives aabbcc. Empty text gives five opaque blacks.
    const std::pair<const char*, juce::Array<juce::uint32>> cases[] = {
        { SVLookAndFeel::defaultPalette, { 0xff5e5e5e, 0xff777777, 0xff5e71e8, 0xffeeeeee, 0xffffffff } },
        { "5E71E8,5e71e8,AbCdEf,ABCDEF,000000", { 0xff5e71e8, 0xff5e71e8, 0xffabcdef, 0xffabcdef, 0xff000000 } },
        { "112233,445566", { 0xff112233, 0xff445566, 0xff000000, 0xff000000, 0xff000000 } },
        { "xyz,#12 34,,ghij,8899aabbcc", { 0xff000000, 0xff001234, 0xff000000, 0xff000000, 0xffaabbcc } },
        { "", { 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000 } },
    };

    for (auto& [text, expected] : cases)
    {
        juce::Array<juce::uint32> got;
        // paletteFromText is static, so no look and feel is needed just to parse.
        for (auto c : SVLookAndFeel::paletteFromText (text))
            got.add (c.getARGB());
        EXPECT_EQ (got, expected) << text;
    }
}

// setPalette pads a short recipe row to five colours by brightening its last colour step by step.
TEST (ThemePalette, ARecipeRowIsPaddedToFiveWithBrighterColours)
{
    SVLookAndFeel lf { sharedIcons };

    // 0x1e1b0f has no alpha byte and comes out opaque. 0x806e643c keeps its 0x80 alpha. The two
    // padded colours are derived from the third.
    lf.setPalette ({ 0x1e1b0f, 0xff3e371a, 0x806e643c });
    ASSERT_EQ (lf.paletteColours.size(), 5);
    EXPECT_EQ (lf.paletteColours[0].getARGB(), 0xff1e1b0fu);
    EXPECT_EQ (lf.paletteColours[1].getARGB(), 0xff3e371au);
    EXPECT_EQ (lf.paletteColours[2].getARGB(), 0x806e643cu);           // a larger value keeps its alpha
    // Each channel follows the existing formula. Red 0x6e = 110 gives 255 - 145 / 1.2 = 134.2,
    // which is 0x86. Repeating the step from the fourth colour gives 255 - 121 / 1.2 = 154.2,
    // which is 0x9a for the fifth.
    EXPECT_EQ (lf.paletteColours[3].getARGB(), 0x80867d5cu);           // 255 - (255 - c) / 1.2
    EXPECT_EQ (lf.paletteColours[4].getARGB(), 0x809a9277u);

    // An empty row leaves no colours. paletteColour for a missing index then answers 0,
    // transparent black, rather than failing.
    lf.setPalette ({});
    EXPECT_TRUE (lf.paletteColours.isEmpty());
    EXPECT_EQ (lf.paletteColour (0).getARGB(), 0u);
}

// The default palette, then every colour id that setupTheme writes from it.
TEST_F (Theme, DefaultPaletteFillsTheColourTable)
{
    juce::Array<juce::uint32> palette;
    for (auto c : lf.paletteColours)
        palette.add (c.getARGB());
    EXPECT_EQ (palette, (juce::Array<juce::uint32> { 0xff5e5e5e, 0xff777777, 0xff5e71e8, 0xffeeeeee, 0xffffffff }));

    // Ids that take a palette colour track it: the button and slider colours take the third
    // colour, and the rotary outline takes the second. The rest are fixed values, and the tree's
    // selected background is the third colour with zero alpha.
    const std::pair<int, juce::uint32> table[] = {
        { juce::TextEditor::highlightColourId, 0xff83acf0 },
        { juce::TextEditor::highlightedTextColourId, 0xff141305 },
        { juce::TextEditor::backgroundColourId, 0xfff6f6f6 },
        { juce::TextEditor::textColourId, 0xff000000 },
        { juce::TextEditor::focusedOutlineColourId, 0xffe1e1e1 },
        { juce::TextEditor::shadowColourId, 0xffbbbbbb },
        { juce::ListBox::outlineColourId, 0xffe4e4e4 },
        { juce::ListBox::backgroundColourId, 0xbefdfdfd },
        { juce::Label::textColourId, 0xff14181a },
        { juce::TextButton::buttonOnColourId, 0xff4350a5 },     // 0x5e71e8 darker by 0.4
        { juce::TextButton::buttonColourId, 0xff5e71e8 },
        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::TextButton::textColourOffId, 0xffffffff },
        { juce::ComboBox::outlineColourId, 0xffc4c4c4 },
        { juce::PopupMenu::textColourId, 0xff4b4b4b },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffcbcbcb },
        { juce::PopupMenu::highlightedTextColourId, 0xff4b4b4b },
        { juce::ProgressBar::backgroundColourId, 0xbefdfdfd },
        { juce::ProgressBar::foregroundColourId, 0xff4d90fe },
        { juce::TreeView::dragAndDropIndicatorColourId, 0xff5e71e8 },
        { juce::TreeView::selectedItemBackgroundColourId, 0x005e71e8 },
        { juce::Slider::thumbColourId, 0xff5e71e8 },
        { juce::Slider::rotarySliderFillColourId, 0xff5e71e8 },
        { juce::Slider::rotarySliderOutlineColourId, 0xff777777 },
    };

    // A second set-up with the same palette writes the same table.
    for (int pass = 0; pass < 2; ++pass)
    {
        // setupTheme runs at the end of each pass, so the second pass checks the table after a
        // repeated set-up with the same palette.
        for (auto& [id, value] : table)
            EXPECT_EQ (argb (id), value) << "pass " << pass << " colour id 0x" << juce::String::toHexString (id);
        lf.setupTheme();
    }

    // Colours the theme leaves alone keep the base look and feel's values.
    EXPECT_EQ (lf.findColour (juce::ScrollBar::thumbColourId), juce::LookAndFeel_V3().findColour (juce::ScrollBar::thumbColourId));
}

// With only two colours, every id drawn from the third colour reads as 0 (transparent). The rotary
// outline keeps the second colour, and the fixed highlight and progress colours do not change.
TEST_F (Theme, ATwoColourPaletteLeavesItsThirdColourTransparent)
{
    lf.paletteColours = { juce::Colour (0xff112233), juce::Colour (0xff445566) };

    for (int pass = 0; pass < 2; ++pass)
    {
        lf.setupTheme();
        // The two-colour list is not padded by setupTheme, even on the second pass.
        EXPECT_EQ (lf.paletteColours.size(), 2);
        EXPECT_EQ (argb (juce::TextButton::buttonColourId), 0u);
        EXPECT_EQ (argb (juce::TextButton::buttonOnColourId), 0u);
        EXPECT_EQ (argb (juce::TreeView::dragAndDropIndicatorColourId), 0u);
        EXPECT_EQ (argb (juce::TreeView::selectedItemBackgroundColourId), 0u);
        EXPECT_EQ (argb (juce::Slider::thumbColourId), 0u);
        EXPECT_EQ (argb (juce::Slider::rotarySliderFillColourId), 0u);
        EXPECT_EQ (argb (juce::Slider::rotarySliderOutlineColourId), 0xff445566u);
        EXPECT_EQ (argb (juce::TextEditor::highlightColourId), 0xff83acf0u);
        EXPECT_EQ (argb (juce::ProgressBar::foregroundColourId), 0xff4d90feu);
    }

    // The bar's and the tooltip's backgrounds need a fifth colour: both are transparent.
    double value = 0.5;
    // The bar keeps a reference to value, which is declared first so that it lives longer than the
    // bar.
    juce::ProgressBar bar { value };
    bar.setSize (100, 10);
    auto half = RenderProbe::draw (100, 10, "progress-two-colour-palette", [&] (juce::Graphics& g)
    {
        lf.drawProgressBar (g, bar, 100, 10, 0.5, {});
    });
    // At x 80 the pixel lies past the 0.5 fill, where the missing fifth colour leaves it
    // transparent. At x 20 it lies in the fill, drawn in the second colour.
    EXPECT_EQ (half.getPixelAt (80, 5).getAlpha(), 0);
    EXPECT_EQ (half.getPixelAt (20, 5).getARGB(), 0xff445566u);

    auto tip = RenderProbe::draw (60, 20, "tooltip-two-colour-palette", [&] (juce::Graphics& g)
    {
        lf.drawTooltip (g, "tip", 60, 20);
    });
    // A tooltip pixel inside its background is transparent for the same reason.
    EXPECT_EQ (tip.getPixelAt (1, 1).getAlpha(), 0);
}

// Three palettes: none at all, a full five-colour one, and a single white.
TEST_F (Theme, SelectedTreeRowsGetNoBackgroundFromAnyPalette)
{
    for (auto* palette : { "", "271e25,7a4e75,b090ac,ccc2ca,eae4e9", "ffffff" })
    {
        lf.paletteColours.clear();
        // An empty text is skipped, so the list stays empty. Parsing it would instead add five
        // opaque blacks.
        if (*palette != 0)
            for (auto c : SVLookAndFeel::paletteFromText (palette))
                lf.paletteColours.add (c);
        lf.setupTheme();
        // Whatever the palette, the selected row background keeps alpha 0.
        EXPECT_EQ (lf.findColour (juce::TreeView::selectedItemBackgroundColourId).getAlpha(), 0) << palette;
    }
}

// Each of the three text fonts must be an EmbeddedTypeface at height 25, named as its font data
// names itself, and must measure and draw as JUCE's typeface made from the same data.
TEST_F (Theme, TextFontsAreTheEmbeddedOnesAtHeight25)
{
    const std::tuple<juce::Font*, const char*, const char*, const char*, int, const char*> fonts[] = {
        { &lf.regularFont, "Open Sans", "Regular", BinaryData::OpenSansRegular_ttf, BinaryData::OpenSansRegular_ttfSize, "Version 1.10" },
        { &lf.boldFont, "Open Sans", "Bold", BinaryData::OpenSansBold_ttf, BinaryData::OpenSansBold_ttfSize, "Version 1.10" },
        { &lf.uiFont, "Quicksand Medium", "Regular", BinaryData::QuicksandMedium_ttf, BinaryData::QuicksandMedium_ttfSize, "Version 3.000" },
    };

    // A fresh set-up makes new typefaces, so none of them has been measured yet when isMade is
    // first checked.
    lf.setupTheme();
    for (auto& [font, family, style, bytes, size, version] : fonts)
    {
        // The typeface reads its data only when text is first measured.
        auto* embedded = dynamic_cast<EmbeddedTypeface*> (font->getTypefacePtr().get());
        // ASSERT stops the test if the font holds some other kind of typeface, because the later
        // calls would then use a null pointer.
        ASSERT_NE (embedded, nullptr) << family;
        EXPECT_FALSE (embedded->isMade()) << family;

        EXPECT_EQ (font->getTypefaceName(), family);
        EXPECT_EQ (font->getTypefaceStyle(), style);
        EXPECT_EQ (font->getHeight(), 25.0f) << family;
        // Name id 1 is the family and id 5 the version string stored in the embedded data itself.
        EXPECT_EQ (fontName (bytes, size, 1), family);
        EXPECT_EQ (fontName (bytes, size, 5), version);

        // Measured and drawn, it is the face of the embedded data.
        const auto direct = juce::Font (juce::Typeface::createSystemTypefaceFor (bytes, (size_t) size)).withHeight (25.0f);
        EXPECT_EQ (direct.getTypefaceName(), family);
        EXPECT_EQ (direct.getTypefaceStyle(), style);
        // The same string width and ascent as a font built directly on JUCE's typeface for those
        // bytes, at the same height.
        EXPECT_FLOAT_EQ (font->getStringWidthFloat ("Cuvantrel 0123"), direct.getStringWidthFloat ("Cuvantrel 0123")) << family;
        EXPECT_FLOAT_EQ (font->getAscent(), direct.getAscent()) << family;
        EXPECT_GT (font->getStringWidthFloat ("Cuvantrel"), 50.0f) << family;
        // Measuring made the typeface read its data, so reading is lazy.
        EXPECT_TRUE (embedded->isMade());
    }

    // The icon font's data as well.
    EXPECT_EQ (fontName (BinaryData::fontawesomewebfont_ttf, BinaryData::fontawesomewebfont_ttfSize, 1), "FontAwesome");
    // The icon font is checked only through its data and the name of the shared icon typeface, not
    // through lf's text fonts.
    EXPECT_EQ (fontName (BinaryData::fontawesomewebfont_ttf, BinaryData::fontawesomewebfont_ttfSize, 5), "Version 4.7.0 2016");
    EXPECT_EQ (sharedIcons()->getName(), "FontAwesome");

    // Drawn text is the embedded face's.
    auto drawn = [&] (const juce::Font& font, const juce::String& name)
    {
        // Draws "Cuvantrel" in black, left-aligned and vertically centred in 200 by 40 pixels.
        return RenderProbe::draw (200, 40, name, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::black);
            g.setFont (font);
            g.drawText ("Cuvantrel", 0, 0, 200, 40, juce::Justification::centredLeft, false);
        });
    };
    const auto quicksand = juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::QuicksandMedium_ttf,
                                                                                (size_t) BinaryData::QuicksandMedium_ttfSize)).withHeight (25.0f);
    const auto a = drawn (lf.uiFont, "font-ui"), b = drawn (quicksand, "font-quicksand-direct");
    // A pixel-by-pixel comparison. Zero differences means the two renderings are identical, and
    // the ink count below rules out two blank images.
    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
    EXPECT_GT (RenderProbe::countInked (a, a.getBounds()), 100);

    // A set-up makes new typefaces of the same faces.
    const auto before = lf.uiFont.getTypefacePtr();
    // Another set-up replaces the typeface object but keeps the same face.
    lf.setupTheme();
    EXPECT_NE (lf.uiFont.getTypefacePtr(), before);
    EXPECT_EQ (lf.uiFont.getTypefaceName(), "Quicksand Medium");
}

//==============================================================================
TEST (LookAndFeelGeometry, CaptionFontHeightFitsTheTextToTheWidth)
{
    // The rows fit 25 × 0.9 × width / (text − 15), capped at 22 and floored at 10. For example,
    // 140 in 100 gives 2250 / 125 = 18, and 265 gives 9, which is raised to 10.
    const std::tuple<int, int, float> cases[] = {   // text width, button width, height
        { 10, 100, 10.0f },       // narrower than 15 pixels
        { 15, 100, 22.0f },       // exactly 15: no limit from the width
        { 16, 100, 22.0f },
        { 115, 100, 22.0f },      // 22.5
        { 140, 100, 18.0f },
        { 215, 100, 11.25f },
        { 265, 100, 10.0f },      // 9
        { 215, 200, 22.0f },
    };
    for (auto& [text, width, height] : cases)
        EXPECT_FLOAT_EQ (SVLookAndFeel::captionFontHeight (25.0f, text, width), height) << text << " in " << width;

    // A zero width gives 0 whatever the text width is.
    EXPECT_EQ (SVLookAndFeel::captionFontHeight (25.0f, 100, 0), 0.0f);   // nothing to draw into
}

TEST (LookAndFeelGeometry, TooltipsOpenAwayFromTheCentreAndStayInsideTheParent)
{
    SVLookAndFeel lf { sharedIcons };
    // The pointer cases sit one in each quadrant around the centre (500, 350).
    const juce::Rectangle<int> parent (100, 50, 800, 600);   // centre (500, 350)
    const juce::String text ("A tip of a few more words");
    const auto layout = SVLookAndFeel::layoutTooltipText (text, juce::Colours::black);
    // The tooltip is the text layout plus 20 pixels in each direction.
    const auto w = (int) layout.getWidth(), h = (int) layout.getHeight();
    ASSERT_GT (w, 50);

    const std::tuple<juce::Point<int>, bool, bool> quadrants[] = {   // pointer, opens left, opens up
        { { 300, 200 }, false, false }, { { 700, 200 }, true, false },
        { { 300, 500 }, false, true },  { { 700, 500 }, true, true },
    };
    // Opening right puts x 20 past the pointer, and opening left puts the right edge 20 before it.
    // Opening down puts y 5 below the pointer, and opening up puts the bottom edge 5 above it.
    for (auto& [pointer, left, up] : quadrants)
    {
        const auto r = lf.getTooltipBounds (text, pointer, parent);
        EXPECT_EQ (r.getWidth(), w + 20);
        EXPECT_EQ (r.getHeight(), h + 20);
        EXPECT_EQ (left ? r.getRight() : r.getX(), left ? pointer.x - 20 : pointer.x + 20) << pointer.toString();
        EXPECT_EQ (up ? r.getBottom() : r.getY(), up ? pointer.y - 5 : pointer.y + 5) << pointer.toString();
    }

    // Near the parent's edges the tip is moved back inside.
    const juce::Rectangle<int> small (0, 0, 300, 200);
    // With w above 130, a tip 20 pixels beside a pointer at x 140 or 160 cannot fit inside the
    // 300-pixel-wide parent.
    ASSERT_GT (w, 130);
    // (140, 20) opens right and down and is pushed back to the right edge. (160, 190) lies right
    // of the centre at 150 and below 100, so it opens left and up and is pushed to x 0. (140, 101)
    // opens right and up and is pushed to the right edge.
    const std::tuple<juce::Point<int>, juce::Rectangle<int>> clamped[] = {
        { { 140, 20 }, { 300 - (w + 20), 25, w + 20, h + 20 } },     // would leave on the right
        { { 160, 190 }, { 0, 190 - 5 - (h + 20), w + 20, h + 20 } }, // would leave on the left
        { { 140, 101 }, { 300 - (w + 20), 101 - 5 - (h + 20), w + 20, h + 20 } },
    };
    for (auto& [pointer, expected] : clamped)
        EXPECT_EQ (lf.getTooltipBounds (text, pointer, small), expected) << pointer.toString();
}

TEST (LookAndFeelGeometry, PropertyPanelsLayOutLabelsAndSections)
{
    SVLookAndFeel lf { sharedIcons };

    juce::TextPropertyComponent wide (juce::Value(), "Output folder", 100, false), narrow (juce::Value(), "Name", 100, false);
    wide.setSize (900, 30);
    narrow.setSize (300, 30);
    // Both content areas sit one pixel down and end one pixel short of the right edge: 200 + 699 =
    // 899 and 100 + 199 = 299.
    EXPECT_EQ (lf.getPropertyComponentContentPosition (wide), juce::Rectangle<int> (200, 1, 699, 27));
    EXPECT_EQ (lf.getPropertyComponentContentPosition (narrow), juce::Rectangle<int> (100, 1, 199, 27));

    // Only an untitled section has no header.
    EXPECT_EQ (lf.getPropertyPanelSectionHeaderHeight (""), 0);
    EXPECT_EQ (lf.getPropertyPanelSectionHeaderHeight ("Folders"), 40);

    // A panel places a titled section's rows below a 40-pixel header, an untitled one's at the top.
    // (Sections read their header height from the look and feel when they are made: the default one.)
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    juce::PropertyPanel panel;
    panel.setSize (600, 300);
    // addSection takes ownership of these rows, so they are not deleted here. panel.clear() below
    // deletes them.
    auto* titled = new juce::TextPropertyComponent (juce::Value(), "Output folder", 100, false);
    auto* untitled = new juce::TextPropertyComponent (juce::Value(), "Name", 100, false);
    panel.addSection ("Folders", { titled });
    panel.addSection ("", { untitled });
    EXPECT_EQ (titled->getY(), 40);
    EXPECT_EQ (untitled->getY(), 0);
    // The section component holds the 40-pixel header and the single row.
    EXPECT_EQ (titled->getParentComponent()->getHeight(), 40 + titled->getHeight());
    // The rows are deleted before the default look and feel is reset. Leaving the default set
    // would keep this local lf in use after the test returns.
    panel.clear();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (LookAndFeelGeometry, WindowButtonsAreRoundInTheirColours)
{
    SVLookAndFeel lf { sharedIcons };

    // The three title-bar button types, each with the name and fill colour the made button must
    // have.
    const std::tuple<int, const char*, juce::uint32> made[] = {
        { juce::DocumentWindow::minimiseButton, "minimise", 0xffffbd35 },
        { juce::DocumentWindow::maximiseButton, "maximise", 0xff00cc4b },
        { juce::DocumentWindow::closeButton, "close", 0xffff5d56 },
    };
    for (auto& [type, name, colour] : made)
    {
        // The caller owns the returned button, so it is wrapped in a unique_ptr.
        std::unique_ptr<juce::Button> button (lf.createDocumentWindowButton (type));
        ASSERT_NE (button, nullptr) << type;
        EXPECT_EQ (button->getName(), name);
        button->setSize (20, 16);

        // The button must be of the look and feel's round class for paintButton to be called on it
        // directly.
        auto* round = dynamic_cast<SVLookAndFeel::OSXWindowButton*> (button.get());
        ASSERT_NE (round, nullptr);
        // The two flags are "mouse over" and "button down". Only the hover state changes between
        // the two renders.
        auto idle = RenderProbe::draw (20, 16, juce::String ("window-button-") + name, [&] (juce::Graphics& g) { round->paintButton (g, false, false); });
        auto over = RenderProbe::draw (20, 16, juce::String ("window-button-") + name + "-over", [&] (juce::Graphics& g) { round->paintButton (g, true, false); });

        // A 12-pixel circle centred in the button, its symbol only under the mouse.
        EXPECT_EQ (idle.getPixelAt (10, 8).getARGB(), colour) << name;
        // Pixels at x 1 and x 18 lie outside a 12-pixel circle centred at x 10, so they stay
        // transparent.
        EXPECT_EQ (idle.getPixelAt (1, 8).getAlpha(), 0) << name;
        EXPECT_EQ (idle.getPixelAt (18, 8).getAlpha(), 0) << name;
        EXPECT_GT (RenderProbe::countInked (idle, { 4, 2, 12, 12 }), 100);
        // Counts the pixels that lose more than 0.1 brightness under the mouse, which is where the
        // symbol is drawn.
        int darker = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x)
                darker += over.getPixelAt (x, y).getBrightness() < idle.getPixelAt (x, y).getBrightness() - 0.1f ? 1 : 0;
        EXPECT_GT (darker, 6) << name;
    }

    // Ids that are none of the three button types, including 0 and negative values, give no
    // button.
    for (int other : { 0, 3, 5, 8, -1 })
        EXPECT_EQ (std::unique_ptr<juce::Button> (lf.createDocumentWindowButton (other)), nullptr) << other;
}

//==============================================================================
TEST_F (Theme, TheStartButtonShowsPlayAboveRun)
{
    const auto white = juce::Colour (0xffffffff);
    juce::Image renders[2];
    const char* names[] = { "startButton", "cancelButton" };

    // The component name picks the drawing. The button text "ignored" is set only to show that it
    // never appears.
    for (int i = 0; i < 2; ++i)
    {
        juce::TextButton button (names[i]);
        button.setButtonText ("ignored");
        button.setLookAndFeel (&lf);
        button.setSize (100, 90);
        renders[i] = RenderProbe::render (button, juce::String ("named-") + names[i]);
        // The look and feel is detached before the button goes out of scope.
        button.setLookAndFeel (nullptr);
    }

    // Glyph square at ((100 - 20) / 2, (90 - 20) / 2 - 8); the word below y = 90 / 2 + 7.
    const juce::Rectangle<int> glyph (40, 27, 20, 20), word (0, 52, 100, 38);
    // Both renders use the same layout: a glyph above and a word below.
    const auto& start = renders[0];
    const auto& cancel = renders[1];

    // Play is a triangle pointing right: more ink in its left third than its right.
    EXPECT_GT (countNear (start, glyph.withWidth (7), white), 2 * countNear (start, glyph.withTrimmedLeft (13), white));
    // Stop is a square: both thirds about alike.
    EXPECT_NEAR (countNear (cancel, glyph.withWidth (7), white), countNear (cancel, glyph.withTrimmedLeft (13), white), 12);

    // The words: "Run" is narrower than "Cancel"; nothing of "ignored" is drawn.
    EXPECT_GT (countNear (start, word, white), 20);
    // Returns the distance between the leftmost and rightmost columns of the word band (rows 52 to
    // 89) that hold near-white ink.
    auto inkWidth = [&] (const juce::Image& image)
    {
        int left = 100, right = 0;
        for (int x = 0; x < 100; ++x)
            if (countNear (image, { x, 52, 1, 38 }, white) > 0)
                left = juce::jmin (left, x), right = juce::jmax (right, x);
        return right - left;
    };
    // "Run" is narrower than "Cancel", which shows which word each named button draws.
    EXPECT_LT (inkWidth (start), inkWidth (cancel));
    // Nothing white is drawn above row 22, and the glyph starts at row 27.
    EXPECT_EQ (countNear (start, { 0, 0, 100, 22 }, white), 0);
    // The five-row gap between glyph and word holds nothing white, even at tolerance 60.
    EXPECT_EQ (countNear (start, { 0, 47, 100, 5 }, white, 60), 0);

    // The background is the palette's button colour, 90 % opaque.
    EXPECT_TRUE (RenderProbe::near (start.getPixelAt (5, 5), lf.findColour (juce::TextButton::buttonColourId)
                                                                    .withMultipliedSaturation (0.9f).withMultipliedAlpha (0.9f)));
}

// The cloud button draws in its own blue when toggled on. No named icon button gets the highlight
// wash, though a plain text button does.
TEST_F (Theme, TheCloudButtonIsColouredWhenOnAndNeverWashed)
{
    auto renderToggled = [&] (const char* name, bool on)
    {
        juce::TextButton button (name);
        button.setLookAndFeel (&lf);
        // With the button's own colours transparent, only the look and feel's drawing shows.
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button.setToggleState (on, juce::dontSendNotification);
        button.setSize (60, 60);
        auto image = RenderProbe::render (button, juce::String (name) + (on ? "-on" : "-off"));
        button.setLookAndFeel (nullptr);
        return image;
    };

    const auto cloudBlue = juce::Colour (0xff668cf4);
    // The wash is the second palette colour at alpha 0x4c.
    const auto wash = lf.paletteColours[1].withAlpha ((juce::uint8) 0x4c);

    auto cloudOn = renderToggled ("onlineRecipesButton", true);
    // Tolerance 0 counts only pixels that are exactly the cloud blue.
    EXPECT_GT (countNear (cloudOn, cloudOn.getBounds(), cloudBlue, 0), 300);
    EXPECT_EQ (cloudOn.getPixelAt (1, 1).getAlpha(), 0);

    auto cloudOff = renderToggled ("onlineRecipesButton", false);
    // When off, nothing is near the blue. Instead the cloud is drawn as black at alpha 0x40.
    EXPECT_EQ (countNear (cloudOff, cloudOff.getBounds(), cloudBlue, 40), 0);
    EXPECT_GT (countNear (cloudOff, cloudOff.getBounds(), juce::Colour (0x40000000), 3), 300);

    auto searchOn = renderToggled ("filtermenuButton", true);
    // A toggled search button leaves its corner transparent: it gets no wash.
    EXPECT_EQ (searchOn.getPixelAt (1, 1).getAlpha(), 0);

    auto textOn = renderToggled ("anyButton", true);
    // A button with any other name that is toggled on gets the wash in its corner.
    EXPECT_TRUE (RenderProbe::near (textOn.getPixelAt (1, 1), wash)) << textOn.getPixelAt (1, 1).toString();

    // Highlighted: a transparent button gets the wash, an opaque one only its contrasting colour.
    juce::TextButton plain ("plain");
    plain.setSize (30, 30);
    // A default Colour is transparent black, so that case is washed. The opaque blue is not.
    for (auto [background, washed] : { std::pair { juce::Colour(), true }, std::pair { juce::Colour (0xff204080), false } })
    {
        plain.setColour (juce::TextButton::buttonColourId, background);
        auto image = RenderProbe::draw (30, 30, washed ? "highlighted-transparent" : "highlighted-opaque", [&] (juce::Graphics& g)
        {
            // The arguments are an empty background colour, highlighted true and down false.
            lf.drawButtonBackground (g, plain, {}, true, false);
        });
        EXPECT_EQ (RenderProbe::near (image.getPixelAt (15, 15), wash), washed) << image.getPixelAt (15, 15).toString();
    }
}

TEST_F (Theme, ProgressBarsStripeWhenIndeterminateAndSpinWhenSquare)
{
    double value = 0.0;
    juce::ProgressBar bar (value);
    bar.setLookAndFeel (&lf);
    // The bar draws on the fifth palette colour and fills with the second.
    const auto background = lf.paletteColours[4];
    const auto foreground = lf.paletteColours[1];

    bar.setSize (200, 20);
    auto striped = RenderProbe::draw (200, 20, "progress-indeterminate", [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 200, 20, -1.0, {}); });
    // An indeterminate stripe is the foreground at 85 % alpha laid over the background.
    const auto stripe = background.overlaidWith (foreground.withMultipliedAlpha (0.85f));
    int runs = 0, stripePixels = 0, backgroundPixels = 0;
    bool wasStripe = false;
    // Scans row 10 from x 20 to 179. A run is counted each time a stripe pixel follows a pixel
    // that is not a stripe.
    for (int x = 20; x < 180; ++x)
    {
        const auto isStripe = RenderProbe::near (striped.getPixelAt (x, 10), stripe, 3);
        runs += isStripe && ! wasStripe ? 1 : 0;
        wasStripe = isStripe;
        stripePixels += isStripe ? 1 : 0;
        backgroundPixels += RenderProbe::near (striped.getPixelAt (x, 10), background, 3) ? 1 : 0;
    }
    EXPECT_GT (stripePixels, 60);
    EXPECT_GT (backgroundPixels, 60);
    EXPECT_GE (runs, 3);   // a stripe every 40 pixels

    auto half = RenderProbe::draw (200, 20, "progress-half", [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 200, 20, 0.5, "50%"); });
    // At 0.5 the left half is opaque foreground and the right half background.
    EXPECT_EQ (half.getPixelAt (40, 3).getARGB(), foreground.getARGB());
    EXPECT_EQ (half.getPixelAt (160, 3).getARGB(), background.getARGB());
    EXPECT_EQ (half.getPixelAt (0, 0).getAlpha(), 0);                    // rounded ends

    // A square bar is drawn as a spinner ring instead of a bar.
    bar.setSize (40, 40);
    auto spinner = RenderProbe::draw (40, 40, "progress-square", [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 40, 40, -1.0, {}); });
    EXPECT_EQ (spinner.getPixelAt (20, 20).getAlpha(), 0);               // a ring, not a filled bar
    EXPECT_EQ (spinner.getPixelAt (10, 10).getAlpha(), 0);
    int ringInk = 0;
    // Four points about 18 pixels from the centre, one on each side, must all be on the ring.
    for (auto [x, y] : { std::pair { 2, 20 }, std::pair { 37, 20 }, std::pair { 20, 2 }, std::pair { 20, 37 } })
        ringInk += spinner.getPixelAt (x, y).getAlpha() > 100 ? 1 : 0;
    EXPECT_EQ (ringInk, 4);
    EXPECT_GT (countNear (spinner, spinner.getBounds(), lf.findColour (juce::ProgressBar::foregroundColourId), 10), 5);
    bar.setLookAndFeel (nullptr);
}

TEST_F (Theme, LabelsSplitTheirHeightAmongTheirLines)
{
    auto renderLabel = [&] (const juce::String& text, int height, const juce::String& name)
    {
        juce::Label label ("label", text);
        label.setLookAndFeel (&lf);
        // With no border, the label's whole height is shared among its lines.
        label.setBorderSize ({});
        label.setSize (200, height);
        auto image = RenderProbe::render (label, name);
        label.setLookAndFeel (nullptr);
        return image;
    };

    // Three lines in 45 pixels: font height 15, one line per third.
    auto three = inkBands (renderLabel ("Hg\nHg\nHg", 45, "label-three-lines"));
    // Three lines of "Hg" give three separate bands of ink.
    ASSERT_EQ (three.size(), 3) << three.size();
    auto one = inkBands (renderLabel ("Hg", 45, "label-one-line"));   // one line: at most 20
    ASSERT_EQ (one.size(), 1);

    for (auto band : three)
        EXPECT_LE (band, 15);
    // Ink height follows font height, so the band ratio should be near 15 / 20 = 0.75, within
    // 0.12.
    EXPECT_NEAR ((float) three[0] / (float) one[0], 15.0f / 20.0f, 0.12f);
}

TEST_F (Theme, TheFileBrowsersNameLabelIsWideEnoughForItsText)
{
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        juce::File::getSpecialLocation (juce::File::tempDirectory), nullptr, nullptr);
    browser.setLookAndFeel (&lf);
    browser.setSize (600, 500);

    // The file-name label is the one attached to a TextEditor. If several are found, the last one
    // wins.
    juce::Label* label = nullptr;
    for (auto* child : browser.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child); l != nullptr && dynamic_cast<juce::TextEditor*> (l->getAttachedComponent()) != nullptr)
            label = l;
    ASSERT_NE (label, nullptr);

    // drawLabel draws the interface font at up to 20 pixels: the text fits inside the border at that size.
    const auto drawnWidth = label->getFont().getStringWidthFloat (label->getText());
    // The label's font is 20 high, and the text measured at that height fits between the label's
    // borders.
    EXPECT_EQ (label->getFont().getHeight(), 20.0f);
    EXPECT_GE ((float) label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth(), drawnWidth) << label->getText();

    // The rendered image is kept only for inspection; nothing is asserted about it.
    RenderProbe::render (browser, "file-browser");   // for the reader's eye
    browser.setLookAndFeel (nullptr);
}

// The check is that the caption's drawn height, from captionFontHeight, brings the text within 90
// % of the button width.
TEST_F (Theme, AButtonFittedToItsTextShowsTheWholeCaption)
{
    // JUCE sizes the file chooser's and alert boxes' buttons this way.
    for (auto* text : { "New Folder", "OK", "Cancel", "Choose another folder" })
    {
        juce::TextButton button (text);
        button.setLookAndFeel (&lf);
        // changeWidthToFitText sizes the button from the font the look and feel gives buttons,
        // plus 30 pixels.
        button.changeWidthToFitText (30);

        // Rounded up, so the caption height is computed from the text's full pixel width.
        const auto fullWidth = (int) std::ceil (lf.uiFont.getStringWidthFloat (text));
        const auto drawnHeight = SVLookAndFeel::captionFontHeight (lf.uiFont.getHeight(), fullWidth, button.getWidth());
        EXPECT_LE (lf.uiFont.withHeight (drawnHeight).getStringWidthFloat (text), 0.9f * (float) button.getWidth())
            << text << " in " << button.getWidth();
        button.setLookAndFeel (nullptr);
    }
}

// Every request is answered with an embedded face, whatever family it names.
TEST_F (Theme, EveryFontRequestIsAnsweredFromTheEmbeddedFaces)
{
    // JUCE's placeholders, system family names and the embedded names alike:
    // nothing may fall through to the system's font list.
    const struct { juce::Font font; const char* family; const char* style; } cases[] = {
        { juce::Font (14.0f),                                                       "Open Sans", "Regular" },
        { juce::Font (14.0f, juce::Font::bold),                                     "Open Sans", "Bold" },
        { juce::Font (juce::Font::getDefaultSerifFontName(), 14.0f, juce::Font::plain),      "Open Sans", "Regular" },
        { juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain), "Open Sans", "Regular" },
        { juce::Font ("DejaVu Sans", "Bold Oblique", 14.0f),                        "Open Sans", "Bold" },
        { juce::Font ("Quicksand Medium", 14.0f, juce::Font::plain),                "Quicksand Medium", "Regular" },
        { juce::Font ("FontAwesome", 14.0f, juce::Font::plain),                     "FontAwesome", "Regular" },
    };

    for (auto& c : cases)
    {
        // JUCE placeholders, serif, monospaced and unknown families go to Open Sans, taking Bold
        // when the request is bold. The embedded names go to themselves.
        const auto face = lf.getTypefaceForFont (c.font);
        ASSERT_NE (face, nullptr) << c.font.getTypefaceName();
        EXPECT_EQ (face->getName(), c.family) << c.font.getTypefaceName();
        EXPECT_EQ (face->getStyle(), c.style) << c.font.getTypefaceName();
        // A width above zero shows that the returned face really has glyphs.
        EXPECT_GT (juce::Font (face).withHeight (20.0f).getStringWidthFloat ("Ab"), 0.0f) << c.font.getTypefaceName();
    }
}

// A one-line text too long for its label goes onto two lines, broken between words as
// TextWrap breaks it, when the label has room for two; a short label keeps one line.
TEST_F (Theme, ALongLineWrapsBetweenWordsOntoTwoLinesWhenTheLabelHasRoomForThem)
{
    // The text is long enough to need two lines in a 400-pixel label.
    const juce::String text ("12 files written, 3 failed in \"Normalised 2026-12-31 2359 (12)\" of the output folder");
    auto renderLabel = [&] (int height, const juce::String& name)
    {
        juce::Label label ("label", text);
        label.setLookAndFeel (&lf);
        label.setSize (400, height);
        auto image = RenderProbe::render (label, name);
        label.setLookAndFeel (nullptr);
        return image;
    };

    // 38 pixels has room for two lines, and 24 keeps one.
    EXPECT_EQ (inkBands (renderLabel (38, "label-long-two-lines")).size(), 2);
    EXPECT_EQ (inkBands (renderLabel (24, "label-long-one-line")).size(), 1);

    // The two lines as drawn: the whole text, each line within the label's width.
    juce::Label label ("label", text);
    // This label has no look and feel attached. It is used only for its border, to find the text
    // area.
    label.setSize (400, 38);
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    // 19 is half of the 38-pixel height, the size each of two lines gets.
    const auto font = lf.uiFont.withHeight (19.0f);
    // TextWrap is asked for at most two lines across the text area's width.
    const auto lines = TextWrap::lines (text, font, (float) area.getWidth(), 2);
    ASSERT_EQ (lines.size(), 2);
    // Joining the lines with single spaces gives back the whole text, so the breaks fall only at
    // spaces and nothing is dropped.
    EXPECT_EQ (lines.joinIntoString (" "), text);
    for (auto& line : lines)
        EXPECT_LE (font.getStringWidthFloat (line), (float) area.getWidth()) << line;
}

// The question box's icon is drawn whole inside the box, left of the text.
TEST_F (Theme, AnAlertBoxsIconIsDrawnWholeInsideTheBox)
{
    // The same check is run for each of the three icon types.
    for (auto type : { juce::MessageBoxIconType::QuestionIcon, juce::MessageBoxIconType::InfoIcon, juce::MessageBoxIconType::WarningIcon })
    {
        SCOPED_TRACE ((int) type);
        juce::AlertWindow alert ("cuvantrel.app", "This recipe needs 'sox' to be installed.\nDo this now?", type);
        alert.setLookAndFeel (&lf);
        alert.addButton ("OK", 1);
        alert.addButton ("Cancel", 0);
        // The background, outline and text are all white, so any pixel that is not white above the
        // buttons belongs to the icon.
        alert.setColour (juce::AlertWindow::backgroundColourId, juce::Colours::white);
        alert.setColour (juce::AlertWindow::outlineColourId, juce::Colours::white);
        alert.setColour (juce::AlertWindow::textColourId, juce::Colours::white);
        auto image = RenderProbe::render (alert, "alert-icon-" + juce::String ((int) type));
        alert.setLookAndFeel (nullptr);

        // The icon's ink: everything not white left of the text column, above the buttons.
        int bottom = image.getHeight();
        // The bottom limit is the top of the highest button, so the buttons' ink is left out.
        for (auto* child : alert.getChildren())
            if (dynamic_cast<juce::Button*> (child) != nullptr && child->getY() > 0)
                bottom = juce::jmin (bottom, child->getY());

        juce::Rectangle<int> ink;
        // Collects the union of all pixels in columns 0 to 89 with a channel below 240.
        for (int y = 0; y < bottom; ++y)
            for (int x = 0; x < 90; ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() < 240 || c.getGreen() < 240 || c.getBlue() < 240)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

        ASSERT_FALSE (ink.isEmpty());
        // The icon must not touch the box's left or top edge, and must end before column 90.
        EXPECT_GT (ink.getX(), 0);
        EXPECT_GT (ink.getY(), 0);
        EXPECT_LT (ink.getRight(), 90);
        // Whole: as tall as it is wide (a cut circle or triangle is not).
        EXPECT_NEAR (ink.getWidth(), ink.getHeight(), 3) << ink.toString();
        // At least 40 pixels wide, so a small fragment of the icon cannot pass the test.
        EXPECT_GE (ink.getWidth(), 40) << ink.toString();
    }
}
