/*
 * Shows the cookbook's recipes as cards in a list box and turns clicks on them into app actions.
 * rebuild takes the rows matching filterText from the listing, may start the loader for the online
 * catalogue, passes tag suggestions to the header and refreshes three notes: the catalogue status
 * strip at the bottom, the running-job strip at the top and the no-match note over the list. A
 * catalogue that arrives goes into the listing through catalogueArrived and rebuilds without a new
 * request. A click opens the row's recipe through the app listeners, may first offer a tool's
 * installer, or offers the row's web page.
 */
#include "ui/cookbook/SidePanelList.h"
#include "core/ListenerArray.h"
#include "core/platform/SystemOpener.h"
#include "engine/RecipePaletteTable.h"
#include "ui/look/GlyphCache.h"
#include "ui/look/SVLookAndFeel.h"

#include <BinaryData.h>

namespace
{
    // Entries count from 1: with four colours, 1 gives palette[0] and 4 gives palette[3], while 0,
    // a negative number or 5 gives transparent black.
    juce::Colour paletteEntry (const juce::Array<juce::Colour>& palette, int number)
    {
        return juce::isPositiveAndNotGreaterThan (number, palette.size()) && number > 0 ? palette[number - 1]
                                                                                        : juce::Colour (0x00000000);
    }
}

