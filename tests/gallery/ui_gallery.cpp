// Writes PNGs of every control the look and feel styles, in its states, for
// review: ui_gallery <output folder>. Run it through scripts/gallery.sh.

#include "app/SharedIconTypeface.h"
#include "engine/RecipePaletteTable.h"
#include "ui/look/SVLookAndFeel.h"

#include <functional>
#include <vector>

namespace
{
    // One labelled picture per state, side by side on the window background.
    struct Sheet
    {
        // Each cell holds one rendered state and the caption written under it.
        struct Cell { juce::String caption; juce::Image image; };

        void add (const juce::String& caption, juce::Image image)   { cells.push_back ({ caption, std::move (image) }); }

        void addComponent (const juce::String& caption, juce::Component& c)
        {
            // The component is painted off screen into a snapshot, clipped to its own bounds at
            // scale 1.
            add (caption, c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f));
        }

        void addDrawing (const juce::String& caption, int w, int h, const std::function<void (juce::Graphics&)>& paint)
        {
            // The image starts fully transparent, so the sheet background shows through wherever
            // the paint callback leaves pixels untouched.
            juce::Image image (juce::Image::ARGB, w, h, true);
            juce::Graphics g (image);
            paint (g);
            add (caption, image);
        }

        // Cells are laid out in rows of perRow. A first pass measures every row, and a second pass
        // draws the rows at the same positions.
        void write (const juce::File& file, juce::Colour background, int perRow = 6) const
        {
            const int pad = 12, captionHeight = 16;
            int width = 0, height = pad;

            for (size_t start = 0; start < cells.size(); start += (size_t) perRow)
            {
                int rowWidth = pad, rowHeight = 0;
                for (auto i = start; i < juce::jmin (cells.size(), start + (size_t) perRow); ++i)
                {
                    // Each cell is at least 90 px wide so that its caption has room. For example,
                    // a row of five 40-px buttons is 12 + 5 × (90 + 12) = 522 px wide, and a row
                    // of five 140-px buttons is 772 px wide.
                    rowWidth += juce::jmax (cells[i].image.getWidth(), 90) + pad;
                    rowHeight = juce::jmax (rowHeight, cells[i].image.getHeight());
                }
                width = juce::jmax (width, rowWidth);
                // Each row takes its tallest image, plus the caption strip and the padding.
                height += rowHeight + captionHeight + pad;
            }

            // The size is at least 1 × 1 so that a sheet with no cells still makes a valid image.
            // RGB has no alpha, so fillAll below covers every pixel.
            juce::Image sheet (juce::Image::RGB, juce::jmax (width, 1), juce::jmax (height, 1), true);
            juce::Graphics g (sheet);
            g.fillAll (background);
            g.setFont (12.0f);

            int y = pad;
            for (size_t start = 0; start < cells.size(); start += (size_t) perRow)
            {
                int x = pad, rowHeight = 0;
                for (auto i = start; i < juce::jmin (cells.size(), start + (size_t) perRow); ++i)
                {
                    const auto& cell = cells[i];
                    const auto cellWidth = juce::jmax (cell.image.getWidth(), 90);
                    g.drawImageAt (cell.image, x, y);
                    // The caption colour is picked from the background, so it stays readable on
                    // both the light and the grey sheets.
                    g.setColour (background.contrasting (0.8f));
                    g.drawText (cell.caption, x, y + cell.image.getHeight() + 2, cellWidth, captionHeight - 2,
                                juce::Justification::topLeft, true);
                    x += cellWidth + pad;
                    rowHeight = juce::jmax (rowHeight, cell.image.getHeight());
                }
                y += rowHeight + captionHeight + pad;
            }

            // The old file is deleted first because a FileOutputStream on an existing file writes
            // at its end, which would append to the previous PNG.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (sheet, out);
            // Each written sheet prints its full path on its own line.
            std::printf ("%s\n", file.getFullPathName().toRawUTF8());
        }

