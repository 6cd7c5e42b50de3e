/*
 * Gives the application its look. SVLookAndFeel answers every typeface request from three fonts
 * compiled into the program plus an icon typeface from a provider that is asked lazily and kept.
 * It draws buttons, labels, sliders, progress bars, alerts, tooltips, title bars and table and
 * property-panel headers in its own style. Buttons whose caption is an icon are told apart by name
 * and drawn through the glyph image cache; other text mostly uses the interface font uiFont.
 * Colours come partly from component colour IDs and partly from paletteColours through
 * paletteColour, and some painters fall back to a default colour when the palette is too short for
 * the index they want.
 */
#include "ui/look/SVLookAndFeel.h"
#include "ui/look/TextWrap.h"
#include "ui/look/GlyphCache.h"
#include "ui/look/EmbeddedTypeface.h"
#include "BinaryData.h"

#include <cmath>

// The three embedded typefaces only record their data here. None is read until text is first
// measured or drawn.
SVLookAndFeel::SVLookAndFeel (TypefaceProvider provider)
    : iconTypefaceProvider (std::move (provider)),
      anyRegular (new EmbeddedTypeface ("Open Sans", "Regular", BinaryData::OpenSansRegular_ttf, BinaryData::OpenSansRegular_ttfSize)),
      anyBold (new EmbeddedTypeface ("Open Sans", "Bold", BinaryData::OpenSansBold_ttf, BinaryData::OpenSansBold_ttfSize)),
      anyUi (new EmbeddedTypeface ("Quicksand Medium", "Regular", BinaryData::QuicksandMedium_ttf, BinaryData::QuicksandMedium_ttfSize))
{
}

// Every font, JUCE's placeholders ("<Sans-Serif>", "<Monospaced>" ...) and any
// family name included, is answered from the embedded fonts: asking the system
// would read its whole font list first.
juce::Typeface::Ptr SVLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();

    // Matching is by exact typeface name: the interface font first, then the icon typeface. Any
    // other name falls through to the bold or regular face, so a bold "<Sans-Serif>" font gets the
    // embedded bold face.
    if (name == anyUi->getName())
        return anyUi;

    // Asking for icons() here can be the provider's first call.
    if (auto& iconFace = icons(); iconFace != nullptr && name == iconFace->getName())
        return iconFace;

    return font.isBold() ? anyBold : anyRegular;
}

const juce::Typeface::Ptr& SVLookAndFeel::icons()
{
    // The provider is called again on each use until it returns a non-null typeface, which is then
    // kept. With no provider the result stays null, which getTypefaceForFont checks for.
    if (iconTypeface == nullptr && iconTypefaceProvider != nullptr)
        iconTypeface = iconTypefaceProvider();

    return iconTypeface;
}

SVLookAndFeel::~SVLookAndFeel() = default;

//==============================================================================
void SVLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool highlighted, bool down)
{
    const auto toggled = button.getToggleState();
    const auto base = button.findColour (toggled ? juce::TextButton::buttonOnColourId
                                                 : juce::TextButton::buttonColourId, false);

    // Saturation is multiplied by 1.3 when the button or a child has focus and by 0.9 otherwise.
    // Alpha is multiplied by 0.9 when enabled and by 0.5 when disabled.
    auto colour = base.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                      .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);

    // A fully transparent colour is left unchanged on hover or press, so an invisible background
    // stays invisible. Otherwise it is pushed toward contrast by 0.2 when pressed and 0.1 when
    // hovered.
    if ((highlighted || down) && colour.getAlpha() != 0)
        colour = colour.contrasting (down ? 0.2f : 0.1f);

    const auto w = button.getWidth();
    const auto h = button.getHeight();

    // The fill sits on half-pixel edges and is one pixel smaller each way. A button 1 pixel wide
    // or high gets no fill.
    if (w - 1 > 0 && h - 1 > 0)
    {
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (0.5f, 0.5f, (float) (w - 1), (float) (h - 1)));
    }

    const auto name = button.getName();
    // The wash covers toggled buttons and hovered buttons whose base colour is transparent, except
    // the two buttons named here.
    if ((toggled || (highlighted && base.getAlpha() == 0))
        && name != "onlineRecipesButton" && name != "filtermenuButton")
    {
        // Palette entry 1 when the palette has at least two colours, else black. The wash's alpha
        // is 0x4c, that is 76 of 255.
        const auto wash = paletteColours.size() >= 2 ? paletteColour (1) : juce::Colours::black;
        g.setColour (wash.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (0, 0, w, h);
    }
}