SidePanelList::SidePanelList (CatalogueLoader::Source catalogue)
    : loader (std::move (catalogue))
{
    if (auto* lf = dynamic_cast<SVLookAndFeel*> (&getLookAndFeel()))
    {
        descriptionFont = lf->regularFont.withHeight (18.0f);
        titleFont = lf->uiFont.withHeight (18.0f);
    }
    else
    {
        descriptionFont = juce::Font (18.0f);
        titleFont = juce::Font (18.0f);
    }

    addAndMakeVisible (listBox);
    listBox.setModel (this);
    listBox.setRowHeight (rowHeight);

    // recipeLogo stays null if the data does not parse; painting checks for that.
    recipeLogo = juce::Drawable::createFromImageData (BinaryData::recipelogo_svg, (size_t) BinaryData::recipelogo_svgSize);

    // The bars above and below the list: grey text on a light grey strip.
    auto makeBar = [this] (juce::Label& bar, const char* name)
    {
        bar.setName (name);
        bar.setJustificationType (juce::Justification::centred);
        bar.setColour (juce::Label::textColourId, juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
        bar.setColour (juce::Label::backgroundColourId, juce::Colour (0xffeeeeee));
        // Added hidden; updateCatalogueStatus or setJobRunning shows a bar, and resized then gives
        // it room.
        addChildComponent (bar);
    };
    makeBar (catalogueStatus, "catalogueStatus");
    makeBar (runningNote, "runningNote");
    runningNote.setText (jobRunningNote, juce::dontSendNotification);

    // Over the empty list box, which takes no clicks of its own there.
    emptyListNote.setName ("emptyListNote");
    emptyListNote.setText (noRecipeMatches, juce::dontSendNotification);
    emptyListNote.setJustificationType (juce::Justification::centredTop);
    emptyListNote.setColour (juce::Label::textColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    emptyListNote.setInterceptsMouseClicks (false, false);
    addChildComponent (emptyListNote);

    // The callback captures this, which is why the destructor clears it first.
    loader.onResult = [this] (std::optional<juce::String> text) { catalogueArrived (std::move (text)); };
}

SidePanelList::~SidePanelList()
{
    loader.onResult = nullptr;
    listBox.setModel (nullptr);
    appListeners.clear();
    headerListeners.clear();
}

//==============================================================================
void SidePanelList::setFilterText (juce::String text)
{
    // A keystroke rebuilds with the catalogue kept so far, without asking the server.
    const bool changed = text != filterText;
    // changed is taken before the assignment; only a different text scrolls back to the top, so
    // rebuilding with the same filter keeps the reader's place.
    filterText = text;
    rebuild (false);

    // Rows matching the new filter are read from the first one.
    if (changed)
        listBox.getViewport()->setViewPosition (0, 0);
}

void SidePanelList::rebuildList()
{
    rebuild (true);
}

void SidePanelList::rebuild (bool askServer)
{
    // Only the items are moved out of rows; rows.suggestions is still whole when it goes to the
    // header below.
    auto rows = listing.rebuild (appListeners, filterText);
    items = std::move (rows.items);

    // The catalogue is asked for on the loader's thread; the local rows show meanwhile.
    if (askServer && loader.isConfigured() && listing.wantsCatalogue (appListeners))
        loader.start();

    ListenerArray::call (headerListeners, [&] (SidePanelHeaderListener& l) { l.setFilterSuggestions (rows.suggestions); });

    // The notes are settled before updateContent; updateCatalogueStatus may call resized.
    updateCatalogueStatus();
    updateEmptyListNote();
    listBox.updateContent();
    listBox.repaint();
    repaint();
}

void SidePanelList::catalogueArrived (std::optional<juce::String> text)
{
    // A missing or empty reply keeps the current rows and only refreshes the status strip, which
    // then reports catalogueNotAvailable if the catalogue should be shown.
    if (text.has_value() && text->isNotEmpty())
    {
        listing.setCatalogueText (*text, appListeners);
        rebuild (false);
    }
    else
    {
        updateCatalogueStatus();
    }
}

juce::String SidePanelList::getCatalogueStatus() const
{
    return catalogueStatus.isVisible() ? catalogueStatus.getText() : juce::String();
}

void SidePanelList::updateCatalogueStatus()
{
    juce::String status;
    // The strip speaks only when the catalogue should be shown but none is held:
    // catalogueNotAvailable with a configured server, else noCatalogueConfigured. Otherwise status
    // stays empty and the strip hides.
    if (RecipeListing::isCatalogueShown (appListeners) && ! listing.hasCatalogue())
        status = loader.isConfigured() ? catalogueNotAvailable : noCatalogueConfigured;

    const bool show = status.isNotEmpty();
    catalogueStatus.setText (status, juce::dontSendNotification);

    // resized runs only when the visibility changes, since only that moves the list's bounds.
    if (show != catalogueStatus.isVisible())
    {
        catalogueStatus.setVisible (show);
        resized();
    }
}

void SidePanelList::updateEmptyListNote()
{
    // An empty list with no filter gets no note.
    const bool show = items.isEmpty() && filterText.isNotEmpty();
    if (show != emptyListNote.isVisible())
        emptyListNote.setVisible (show);
}

juce::String SidePanelList::getEmptyListNote() const
{
    return emptyListNote.isVisible() ? emptyListNote.getText() : juce::String();
}

void SidePanelList::setJobRunning (bool running)
{
    if (running != runningNote.isVisible())
    {
        runningNote.setVisible (running);
        resized();
    }
}

juce::String SidePanelList::getRunningNote() const
{
    return runningNote.isVisible() ? runningNote.getText() : juce::String();
}

bool SidePanelList::isAnyJobRunning() const
{
    // Each listener answers through out-parameters; the answers are ORed, so one busy or running
    // listener is enough, and with no listeners the result is false.
    bool busy = false, running = false;
    ListenerArray::call (appListeners, [&] (AppListener& l)
    {
        bool b = false, r = false;
        l.isBusy (b);
        l.isJobRunning (r);
        busy = busy || b;
        running = running || r;
    });
    return busy || running;
}

juce::String SidePanelList::rowText (int row, const char* key) const
{
    return items[row].getProperty (key, {}).toString();
}

void SidePanelList::openRecipeAtRow (int row)
{
    const auto filepath = rowText (row, "filepath");
    // A relative or empty filepath opens nothing; an absolute one is passed in its full form.
    if (filepath.isEmpty() || ! juce::File::isAbsolutePath (filepath))
        return;

    const auto path = juce::File (filepath).getFullPathName();
    ListenerArray::call (appListeners, [&] (AppListener& l) { l.setRecipe (path, true); });
}

void SidePanelList::selectRecipeByFile (juce::String path)
{
    listBox.deselectAllRows();

    // The first row whose absolute filepath matches path, ignoring case, is selected and handled
    // as a click off the icon, which can open the recipe or offer an installer. With no match
    // every row stays deselected.
    for (int row = 0; row < items.size(); ++row)
    {
        const auto filepath = rowText (row, "filepath");
        if (filepath.isNotEmpty() && juce::File::isAbsolutePath (filepath)
            && juce::File (filepath).getFullPathName().equalsIgnoreCase (path))
        {
            listBox.selectRow (row, true, false);
            itemClicked (row, false);
            return;
        }
    }
}

void SidePanelList::getInstallerRecipes (juce::StringArray& paths, juce::StringArray& tools, juce::StringArray& titles)
{
    paths = listing.getInstallerRecipePaths();
    tools = listing.getInstallerRecipeTools();
    titles = listing.getInstallerRecipeTitles();
}

void SidePanelList::selectRecipeByUuid (juce::String uuid)
{
    for (int row = 0; row < items.size(); ++row)
    {
        // Only the first row with this uuid counts; if its filepath is not absolute, the selection
        // is left as it was.
        if (rowText (row, "uuid") == uuid)
        {
            const auto filepath = rowText (row, "filepath");
            if (juce::File::isAbsolutePath (filepath))
                selectRecipeByFile (juce::File (filepath).getFullPathName());
            return;
        }
    }
}

void SidePanelList::reselectCurrentRecipe()
{
    // With no row chosen yet, the first row is selected and handled as a click.
    const int row = currentRow < 0 ? 0 : currentRow;
    listBox.selectRow (row, true, false);
    itemClicked (row, false);
}

//==============================================================================
void SidePanelList::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::SidePanel::backgroundColour));
}

