/*
 * Builds the theme the drawing reads: a palette from hex text or ARGB values, three text fonts
 * over embedded font data, and the colour table. setupTheme copies palette entries 1 and 2 into
 * button, tree and slider colours, so a palette set later reaches those only after setupTheme runs
 * again.
 */
#include "ui/look/SVLookAndFeel.h"
#include "ui/look/EmbeddedTypeface.h"
#include "BinaryData.h"

// The theme: palette, the three embedded text fonts and the colour table.

juce::Array<juce::Colour> SVLookAndFeel::paletteFromText (const juce::String& coloursText)
{
    // Missing tokens read as empty strings, so a text with fewer than five colours still gives
    // five; tokens after the fifth are ignored.
    juce::StringArray tokens;
    tokens.addTokens (coloursText, ",", {});

    juce::Array<juce::Colour> colours;
    // The alpha byte is always forced to ff, so an eight-digit token loses its own alpha: 12ab34
    // and 8012ab34 both give 0xff12ab34.
    for (int i = 0; i < 5; ++i)
        colours.add (juce::Colour (0xff000000u | (juce::uint32) tokens[i].getHexValue32()));

    return colours;
}

void SVLookAndFeel::setPalette (const juce::Array<juce::uint32>& argbValues)
{
    paletteColours.clearQuick();

    // A value that fits in 24 bits counts as RGB and is made opaque (0x336699 becomes 0xff336699);
    // larger values already carry a non-zero alpha and are kept, so no entry is fully transparent.
    for (auto value : argbValues)
        paletteColours.add (juce::Colour (value <= 0xffffffu ? (value | 0xff000000u) : value));

    // An empty input leaves the palette empty, and setupTheme then loads the default; two values
    // get three added, each brighter than the last; inputs longer than five are kept whole.
    while (! paletteColours.isEmpty() && paletteColours.size() < 5)
        paletteColours.add (paletteColours.getLast().brighter (0.2f));
}

juce::Colour SVLookAndFeel::paletteColour (int index) const
{
    return juce::isPositiveAndBelow (index, paletteColours.size()) ? paletteColours.getUnchecked (index)
                                                                   : juce::Colour();
}

void SVLookAndFeel::setupTheme()
{
    // Only an empty palette is replaced, so one set before this call survives it.
    if (paletteColours.isEmpty())
        paletteColours = paletteFromText (defaultPalette);

    auto embeddedFont = [] (const char* name, const char* style, const char* data, int size)
    {
        juce::Font font (new EmbeddedTypeface (name, style, data, (size_t) size));
        font.setHeight (25.0f);
        return font;
    };

    regularFont = embeddedFont ("Open Sans", "Regular", BinaryData::OpenSansRegular_ttf, BinaryData::OpenSansRegular_ttfSize);
    boldFont    = embeddedFont ("Open Sans", "Bold", BinaryData::OpenSansBold_ttf, BinaryData::OpenSansBold_ttfSize);
    uiFont      = embeddedFont ("Quicksand Medium", "Regular", BinaryData::QuicksandMedium_ttf, BinaryData::QuicksandMedium_ttfSize);

    // Read after the fill above; a palette of fewer than three entries gives transparent black
    // here.
    const auto p1 = paletteColour (1);
    const auto p2 = paletteColour (2);

    setColour (juce::TreeView::selectedItemBackgroundColourId, juce::Colour (0xff83acf0));
    setColour (juce::TextEditor::highlightColourId,            juce::Colour (0xff83acf0));
    setColour (juce::TextEditor::highlightedTextColourId,      juce::Colour (0xff141305));
    setColour (juce::TextEditor::backgroundColourId,           juce::Colour (0xfff6f6f6));
    setColour (juce::TextEditor::textColourId,                 juce::Colour (0xff000000));
    setColour (juce::TextEditor::focusedOutlineColourId,       juce::Colour (0xffe1e1e1));
    setColour (juce::TextEditor::shadowColourId,               juce::Colour (0xffbbbbbb));
    setColour (juce::ListBox::outlineColourId,                 juce::Colour (0xffe4e4e4));
    setColour (juce::ListBox::backgroundColourId,              juce::Colour (0xbefdfdfd));
    setColour (juce::Label::textColourId,                      juce::Colour (0xff14181a));
    // Pressed or toggled-on buttons use the button colour darkened by 0.4.
    setColour (juce::TextButton::buttonOnColourId,             p2.darker (0.4f));
    setColour (juce::TextButton::buttonColourId,               p2);
    setColour (juce::TextButton::textColourOnId,               juce::Colour (0xffffffff));
    setColour (juce::TextButton::textColourOffId,              juce::Colour (0xffffffff));
    setColour (juce::ComboBox::outlineColourId,                juce::Colour (0xffc4c4c4));
    setColour (juce::PopupMenu::textColourId,                  juce::Colour (0xff4b4b4b));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffcbcbcb));
    setColour (juce::PopupMenu::highlightedTextColourId,       juce::Colour (0xff4b4b4b));
    setColour (juce::ProgressBar::backgroundColourId,          juce::Colour (0xbefdfdfd));
    setColour (juce::ProgressBar::foregroundColourId,          juce::Colour (0xff4d90fe));
    setColour (juce::TreeView::dragAndDropIndicatorColourId,   p2);
    // Selected tree rows draw their own highlight.
    setColour (juce::TreeView::selectedItemBackgroundColourId, p2.withAlpha ((juce::uint8) 0));
    setColour (juce::Slider::thumbColourId,                    p2);
    setColour (juce::Slider::rotarySliderFillColourId,         p2);
    setColour (juce::Slider::rotarySliderOutlineColourId,      p1);
}