// Scales the font by how much of the button the text fills. With text 115 wide, button 200 and
// height 20, the ratio is (115 - 15) / 200 = 0.5, so the height is 20 / 0.5 * 0.9 = 36, clamped to
// 22. Text 15 wide or less gives a ratio of zero or below, and the clamp then yields 22 or 10. A
// width of zero or less returns 0, which drawButtonText treats as nothing to draw.
float SVLookAndFeel::captionFontHeight (float fontHeight, int textWidth, int buttonWidth)
{
    if (buttonWidth <= 0)
        return 0.0f;

    const auto ratio = (float) (textWidth - 15) / (float) buttonWidth;
    return juce::jlimit (10.0f, 22.0f, fontHeight / ratio * 0.9f);
}

int SVLookAndFeel::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    // drawButtonText draws a caption in the interface font, at most 22 high,
    // inside 90 % of the width: this width lets it reach that height whole.
    const auto textWidth = uiFont.withHeight (22.0f).getStringWidthFloat (button.getButtonText());
    // A caption 90 wide at height 22 needs ceil(90 / 0.9) = 100, plus half the button height (15
    // for a height of 30), giving 115.
    return (int) std::ceil (textWidth / 0.9f) + buttonHeight / 2;
}

void SVLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (uiFont);

    // The on or off text colour, picked by toggle state and halved in alpha when disabled. The
    // icon glyphs below reuse it as their ARGB.
    const auto textColour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                       : juce::TextButton::textColourOffId)
                                  .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    g.setColour (textColour);

    const auto name = button.getName();
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto argb = textColour.getARGB();

    // Named buttons draw an icon glyph in place of their caption. The start and cancel buttons
    // draw a 20-pixel icon centred across and 8 pixels above centre, with the word starting at h /
    // 2 + 7 below it.
    if (name == "startButton" || name == "cancelButton")
    {
        const auto isStart = name == "startButton";
        drawCachedGlyph (icons(), g, iconGlyph (isStart ? "Play" : "Stop"), argb, (w - 20) / 2, (h - 20) / 2 - 8, 20.0f);
        g.setFont (g.getCurrentFont().withHeight (18.0f));
        g.drawFittedText (isStart ? "Run" : "Cancel", 0, h / 2 + 7, w, h / 2, juce::Justification::centredTop, 1, 1.0f);
    }
    else if (name == "onlineRecipesButton")
    {
        // Fixed colours stand in for the text colour here, one when toggled and a translucent one
        // otherwise. Scale 1.0 renders the glyph at logical pixels rather than at the context's
        // scale.
        drawCachedGlyph (icons(), g, iconGlyph ("Cloud"), button.getToggleState() ? 0xff668cf4u : 0x40000000u,
                         { 4, 4, w - 8, h - 8 }, (float) (h - 16), 1.0f);
    }
    else if (name == "filtermenuButton")
    {
        drawCachedGlyph (icons(), g, iconGlyph ("Search"), 0xff000000u, { 4, 4, w - 8, h - 8 }, (float) (h - 8), 1.0f);
    }
    else if (name == "menuButton" || name == "configButton" || name == "aboutButton")
    {
        const auto* glyph = name == "menuButton" ? "EllipsisV" : name == "configButton" ? "Wrench" : "QuestionCircleO";
        // An icon h - 12 pixels high, centred across by x = (w - (h - 12)) / 2, with its top fixed
        // at 6.
        drawCachedGlyph (icons(), g, iconGlyph (glyph), argb, (w - h + 12) / 2, 6, (float) (h - 12));
    }
    else if (name == "FilePropShow" || name == "FilePropRemove" || name == "cookbookButton"
             || button.getButtonText() == "INTERNAL_PropAddNew")
    {
        const auto* glyph = name == "FilePropShow" ? "FolderOpen" : name == "FilePropRemove" ? "Remove"
                          : name == "cookbookButton" ? "Bars" : "Plus";
        drawCachedGlyph (icons(), g, iconGlyph (glyph), argb, { 0, 0, w, h }, name == "cookbookButton" ? 18.0f : 16.0f);
    }
    else
    {
        const auto text = button.getButtonText();
        const auto font = g.getCurrentFont();
        // The caption's font height comes from its width at the current font relative to the
        // button's width, as traced in captionFontHeight.
        const auto height = captionFontHeight (font.getHeight(), (int) std::ceil (font.getStringWidthFloat (text)), w);

        if (height <= 0.0f)
            return;

        g.setFont (font.withHeight (height));
        // The text goes inside the middle 90 % of the button with 5 % margins, on one line, and
        // the horizontal scale of 1.0 stops drawFittedText from squeezing it.
        g.drawFittedText (text, (int) ((float) w * 0.05f), (int) ((float) h * 0.05f),
                          (int) ((float) w * 0.9f), (int) ((float) h * 0.9f),
                          juce::Justification::centred, 1, 1.0f);
    }
}

void SVLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                 bool ticked, bool, bool, bool)
{
    const auto enabled = component.isEnabled();
    // The box is inset by 1 pixel on each side of the given area and filled white. The border is
    // half as opaque when the component is disabled.
    const juce::Rectangle<float> box (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f);

    g.setColour (juce::Colours::white);
    g.fillRect (box);
    g.setColour (juce::Colour (0xff808080).withAlpha ((juce::uint8) (enabled ? 0xcc : 0x66)));
    g.drawRect (box, 1.0f);

    if (ticked)
    {
        // The tick is sized from 0.8 of the box width and moved by fixed offsets relative to the
        // box. Disabled tick boxes draw it at half the alpha.
        const auto tick = LookAndFeel_V2::getTickShape (0.8f * w);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (enabled ? 0xe6 : 0x73)));
        g.fillPath (tick, juce::AffineTransform::translation (x - w * 0.5f + 5.0f, y + h / 6.0f - 3.0f));
    }
}

void SVLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                  const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));

    // The icon sits whole inside the box, in the column the alert window keeps free
    // for it left of the text.
    const auto iconSize = juce::jmax (0, juce::jmin (alertIconSize, alert.getHeight() - 2 * textArea.getY()));
    const juce::Rectangle<int> iconRect (textArea.getX() + 4, textArea.getY() + 4, iconSize, iconSize);
    int iconSpace = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        juce::uint32 colour;
        char character;

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            colour = 0x55ff5555;
            character = '!';
            icon.addTriangle ((float) iconRect.getCentreX(), (float) iconRect.getY(),
                              (float) iconRect.getRight(), (float) iconRect.getBottom(),
                              (float) iconRect.getX(), (float) iconRect.getBottom());
            // Rounding the triangle's corners with radius 5 happens before the letter is added, so
            // the letter's outline is not rounded.
            icon = icon.createPathWithRoundedCorners (5.0f);
        }
        else
        {
            const auto info = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon;
            colour = info ? 0x605555ffu : 0x404496f2u;
            character = info ? 'i' : '?';
            icon.addEllipse (iconRect.toFloat());
        }

        juce::GlyphArrangement glyphs;
        // The character is drawn bold at 90 % of the icon height, centred in the icon. The uint8
        // cast keeps it in 0–255 before widening.
        glyphs.addFittedText (juce::Font ((float) iconRect.getHeight() * 0.9f, juce::Font::bold),
                              juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                              (float) iconRect.getX(), (float) iconRect.getY(),
                              (float) iconRect.getWidth(), (float) iconRect.getHeight(),
                              juce::Justification::centred, false);
        // createPath appends the letter's outline to the same path as the shape.
        glyphs.createPath (icon);

        // Even-odd filling turns the letter into a hole in the shape, so the background shows
        // through it.
        icon.setUsingNonZeroWinding (false);
        g.setColour (juce::Colour (colour));
        g.fillPath (icon);
        // Whenever an icon is drawn, the text moves a fixed 80 pixels right, whatever iconSize is.
        iconSpace = 80;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, juce::Rectangle<int> (textArea.getX() + iconSpace, textArea.getY(),
                                              textArea.getWidth() - iconSpace, textArea.getHeight()).toFloat());

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (0, 0, alert.getWidth(), alert.getHeight());
}

//==============================================================================
void SVLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                     double progress, const juce::String& text)
{
    // A square bar is drawn as a spinning ring that ignores the progress value. Any other bar is
    // drawn as a linear bar.
    if (width == height)
        drawCircularProgressBar (g, bar, text);
    else
        drawLinearProgressBar (g, bar, width, height, progress, text);
}