void SidePanelList::resized()
{
    auto area = getLocalBounds();
    // The running note takes up to 30 pixels from the top and the status strip up to 30 from the
    // bottom; the list box gets the rest.
    if (runningNote.isVisible())
        runningNote.setBounds (area.removeFromTop (juce::jmin (30, area.getHeight())));
    if (catalogueStatus.isVisible())
        catalogueStatus.setBounds (area.removeFromBottom (juce::jmin (30, area.getHeight())));
    listBox.setBounds (area);
    // For a 300 by 500 area the note sits 10 pixels in and 20 down, 280 wide and 40 high.
    emptyListNote.setBounds (area.withHeight (juce::jmin (60, area.getHeight())).reduced (10, 0).withTrimmedTop (20));
    // In row coordinates: a 136-pixel row gives an icon area 60 high. listBoxItemClicked tests
    // clicks against it.
    iconArea = { 20, 38, 50, juce::jmax (0, listBox.getRowHeight() - 76) };
    listBox.getVerticalScrollBar().setSingleStepSize (0.001);
}

void SidePanelList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (row < 0 || row >= getNumRows())
        return;

    auto& scrollBar = listBox.getVerticalScrollBar();
    if (! scrollBar.isVisible())
        width -= scrollBar.getWidth();

    const int w = width, h = height;
    const auto& item = items.getReference (row);
    // Entry 3 of the row's palette draws the selection frame and entry 5 the card.
    const auto palette = RecipeListing::rowPaletteColours (RecipePaletteTable::getRow (RecipeListing::paletteRowOf (item)));
    const auto icon = item.getProperty ("icon", {}).toString();
    const bool download = icon == "download";

    g.fillAll (juce::Colours::white);

    if (rowIsSelected)
    {
        g.setColour (paletteEntry (palette, 3));
        g.drawRect (juce::Rectangle<float> (2.0f, 2.0f, (float) juce::jmax (0, w - 4), (float) juce::jmax (0, h - 4)), 3.0f);
    }

    const auto card = paletteEntry (palette, 5);
    g.setColour (download ? card.withSaturation (0.0f) : card);
    g.fillRect (5, 5, juce::jmax (0, w - 10), juce::jmax (0, h - 10));

    const int ix = iconArea.getX(), iy = iconArea.getY(), iw = iconArea.getWidth(), ih = iconArea.getHeight();

    // Rows with any other icon value, or none, show the logo; download, update and install show a
    // caption under the icon area and a glyph in it.
    if (icon != "download" && icon != "update" && icon != "install")
    {
        if (recipeLogo != nullptr)
            recipeLogo->drawWithin (g, juce::Rectangle<float> (20.0f, 38.0f, 50.0f, (float) juce::jmax (0, h - 76)),
                                    juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
    }
    else
    {
        // The caption starts 8 pixels above the icon area's bottom and reaches 10 pixels past it
        // on each side.
        const juce::Rectangle<float> captionArea ((float) (ix - 10), (float) (iy + ih - 8),
                                                  (float) juce::jmax (0, iw + 20), (float) juce::jmax (0, ih));
        const char* glyph = "Download";
        float glyphSize = (float) (ih - 23);

        g.setColour (juce::Colours::black);

        if (download)
        {
            g.setFont (11.0f);
            g.drawText ("download", captionArea, juce::Justification::centredTop, false);
        }
        else if (icon == "update")
        {
            g.setFont (12.0f);
            g.drawText ("update", captionArea, juce::Justification::centredTop, false);
            glyph = "Bell";
            glyphSize = (float) (ih - 30);
        }
        else
        {
            g.setFont (12.0f);
            // With two or more comma-separated tools the caption names the count, centred in a box
            // 10 pixels higher and 20 taller than the usual caption.
            const int n = RecipeListing::splitAtCommas (item.getProperty ("install_dependencies", {}).toString()).size();
            if (n <= 1)
                g.drawText ("install tool", captionArea, juce::Justification::centredTop, false);
            else
                g.drawText ("install " + juce::String (n) + " tools",
                            juce::Rectangle<float> ((float) (ix - 10), (float) (iy + ih - 18),
                                                    (float) (juce::jmax (iw, -20) + 20), (float) (juce::jmax (ih, -20) + 20)),
                            juce::Justification::centred, false);
            glyph = "Cogs";
        }

        // With no typeface source, or none returned, only the caption is drawn.
        if (auto typeface = iconTypefaceSource != nullptr ? iconTypefaceSource() : juce::Typeface::Ptr())
            drawCachedGlyph (typeface, g, iconGlyph (glyph), 0x80000000,
                             juce::Rectangle<int> (ix + 1, iy + 1, juce::jmax (0, iw - 2), juce::jmax (0, ih - 2)), glyphSize);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (download ? 0x80 : 0xff)));
    g.setFont (titleFont.withHeight (24.0f));
    // The title may wrap to three lines and is never squeezed sideways.
    g.drawFittedText (withMinusSigns (item.getProperty ("title", {}).toString()), 50, 10, juce::jmax (0, w - 60), juce::jmax (0, h - 90),
                      juce::Justification::centredBottom, 3, 1.0f);

    const auto version = item.getProperty ("recipe_version", {}).toString();
    if (version.isNotEmpty())
    {
        g.setFont (titleFont);
        g.setColour (juce::Colours::black.withLightness (0.4f).withAlpha ((juce::uint8) (download ? 0x80 : 0xff)));
        g.drawFittedText ("v" + version, 12, 8, juce::jmax (0, w - 24), juce::jmax (0, h - 16),
                          juce::Justification::topLeft, 1, 0.0f);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (download ? 0xb2 : 0xff)));
    g.setFont (descriptionFont);
    g.drawFittedText (withMinusSigns (item.getProperty ("description", {}).toString()), 77, 52, juce::jmax (0, w - 114),
                      juce::jmax (0, h - 64), juce::Justification::centred, 3, 1.0f);
}