        // Cells are stored in the order they were added, and that order fills the rows from left
        // to right.
        std::vector<Cell> cells;
    };

    // This is the background for every sheet that doesn't need a darker one to show its contents.
    const juce::Colour windowBackground (0xffeeeeee);

    // A text button in one state, drawn through the look and feel as JUCE paints it.
    juce::Image buttonImage (SVLookAndFeel& lf, juce::TextButton& button, bool highlighted, bool down)
    {
        // The button is painted into a transparent image of its own size.
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        // The highlight and pressed flags go straight to the look and feel, so those states appear
        // without any mouse interaction. The text is drawn after the background so it sits on top.
        lf.drawButtonBackground (g, button, {}, highlighted, down);
        lf.drawButtonText (g, button, highlighted, down);
        return image;
    }

    void namedButtons (SVLookAndFeel& lf, const juce::File& file)
    {
        struct Named { const char* name; const char* text; int w, h; };
        // Each entry gives the button's component name, its text and its size. The name also heads
        // the caption.
        const Named buttons[] = {
            { "startButton", "Run", 90, 70 },       { "cancelButton", "Cancel", 90, 70 },
            { "menuButton", "", 40, 40 },           { "configButton", "", 40, 40 },
            { "aboutButton", "", 40, 40 },          { "cookbookButton", "", 40, 40 },
            { "onlineRecipesButton", "", 40, 40 },  { "filtermenuButton", "", 40, 40 },
            { "FilePropShow", "", 28, 28 },         { "FilePropRemove", "", 28, 28 },
            { "addProperty", "INTERNAL_PropAddNew", 28, 28 },
            { "folderButton", "Choose folder", 140, 36 }, { "shortButton", "OK", 80, 36 },
        };

        Sheet sheet;
        for (auto& b : buttons)
        {
            // Index 1 sets the highlighted flag, 2 sets the down flag, 3 turns the toggle on and 4
            // disables the button.
            const char* states[] = { "normal", "highlighted", "down", "toggled", "disabled" };
            for (int state = 0; state < 5; ++state)
            {
                // A fresh button for each state keeps a toggle or a disabled flag from carrying
                // over into the next state.
                juce::TextButton button (b.name);
                button.setButtonText (b.text);
                button.setSize (b.w, b.h);
                button.setToggleState (state == 3, juce::dontSendNotification);
                button.setEnabled (state != 4);
                sheet.add (juce::String (b.name) + " " + states[state],
                           buttonImage (lf, button, state == 1, state == 2));
            }
        }
        // Five cells per row put each button's five states on a single row.
        sheet.write (file, windowBackground, 5);
    }

    void progressBars (SVLookAndFeel& lf, const juce::File& file)
    {
        double value = 0.0;
        // The bar holds a reference to value, which is declared first so it outlives the bar. The
        // drawn progress is passed to drawProgressBar directly instead.
        juce::ProgressBar bar (value);
        Sheet sheet;

        // A progress of -1.0 asks JUCE for an indeterminate bar, drawn both with and without text.
        for (auto [progress, text] : { std::pair { 0.0, "" }, std::pair { 0.3, "" }, std::pair { 0.75, "75%" },
                                       std::pair { 1.0, "" }, std::pair { -1.0, "" }, std::pair { -1.0, "working" } })
        {
            bar.setSize (220, 20);
            sheet.addDrawing (juce::String (progress) + " " + text, 220, 20,
                              [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 220, 20, progress, text); });
        }

        // The bar is resized to match the 48 × 48 drawings. The lambdas capture it by reference
        // and run inside addDrawing.
        bar.setSize (48, 48);
        sheet.addDrawing ("square", 48, 48, [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 48, 48, -1.0, {}); });
        sheet.addDrawing ("square with text", 48, 48, [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 48, 48, -1.0, "3"); });
        sheet.write (file, windowBackground, 3);
    }

    // No look and feel is passed here, so these controls are drawn by the default set in main.
    void tickBoxes (const juce::File& file)
    {
        Sheet sheet;
        for (auto [ticked, enabled] : { std::pair { false, true }, std::pair { true, true },
                                        std::pair { false, false }, std::pair { true, false } })
        {
            // Each combination gets its own box, ticked or not and enabled or not.
            juce::ToggleButton box ("Normalise loudness");
            box.setSize (180, 28);
            box.setToggleState (ticked, juce::dontSendNotification);
            box.setEnabled (enabled);
            sheet.addComponent (juce::String (ticked ? "ticked" : "not ticked") + (enabled ? "" : " disabled"), box);
        }
        sheet.write (file, windowBackground);
    }

    void labelsAndEditors (const juce::File& file)
    {
        Sheet sheet;
        for (auto [text, height, enabled] : { std::tuple { "Loudness report", 30, true },
                                              std::tuple { "three\nlines of\ntext", 60, true },
                                              std::tuple { "a tall label", 60, true },
                                              std::tuple { "disabled", 30, false } })
        {
            juce::Label label ("label", text);
            label.setSize (160, height);
            label.setEnabled (enabled);
            // A faint outline makes the label's bounds visible against the background.
            label.setColour (juce::Label::outlineColourId, juce::Colour (0x40000000));
            sheet.addComponent (juce::String ("label ") + juce::String (text).replace ("\n", " "), label);
        }

        for (auto [text, readOnly, enabled] : { std::tuple { "", false, true }, std::tuple { "-16 LUFS", false, true },
                                                std::tuple { "read only", true, true }, std::tuple { "disabled", false, false } })
        {
            juce::TextEditor editor;
            editor.setSize (160, 30);
            editor.setText (text);
            editor.setReadOnly (readOnly);
            editor.setEnabled (enabled);
            // The caption shows "read only", the editor's text, or "disabled". The empty editor's
            // caption is just "editor ".
            sheet.addComponent (juce::String ("editor ") + (readOnly ? "read only" : enabled ? text : "disabled"), editor);
        }
        sheet.write (file, windowBackground, 4);
    }

    void sliders (const juce::File& file)
    {
        Sheet sheet;
        const std::tuple<juce::Slider::SliderStyle, const char*, int, int> styles[] = {
            { juce::Slider::LinearHorizontal, "horizontal", 200, 30 },
            { juce::Slider::LinearVertical, "vertical", 40, 120 },
            { juce::Slider::LinearBar, "bar", 200, 24 },
            { juce::Slider::LinearBarVertical, "vertical bar", 30, 120 },
            { juce::Slider::Rotary, "rotary", 80, 80 },
        };
        // The enabled pass comes first. With five styles and five cells per row, the enabled
        // sliders fill the top row and the disabled ones the row below.
        for (auto enabled : { true, false })
            for (auto& [style, name, w, h] : styles)
            {
                // With no text box, only the track and thumb are drawn.
                juce::Slider slider (style, juce::Slider::NoTextBox);
                slider.setRange (0.0, 1.0);
                slider.setValue (0.6, juce::dontSendNotification);
                slider.setSize (w, h);
                slider.setEnabled (enabled);
                sheet.addComponent (juce::String (name) + (enabled ? "" : " disabled"), slider);
            }
        sheet.write (file, windowBackground, 5);
    }

    void tooltips (SVLookAndFeel& lf, const juce::File& file)
    {
        Sheet sheet;
        for (auto text : { "Run the recipe", "Remove the selected files from the list; the files themselves stay where they are on disk" })
        {
            // The position and area are passed to getTooltipBounds, but only its width and height
            // are used, to size the drawing.
            const auto r = lf.getTooltipBounds (text, { 100, 100 }, { 0, 0, 1600, 1000 });
            // The caption keeps only the first 14 characters of the tip.
            sheet.addDrawing (juce::String (text).substring (0, 14), r.getWidth(), r.getHeight(),
                              [&] (juce::Graphics& g) { lf.drawTooltip (g, text, r.getWidth(), r.getHeight()); });
        }
        // A darker background shows the tooltip's edges.
        sheet.write (file, juce::Colour (0xff606060));
    }

    void alertBoxes (const juce::File& file)
    {
        Sheet sheet;
        const std::tuple<juce::MessageBoxIconType, const char*, int> kinds[] = {
            { juce::MessageBoxIconType::WarningIcon, "Warning", 1 },
            { juce::MessageBoxIconType::InfoIcon, "Information", 1 },
            { juce::MessageBoxIconType::QuestionIcon, "Question", 2 },
            { juce::MessageBoxIconType::NoIcon, "No icon", 1 },
        };
        // Only the Question entry asks for a second button.
        for (auto& [icon, title, buttons] : kinds)
        {
            juce::AlertWindow alert (title, "The recipe's signature does not match its content. It was not installed.", icon);
            alert.addButton ("OK", 1);
            if (buttons > 1)
                alert.addButton ("Cancel", 0);
            // The alert window is never shown, only snapshotted off screen.
            sheet.addComponent (title, alert);
        }
        // Two alerts per row.
        sheet.write (file, juce::Colour (0xff606060), 2);
    }

    void popupMenu (SVLookAndFeel& lf, const juce::File& file)
    {
        struct Item { const char* text; const char* shortcut; bool separator, active, highlighted, ticked, sub; };
        const Item items[] = {
            { "Add files...", "Ctrl+O", false, true, false, false, false },
            { "Select all files", "Ctrl+A", false, true, true, false, false },
            { "Remove selected files", "Del", false, false, false, false, false },
            { "", "", true, true, false, false, false },
            { "Monitor", "", false, true, false, true, false },
            { "Recipe options", "", false, true, false, false, true },
        };

        // The height starts at 8. The first item is drawn at y = 4, which leaves 4 px above and 4
        // below. With five items and one separator this gives 8 + 5 × 26 + 10 = 148.
        const int width = 260, itemHeight = 26, separatorHeight = 10;
        int height = 8;
        for (auto& item : items)
            height += item.separator ? separatorHeight : itemHeight;

        Sheet sheet;
        sheet.addDrawing ("popup menu", width, height, [&] (juce::Graphics& g)
        {
            lf.drawPopupMenuBackground (g, width, height);
            int y = 4;
            for (auto& item : items)
            {
                const auto h = item.separator ? separatorHeight : itemHeight;
                const juce::Rectangle<int> area (0, y, width, h);
                // Passing nullptr for the last two arguments means no icon and no text colour.
                lf.drawPopupMenuItem (g, area, item.separator, item.active, item.highlighted, item.ticked, item.sub,
                                      item.text, item.shortcut, nullptr, nullptr);
                y += h;
            }
        });
        sheet.write (file, windowBackground);
    }

    void propertyPanel (const juce::File& file)
    {
        // The Values are declared before the panel, so they outlive the property components that
        // refer to them.
        juce::Value folder ("/home/me/Music"), output ("/home/me/output"), name ("Loudness"), flag (true);
        juce::PropertyPanel panel;
        panel.setSize (460, 300);
        panel.addSection ("Folders", { new juce::TextPropertyComponent (folder, "Music folder", 200, false),
                                       new juce::TextPropertyComponent (output, "Output folder", 200, false) });
        panel.addSection ("Options", { new juce::BooleanPropertyComponent (flag, "Normalise", "on") });
        // The trailing false adds this section closed, so only its header shows.
        panel.addSection ("Closed section", { new juce::TextPropertyComponent (name, "Name", 50, false) }, false);
        // After every section is added, the panel is resized to its full content height so the
        // snapshot includes all of it.
        panel.setSize (460, panel.getTotalContentHeight());

        Sheet sheet;
        sheet.addComponent ("property panel", panel);
        sheet.write (file, windowBackground);
    }

    void tableHeader (const juce::File& file)
    {
        juce::TableHeaderComponent header;
        header.addColumn ("File", 1, 200);
        header.addColumn ("Loudness", 2, 100);
        header.addColumn ("Peak", 3, 80);
        header.setSize (400, 28);

        Sheet sheet;
        sheet.addComponent ("table header", header);
        sheet.write (file, windowBackground);
    }

    void windowParts (SVLookAndFeel& lf, const juce::File& file)
    {
        Sheet sheet;

        // The last argument keeps the window off the desktop, so it is only rendered into the
        // snapshot.
        juce::DocumentWindow window ("cuvantrel.app", juce::Colour (0xffeeeeee), juce::DocumentWindow::allButtons, false);
        // A non-native title bar makes the look and feel draw the title bar and its buttons.
        window.setUsingNativeTitleBar (false);
        window.setSize (420, 80);
        sheet.addComponent ("title bar and window buttons", window);

        for (int type : { juce::DocumentWindow::closeButton, juce::DocumentWindow::minimiseButton, juce::DocumentWindow::maximiseButton })
        {
            // The unique_ptr owns each window button. The lambdas below run inside addDrawing,
            // before the button is destroyed.
            std::unique_ptr<juce::Button> button (lf.createDocumentWindowButton (type));
            button->setSize (24, 24);
            auto* round = static_cast<SVLookAndFeel::OSXWindowButton*> (button.get());
            // The first flag picks the normal or mouse-over look. The button is never drawn
            // pressed.
            sheet.addDrawing (button->getName(), 24, 24, [&] (juce::Graphics& g) { round->paintButton (g, false, false); });
            sheet.addDrawing (button->getName() + " over", 24, 24, [&] (juce::Graphics& g) { round->paintButton (g, true, false); });
        }

        juce::ConcertinaPanel concertina;
        juce::Component content;
        content.setName ("Recipes");
        sheet.addDrawing ("concertina header", 240, 30, [&] (juce::Graphics& g)
        {
            // The header is drawn for a content component named "Recipes", neither hovered nor
            // pressed.
            lf.drawConcertinaPanelHeader (g, { 0, 0, 240, 30 }, false, false, concertina, content);
        });

        for (auto open : { false, true })
            sheet.addDrawing (open ? "tree open" : "tree closed", 24, 24, [&] (juce::Graphics& g)
            {
                // The plus/minus box is drawn on white, closed then open, not highlighted.
                lf.drawTreeviewPlusMinusBox (g, { 0.0f, 0.0f, 24.0f, 24.0f }, juce::Colours::white, open, false);
            });

        // A mid-grey background makes light window parts visible.
        sheet.write (file, juce::Colour (0xff9a9a9a), 4);
    }
}