void SVLookAndFeel::drawLinearProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height,
                                           double progress, const juce::String& text)
{
    // Palette entry 4 when the palette has at least five entries, else a default-constructed
    // Colour. The bar's text colour is chosen to contrast with this background and the foreground.
    const auto background = paletteColours.size() >= 5 ? paletteColour (4) : juce::Colour();
    const auto foreground = paletteColour (1);
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);
    const auto corner = (float) height * 0.5f;

    g.setColour (background);
    g.fillRoundedRectangle (bounds, corner);

    // A progress value between 0 and 1 draws a fill. Any other value, such as a negative one,
    // draws moving stripes instead.
    if (progress >= 0.0 && progress <= 1.0)
    {
        juce::Path clip;
        clip.addRoundedRectangle (bounds, corner);
        // Clipping to the rounded outline keeps a short fill inside the bar's rounded ends. The
        // state is restored so the clip does not reach the text.
        g.saveState();
        g.reduceClipRegion (clip);
        g.setColour (foreground);
        g.fillRoundedRectangle (bounds.withWidth ((float) width * (float) progress), corner);
        g.restoreState();
    }
    else if (width > 0 && height > 0)
    {
        // Indeterminate: diagonal stripes moving right.
        const auto stripe = height * 2;
        const auto offset = (int) ((juce::Time::getMillisecondCounter() / 15) % (juce::uint32) stripe);

        juce::Path stripes;
        // Parallelograms height pixels wide, one per period, start one offset to the left of 0 and
        // run past width + stripe so the right edge is always covered.
        for (auto x = (float) -offset; x < (float) (width + stripe); x += (float) stripe)
            stripes.addQuadrilateral (x, 0.0f, x + (float) height, 0.0f,
                                      x, (float) height, x - (float) height, (float) height);

        // An image of the rounded bar in the foreground colour is used as a tiled fill, so the
        // stripes keep the bar's rounded outline. They are drawn at 0.85 opacity.
        juce::Image tile (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics tg (tile);
            tg.setColour (foreground);
            tg.fillRoundedRectangle (bounds, corner);
        }

        g.setTiledImageFill (tile, 0, 0, 0.85f);
        g.fillPath (stripes);
    }

    if (text.isNotEmpty())
    {
        g.setColour (juce::Colour::contrasting (background, foreground));
        g.setFont ((float) height * 0.6f);
        g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
    }
}

void SVLookAndFeel::drawCircularProgressBar (juce::Graphics& g, juce::ProgressBar& bar, const juce::String& text)
{
    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);
    const auto bounds = bar.getLocalBounds().reduced (2, 2).toFloat();

    // The rotation advances 1 degree every 10 ms, so a full cycle takes 3.6 s.
    const auto rotation = (float) ((juce::Time::getMillisecondCounter() / 10) % 360);
    const auto turn = rotation / 360.0f;
    const auto offset = 22.5f;
    const auto maxArc = 315.0f;

    auto start = rotation;
    auto end = start + offset;

    // The arc is 22.5° for the first quarter of a cycle. Its head then grows by up to 315°, and in
    // the second half its tail catches up. At turn 0.75 (rotation 270), end = 607.5 and start =
    // 607.5 - 22.5 - 315 × 0.5 = 427.5, so the arc is 180°.
    if (turn >= 0.25f && turn < 0.5f)
    {
        end = start + offset + maxArc * (turn * 4.0f - 1.0f);
    }
    else if (turn >= 0.5f)
    {
        end = start + offset + maxArc;
        start = end - offset - maxArc * (1.0f - (turn * 2.0f - 1.0f));
    }

    juce::Path circle;
    circle.addCentredArc (bounds.getCentreX(), bounds.getCentreY(), bounds.getWidth() * 0.5f, bounds.getHeight() * 0.5f,
                          0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
    g.setColour (background);
    g.strokePath (circle, juce::PathStrokeType (4.0f));

    juce::Path arc;
    arc.addCentredArc (bounds.getCentreX(), bounds.getCentreY(), bounds.getWidth() * 0.5f, bounds.getHeight() * 0.5f,
                       0.0f, juce::degreesToRadians (start), juce::degreesToRadians (end), true);
    // The whole arc is also rotated by 2.25 π × turn about the centre, which adds spin on top of
    // the start and end angles.
    arc.applyTransform (juce::AffineTransform::rotation (turn * juce::MathConstants<float>::pi * 2.25f,
                                                         bounds.getCentreX(), bounds.getCentreY()));
    g.setColour (foreground);
    g.strokePath (arc, juce::PathStrokeType (4.0f));

    if (text.isNotEmpty())
    {
        g.setColour (bar.findColour (juce::TextButton::textColourOffId));
        g.setFont (juce::Font (12.0f, juce::Font::italic));
        g.drawText (text, bounds, juce::Justification::centred, false);
    }
}