juce::String SidePanelList::withMinusSigns (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() + 8);
    // previous starts as a space, so a hyphen at the start of the text counts as following
    // whitespace.
    juce::juce_wchar previous = ' ';

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // A hyphen becomes U+2212 only when a digit follows and whitespace, '(' or '[' precedes:
        // "-5 to 3-4 (-2)" turns the first and last hyphens into minus signs and keeps the one in
        // 3-4. At the end *p is the terminator, which is no digit.
        const bool signsANumber = c == '-' && juce::CharacterFunctions::isDigit (*p)
                                  && (juce::CharacterFunctions::isWhitespace (previous) || previous == '(' || previous == '[');
        result += signsANumber ? (juce::juce_wchar) 0x2212 : c;
        previous = c;
    }

    return result;
}

juce::String SidePanelList::getNameForRow (int row)
{
    // What a screen reader says for the row: its title, and its mark when it has one.
    if (! juce::isPositiveAndBelow (row, items.size()))
        return {};

    const auto title = rowText (row, "title");
    const auto icon = rowText (row, "icon");
    // A row titled Bread with icon update reads "Bread (update)".
    return icon.isEmpty() ? title : title + " (" + icon + ")";
}

//==============================================================================
void SidePanelList::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    const juce::Point<int> position ((int) e.position.x, (int) e.position.y);
    itemClicked (row, iconArea.contains (position));
}

