#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The application's one look and feel. It holds the theme the rest of the
    interface reads (five palette colours and three text fonts), draws the
    main window's named buttons ("startButton", "menuButton", ...) as icon
    glyphs, and gives menus, labels, editors, sliders, progress bars,
    tooltips, alert boxes, trees, property panels, table headers and
    document-window title bars their look.

    Palette roles: 0 texts, 1 washes, progress and slider outlines, 2 buttons,
    selections and sliders, 4 backgrounds. A palette entry the array lacks
    reads as transparent black.

    Message thread only: setupTheme replaces what the drawing reads.
*/
class SVLookAndFeel : public juce::LookAndFeel_V3
{
public:
    /** Gives the application's shared icon typeface, which the glyphs of the named
        buttons use; asked for when the first glyph is drawn. */
    using TypefaceProvider = std::function<juce::Typeface::Ptr()>;

    explicit SVLookAndFeel (TypefaceProvider iconTypeface);
    ~SVLookAndFeel() override;

    //==============================================================================
    /** The palette of a text of hex colours split at ",": five opaque colours,
        black for a missing token or one without hex digits. */
    static juce::Array<juce::Colour> paletteFromText (const juce::String& coloursText);

    /** Replaces the palette with these ARGB values, padded to five colours, each
        added one the previous made brighter by 0.2. */
    void setPalette (const juce::Array<juce::uint32>& argbValues);

    /** Fills an empty palette with the default one, makes the three text fonts
        from the embedded font data and writes the theme's colour table. The
        fonts' typefaces are new at every call and read their data when text
        is first measured or drawn. */
    void setupTheme();

    /** Palette entry k, or transparent black when the palette is shorter. */
    juce::Colour paletteColour (int index) const;

    static constexpr const char* defaultPalette = "5e5e5e,777777,5E71E8,eeeeee,ffffff";

    juce::Font regularFont, boldFont, uiFont;
    juce::Array<juce::Colour> paletteColours;

    //==============================================================================
    /** Caption height for a text button without a glyph: the font height scaled
        so the text fits the width, limited to 10 .. 22. */
    static float captionFontHeight (float fontHeight, int textWidth, int buttonWidth);

    /** The tooltip's text laid out bold at height 15, at most 500 pixels wide. */
    static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    void drawRoundThumb (juce::Graphics&, juce::Colour, float x, float y, float diameter, float thickness);
    void drawLinearProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                                double progress, const juce::String& text);
    void drawCircularProgressBar (juce::Graphics&, juce::ProgressBar&, const juce::String& text);

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool highlighted, bool down) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& text) override;
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area,
                                   juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;
    bool areLinesDrawnForTreeView (juce::TreeView&) override   { return false; }
    int getTreeViewIndentSize (juce::TreeView&) override       { return 0; }
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::Font getPopupMenuFont() override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    /** A label's text in the interface font; one line too long for the label wraps
        between words onto two when the label is at least two minimumWrappedLineHeight high. */
    void drawLabel (juce::Graphics&, juce::Label&) override;
    static constexpr int minimumWrappedLineHeight = 16;

    /** The largest side of an alert box's icon, drawn whole inside the box. */
    static constexpr int alertIconSize = 60;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height,
                                float sliderPos, float minSliderPos, float maxSliderPos,
                                juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawConcertinaPanelHeader (juce::Graphics&, const juce::Rectangle<int>& area, bool isMouseOver,
                                    bool isMouseDown, juce::ConcertinaPanel&, juce::Component&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawPropertyPanelSectionHeader (juce::Graphics&, const juce::String& name, bool isOpen,
                                         int width, int height) override;
    void drawPropertyComponentBackground (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    void drawPropertyComponentLabel (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent&) override;
    int getPropertyPanelSectionHeaderHeight (const juce::String& title) override;
    juce::Path getSidePanelDismissButtonShape (juce::SidePanel&) override;

    //==============================================================================
    /** A round title-bar button in its colour, showing its symbol while the mouse is over it. */
    class OSXWindowButton : public juce::Button
    {
    public:
        OSXWindowButton (const juce::String& name, juce::Colour colour,
                         const juce::Path& normalShape, const juce::Path& toggledShape);

        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

        const juce::Colour colour;

    private:
        juce::Path normalShape, toggledShape;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSXWindowButton)
    };

    /** The shared icon typeface (asked for on first use; null without a provider). */
    const juce::Typeface::Ptr& icons();

private:

    TypefaceProvider iconTypefaceProvider;
    juce::Typeface::Ptr iconTypeface;

    // What every font asked for by name or placeholder gets (getTypefaceForFont).
    juce::Typeface::Ptr anyRegular, anyBold, anyUi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SVLookAndFeel)
};