//==============================================================================
void SVLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                              juce::Colour backgroundColour, bool isOpen, bool isMouseOver)
{
    // A unit triangle pointing down when open and right when closed. It is scaled into the area
    // inset by 2 pixels across and a quarter of the height top and bottom, keeping its
    // proportions.
    juce::Path triangle;
    if (isOpen)
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    else
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);

    const auto target = area.reduced (2.0f, area.getHeight() * 0.25f);
    // Black on bright backgrounds and white on dark ones, at 0x80 alpha when hovered and 0x4c
    // otherwise.
    const auto colour = backgroundColour.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;

    g.setColour (colour.withAlpha ((juce::uint8) (isMouseOver ? 0x80 : 0x4c)));
    g.fillPath (triangle, triangle.getTransformToScaleToFit (target, true));
}

void SVLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Read-only and disabled editors get no background, so whatever lies behind them shows
    // through.
    if (editor.isReadOnly() || ! editor.isEnabled())
        return;

    g.fillAll (editor.findColour (juce::TextEditor::backgroundColourId));
    g.setColour (editor.findColour (juce::TextEditor::shadowColourId));
    // A 1-pixel shadow line runs along the top and left edges only.
    g.fillRect (0, 0, width, 1);
    g.fillRect (0, 0, 1, height);
}

void SVLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.isEnabled() || ! editor.hasKeyboardFocus (true) || editor.isReadOnly())
        return;

    g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
    g.setOpacity (1.0f);
    g.drawRect (0, 0, width, height, 2);

    const auto shadow = editor.findColour (juce::TextEditor::shadowColourId).withMultipliedAlpha (0.75f);
    // The bevel is drawn 2 pixels taller than the editor, so part of its bottom edge falls outside
    // the editor.
    LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 4, shadow, shadow);
}

juce::Font SVLookAndFeel::getPopupMenuFont()
{
    return juce::Font (18.0f);
}

void SVLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited, only its outline is drawn.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
            g.setColour (label.findColour (juce::Label::outlineColourId));
        g.drawRect (label.getLocalBounds());
        return;
    }

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    auto text = label.getText();
    // One line more than there are newlines, so "a\nb" counts 2.
    auto lines = text.retainCharacters ("\n").length() + 1;
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    // Each line gets an equal share of the label height, at most 20. Three lines in a 45-pixel
    // label get 15.
    auto font = uiFont.withHeight (juce::jmin (20.0f, (float) label.getHeight() / (float) lines));

    // One line too long for the label goes onto two, broken between words, when the
    // label has room for two lines of a readable size.
    if (lines == 1 && area.getHeight() >= 2 * minimumWrappedLineHeight
        && ! TextWrap::fitsOnOneLine (text, font, (float) area.getWidth()))
    {
        lines = 2;
        // A 50-pixel-high area gives min(20, 25) = 20. TextWrap then breaks the text into at most
        // two lines at the area's width.
        font = uiFont.withHeight (juce::jmin (20.0f, (float) area.getHeight() / 2.0f));
        text = TextWrap::lines (text, font, (float) area.getWidth(), lines).joinIntoString ("\n");
    }

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (font);
    // drawFittedText may use up to lines rows and is given a horizontal scale of 1.0.
    g.drawFittedText (text, area, label.getJustificationType(), lines, 1.0f);

    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

void SVLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                juce::DirectoryContentsDisplayComponent* list,
                                                juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                                juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    // The name box's "file:" label is sized from its own font but drawn in the
    // interface font (drawLabel): it gets that font before the box is placed
    // (placing it sizes the label), so that it fits its text instead of ending in "...".
    if (filenameBox != nullptr)
        for (auto* child : browser.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getAttachedComponent() == filenameBox)
                label->setFont (uiFont.withHeight (20.0f));

    LookAndFeel_V3::layoutFileBrowserComponent (browser, list, preview, currentPathBox, filenameBox, goUpButton);
}