void SidePanelList::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    offerWebPage (row);
}

void SidePanelList::offerWebPage (int row)
{
    if (rowText (row, "url").isEmpty())
        return;

    if (! askOkCancel ("open browser to download recipe?"))
        return;

    // The address comes from the network: only a web address is handed on, as one argument.
    const auto url = rowText (row, "url");
    if (RecipeListing::isWebAddress (url))
        SystemOpener::getInstance().openDocument (url);
    else
        ListenerArray::call (appListeners, [&] (AppListener& l)
                             { l.writeToLog ("not a web address: " + RecipeListing::forLog (url)); });
}

void SidePanelList::itemClicked (int row, bool iconHit)
{
    // An icon hit on a row with a url only offers the web page; currentRow is unchanged.
    if (iconHit && rowText (row, "url").isNotEmpty())
    {
        offerWebPage (row);
        return;
    }

    // The running job's recipe stays chosen: nothing opens and no installer is offered.
    if (isAnyJobRunning())
    {
        // While a job runs the click is undone: the running note shows, the previous row is
        // selected again, or none if currentRow is out of range, and currentRow stays.
        setJobRunning (true);
        if (juce::isPositiveAndBelow (currentRow, items.size()))
            listBox.selectRow (currentRow, true, true);
        else
            listBox.deselectAllRows();
        ListenerArray::call (appListeners, [] (AppListener& l) { l.writeToLog ("cookbook: a job is running, no recipe chosen"); });
        return;
    }

    currentRow = row;

    // Only the first listed dependency is checked for an installer.
    const auto list = RecipeListing::splitAtCommas (rowText (row, "install_dependencies"));
    if (list.isEmpty())
    {
        openRecipeAtRow (row);
        return;
    }

    const auto tool = list[0];
    const auto installer = listing.installerForTool (tool);
    const auto key = rowText (row, "uuid") + "-" + tool;

    // The recipe opens directly without an existing installer file at an absolute path, or when
    // this uuid-tool pair was already offered; askedInstallKeys limits the offer to once per key
    // for the life of this list.
    if (installer.isEmpty() || ! juce::File::isAbsolutePath (installer) || ! juce::File (installer).existsAsFile()
        || askedInstallKeys.contains (key))
    {
        openRecipeAtRow (row);
        return;
    }

    // Recorded before asking, so a declined offer also counts.
    askedInstallKeys.add (key);

    if (askOkCancel ("This recipe needs '" + tool + "' to be installed.\nDo this now?"))
    {
        // The installer recipe is set first so that cuvantrel_install runs in it; the chosen
        // recipe is not opened on this path.
        ListenerArray::call (appListeners, [&] (AppListener& l) { l.setRecipe (installer, true); });
        ListenerArray::call (appListeners, [] (AppListener& l) { l.runRecipeFunction ("cuvantrel_install"); });
    }
    else
    {
        openRecipeAtRow (row);
    }
}

bool SidePanelList::askOkCancel (const juce::String& message)
{
    // With no callback the box runs modally; the call waits for the answer and returns true for
    // OK.
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, JUCE_APPLICATION_NAME_STRING,
                                               message, {}, {}, nullptr, nullptr);
}