int main (int argc, char** argv)
{
    // Exactly one argument, the output folder, is accepted.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: ui_gallery <output folder>\n");
        return 2;
    }

    // JUCE's GUI side must be initialised before any component, font or image is created.
    juce::ScopedJuceInitialiser_GUI gui;
    // A relative argument is resolved against the working directory. An absolute one is kept as
    // given.
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // Creating the folder also succeeds when it already exists. Any other failure ends the run
    // with status 1.
    if (! out.createDirectory())
        return 1;

    {
        // Declared before lf, the shared icon typeface is destroyed after the look and feel whose
        // lambda calls into it.
        juce::SharedResourcePointer<SharedIconTypeface> icons;
        SVLookAndFeel lf ([&icons] { return icons->getTypeface(); });
        // The theme is applied before anything is rendered.
        lf.setupTheme();
        // Making lf the default lets the functions without an lf parameter draw through it too.
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);

        namedButtons (lf, out.getChildFile ("buttons-default-palette.png"));
        progressBars (lf, out.getChildFile ("progress-bars.png"));
        tickBoxes (out.getChildFile ("tick-boxes.png"));
        labelsAndEditors (out.getChildFile ("labels-and-editors.png"));
        sliders (out.getChildFile ("sliders.png"));
        tooltips (lf, out.getChildFile ("tooltips.png"));
        alertBoxes (out.getChildFile ("alert-boxes.png"));
        popupMenu (lf, out.getChildFile ("popup-menu.png"));
        propertyPanel (out.getChildFile ("property-panel.png"));
        tableHeader (out.getChildFile ("table-header.png"));
        windowParts (lf, out.getChildFile ("window-parts.png"));

        // A recipe's palette recolours buttons, sliders and bars.
        lf.setPalette (RecipePaletteTable::parseColours (RecipePaletteTable::getRow (RecipePaletteTable::findNamedRow ("Razzmic Berry"))));
        // The theme is set up again so the palette just set takes effect on the following sheets.
        lf.setupTheme();
        namedButtons (lf, out.getChildFile ("buttons-recipe-palette.png"));
        progressBars (lf, out.getChildFile ("progress-bars-recipe-palette.png"));
        sliders (out.getChildFile ("sliders-recipe-palette.png"));

        // The default is cleared before lf is destroyed at the end of this block, so no dangling
        // pointer to it remains.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    return 0;
}