//==============================================================================
void SVLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPos, float minSliderPos, float maxSliderPos,
                                      juce::Slider::SliderStyle style, juce::Slider& slider)
{
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    // Bar styles fill from the left edge to sliderPos, or for vertical bars from sliderPos down to
    // the bottom.
    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
    {
        juce::Path filled;
        if (style == juce::Slider::LinearBar)
            filled.addRectangle ((float) x, (float) y, sliderPos - (float) x, (float) height);
        else
            filled.addRectangle ((float) x, sliderPos, (float) width, (float) height + 1.0f - sliderPos);

        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId)
                         .withMultipliedSaturation (slider.isEnabled() ? 1.0f : 0.5f)
                         .withMultipliedAlpha (0.8f));
        g.fillPath (filled);
        // The border is one tenth of min(15, 0.45 × the smaller side). A 20-pixel-high bar gets
        // 0.45 × 20 = 9, so 0.9.
        g.drawRect (slider.getLocalBounds().toFloat(), juce::jmin (15.0f, (float) juce::jmin (width, height) * 0.45f) * 0.1f);
        return;
    }

    // Other styles go through the inherited background and this class's thumb.
    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void SVLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only plain horizontal and vertical sliders get the round thumb. Every other style keeps the
    // inherited thumb.
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V2::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto enabled = slider.isEnabled();
    // The radius is 2 less than the thumb radius the slider reserves.
    const auto radius = (float) (getSliderThumbRadius (slider) - 2);
    const auto colour = slider.findColour (juce::Slider::thumbColourId)
                            .withMultipliedSaturation (slider.hasKeyboardFocus (true) || slider.isMouseOverOrDragging() ? 1.3f : 0.9f)
                            .withMultipliedAlpha (enabled ? 1.0f : 0.7f);

    const auto vertical = style == juce::Slider::LinearVertical;
    // The centre sits in the middle of the track across its width and at sliderPos along it.
    const auto cx = vertical ? (float) x + (float) width * 0.5f : sliderPos;
    const auto cy = vertical ? sliderPos : (float) y + (float) height * 0.5f;

    drawRoundThumb (g, colour, cx - radius, cy - radius, radius * 2.0f, enabled ? 0.8f : 0.3f);
}

void SVLookAndFeel::drawRoundThumb (juce::Graphics& g, juce::Colour colour, float x, float y, float diameter, float thickness)
{
    juce::Path ellipse;
    // The ellipse is inset by half the stroke width, so the stroke stays within the given
    // diameter.
    ellipse.addEllipse (x + thickness * 0.5f, y + thickness * 0.5f, diameter - thickness, diameter - thickness);

    // The 1-pixel shadow is drawn before the fill, so it shows only around the edge.
    juce::DropShadow (juce::Colours::black, 1, {}).drawForPath (g, ellipse);

    g.setColour (colour);
    g.fillPath (ellipse);
    g.setColour (colour.brighter (0.4f));
    g.strokePath (ellipse, juce::PathStrokeType (thickness));
}

//==============================================================================
juce::TextLayout SVLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    // One bold 15-pixel layout serves both sizing and drawing, so the bounds match what is drawn.
    // Lines are balanced within 500 pixels.
    s.append (text, juce::Font (15.0f, juce::Font::bold), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 500.0f);
    return layout;
}

juce::Rectangle<int> SVLookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (text, juce::Colours::black);
    const auto w = (int) layout.getWidth();
    const auto h = (int) layout.getHeight();

    // The tip goes on the side of the pointer away from the parent's centre, 30 pixels off
    // horizontally and 15 vertically.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 30) : screenPos.x + 30;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 15) : screenPos.y + 15;

    // 10 pixels of padding on every side, then the box is moved to stay inside the parent area.
    return juce::Rectangle<int> (x - 10, y - 10, w + 20, h + 20).constrainedWithin (parentArea);
}

void SVLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (paletteColours.size() >= 5 ? paletteColour (4) : juce::Colour());
    // The text is inset 10 pixels left and right, matching the horizontal padding from
    // getTooltipBounds.
    layoutTooltipText (text, paletteColour (0)).draw (g, { 10.0f, 0.0f, (float) width - 20.0f, (float) height });
}

void SVLookAndFeel::drawConcertinaPanelHeader (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                               juce::ConcertinaPanel&, juce::Component& component)
{
    g.fillAll (paletteColours.size() >= 5 ? paletteColour (4) : juce::Colour());
    g.setColour (paletteColour (0));
    // The font is 90 % of the header height, counting at most 22 of it. A 30-pixel header gets
    // 19.8.
    g.setFont (uiFont.withHeight ((float) juce::jmin (area.getHeight(), 22) * 0.9f));
    g.drawFittedText (component.getName(), 4, 0, area.getWidth() - 6, area.getHeight(),
                      juce::Justification::centredLeft, 1);
}

//==============================================================================
void SVLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                bool drawTitleTextOnLeft)
{
    // A window with zero width or height draws nothing.
    if (w * h == 0)
        return;

    const auto isActive = window.isActiveWindow();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff3f3f3), 0.0f, (float) h * 0.5f,
                                             juce::Colour (0xfff5f5f5), 0.0f, (float) h, false));
    g.fillAll();

    const juce::Font font ((float) h * 0.65f, juce::Font::bold);
    g.setFont (font);

    auto textW = font.getStringWidth (window.getName());
    auto iconW = 0;
    auto iconH = 0;

    if (icon != nullptr && icon->getHeight() > 0)
    {
        // The icon is as high as the font and keeps its aspect ratio, plus 4 pixels of gap. With a
        // 32×32 icon and a 30-high bar (font 19.5), iconH is 19 and iconW is 32 × 19 / 32 + 4 =
        // 23.
        iconH = (int) font.getHeight();
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }

    // Icon and text together are capped to the title space. They are centred unless drawn on the
    // left, and pulled left if they would run past the end of the space.
    textW = juce::jmin (titleSpaceW, textW + iconW);
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (iconW > 0)
    {
        g.setOpacity (isActive ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        textX += iconW;
        textW -= iconW;
    }

    // A text colour set on either the window or this look is used. Otherwise the colour contrasts
    // with the window background, more strongly when the window is active.
    if (window.isColourSpecified (juce::DocumentWindow::textColourId) || isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    else
        g.setColour (window.getBackgroundColour().contrasting (isActive ? 0.7f : 0.4f));

    g.drawText (window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}

juce::Button* SVLookAndFeel::createDocumentWindowButton (int buttonType)
{
    juce::Path shape;

    switch (buttonType)
    {
        case juce::DocumentWindow::closeButton:
            // Shapes are built in a unit square and scaled into the button by paintButton. Each
            // button uses the same path for its normal and toggled states.
            shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.35f);
            shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, 0.35f);
            return new OSXWindowButton ("close", juce::Colour (0xffff5d56), shape, shape);

        case juce::DocumentWindow::minimiseButton:
            shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, 0.25f);
            return new OSXWindowButton ("minimise", juce::Colour (0xffffbd35), shape, shape);

        case juce::DocumentWindow::maximiseButton:
            shape.addTriangle (0.0f, 0.2f, 0.0f, 1.0f, 0.8f, 1.0f);
            shape.addTriangle (0.2f, 0.0f, 1.0f, 0.0f, 1.0f, 0.8f);
            return new OSXWindowButton ("maximise", juce::Colour (0xff00cc4b), shape, shape);

        default:
            // Any other button type gets no button from this look.
            return nullptr;
    }
}

SVLookAndFeel::OSXWindowButton::OSXWindowButton (const juce::String& name, juce::Colour c,
                                                 const juce::Path& normal, const juce::Path& toggled)
    : juce::Button (name), colour (c), normalShape (normal), toggledShape (toggled)
{
}

void SVLookAndFeel::OSXWindowButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The circle is at most 12 pixels across and centred in the button.
    const auto d = juce::jmin (w, h, 12.0f);
    const auto x = (w - d) * 0.5f;
    const auto y = (h - d) * 0.5f;

    g.setColour (colour);
    g.fillEllipse (x, y, d, d);
    // The rim keeps the button colour's hue, saturation and alpha at brightness 0.2.
    g.setColour (juce::Colour (colour.getHue(), colour.getSaturation(), 0.2f, colour.getFloatAlpha()));
    g.drawEllipse (x + 0.5f, y + 0.5f, d - 1.0f, d - 1.0f, 1.0f);

    // The symbol is hidden unless hovered (0.8) or pressed (1.0). That value is halved when
    // disabled and drawn at 60 % of the result.
    auto alpha = isMouseOver ? (isButtonDown ? 1.0f : 0.8f) : 0.0f;
    if (! isEnabled())
        alpha *= 0.5f;

    // The symbol fits a centred square of at most 7 pixels.
    const auto side = juce::jmin (w, h, 7.0f);
    const juce::Rectangle<float> square ((w - side) * 0.5f, (h - side) * 0.5f, side, side);
    const auto& shape = getToggleState() ? toggledShape : normalShape;

    g.setColour (juce::Colours::black.withAlpha (alpha * 0.6f));
    g.fillPath (shape, shape.getTransformToScaleToFit (square, true));
}

//==============================================================================
void SVLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const auto h = (float) header.getHeight();

    g.fillAll (juce::Colours::white);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff3f3f3), 0.0f, h * 0.25f,
                                             juce::Colour (0xfff6f8f9), 0.0f, h, false));
    g.fillAll();

    g.setColour (juce::Colour (0x33000000));
    // A 1-pixel line along the bottom, then one at the right edge of each visible column, counted
    // back from the last.
    g.fillRect (header.getLocalBounds().removeFromBottom (1));

    for (int i = header.getNumColumns (true); --i >= 0;)
        g.fillRect (header.getColumnPosition (i).removeFromRight (1));
}

void SVLookAndFeel::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen,
                                                    int width, int height)
{
    // Traced for height 40: the button is 30, the indent 5, the triangle box 20 drawn 5 pixels in
    // from that, and the text starts at 10 + 30 + 2 = 42.
    const auto button = (float) height * 0.75f;
    const auto indent = ((float) height - button) * 0.5f;
    const auto box = juce::jmax (button - 10.0f, 0.0f);

    drawTreeviewPlusMinusBox (g, { indent + 5.0f, indent + 5.0f, box, box }, juce::Colours::white, isOpen, false);

    g.setColour (paletteColour (0));
    g.setFont (juce::Font (16.0f));

    const auto textX = (int) (indent * 2.0f + button + 2.0f);
    g.drawText (name, textX, 0, width - textX - 4, height, juce::Justification::centredLeft, true);
}

void SVLookAndFeel::drawPropertyComponentBackground (juce::Graphics& g, int width, int height,
                                                     juce::PropertyComponent& component)
{
    g.setColour (component.findColour (juce::PropertyComponent::backgroundColourId));
    // The last pixel row is left unfilled, which separates neighbouring properties.
    g.fillRect (0, 0, width, height - 1);
}

void SVLookAndFeel::drawPropertyComponentLabel (juce::Graphics& g, int, int height, juce::PropertyComponent& component)
{
    g.setColour (component.findColour (juce::PropertyComponent::labelTextColourId)
                     .withMultipliedAlpha (component.isEnabled() ? 1.0f : 0.6f));
    g.setFont (uiFont.withHeight ((float) juce::jmin (height, 18)));

    const auto r = getPropertyComponentContentPosition (component);
    // The name fills the label column from x 8 to where the content starts, on at most two lines,
    // in the interface font at most 18 high.
    g.drawFittedText (component.getName(), 8, r.getY(), r.getX() - 8, r.getHeight(),
                      juce::Justification::centredLeft, 2);
}

juce::Rectangle<int> SVLookAndFeel::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    // The label column is a third of the width, at most 200. A 900-wide component gets 200 and a
    // 300-wide one gets 100. The content starts there, 1 pixel down and 1 in from the right, and 3
    // pixels shorter.
    const auto textWidth = juce::jmin (200, component.getWidth() / 3);
    return { textWidth, 1, component.getWidth() - textWidth - 1, component.getHeight() - 3 };
}

int SVLookAndFeel::getPropertyPanelSectionHeaderHeight (const juce::String& title)
{
    // An untitled section gets a 0-high header, so no header shows. Every titled section gets 40.
    return title.isEmpty() ? 0 : 40;
}

juce::Path SVLookAndFeel::getSidePanelDismissButtonShape (juce::SidePanel& panel)
{
    // The cross is 75 % of the panel's title bar height.
    return getCrossShape (0.75f * (float) panel.getTitleBarHeight());
}
