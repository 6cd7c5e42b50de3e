#include <deque>

#include "core/platform/SystemOpener.h"
#include "tests/ui/cookbook/CookbookFixture.h"
#include "tests/ui/main/RenderProbe.h"
#include "ui/cookbook/SidePanelHeader.h"
#include "ui/cookbook/SidePanelList.h"
#include "ui/look/EmbeddedTypeface.h"
#include "ui/main/InterfaceUser.h"

#include <BinaryData.h>
#include "tests/support/MessagePump.h"

namespace
{
    /** The list with its two questions answered from a script, every question kept. */
    struct ScriptedList : public SidePanelList
    {
        std::deque<bool> answers;
        juce::StringArray questions;

        bool askOkCancel (const juce::String& message) override
        {
            questions.add (message);
            const bool answer = ! answers.empty() && answers.front();
            if (! answers.empty())
                answers.pop_front();
            return answer;
        }
    };

    /** Records what would have been started instead of starting it. */
    struct RecordingOpener : public SystemOpener
    {
        std::vector<std::pair<juce::String, juce::StringArray>> started;

        bool start (const juce::String& program, const juce::StringArray& arguments) override
        {
            started.emplace_back (program, arguments);
            return true;
        }

        bool run (const juce::String&, const juce::StringArray&, int) override   { return false; }
    };

    /** The list's calls as the header makes them. */
    struct RecordingList : public SidePanelListListener
    {
        juce::StringArray calls;

        void setFilterText (juce::String text) override     { calls.add ("setFilterText(" + text + ")"); }
        void rebuildList() override                         { calls.add ("rebuildList"); }
        void openRecipeAtRow (int) override {}
        void selectRecipeByFile (juce::String) override {}
        void getInstallerRecipes (juce::StringArray&, juce::StringArray&, juce::StringArray&) override {}
        void selectRecipeByUuid (juce::String) override {}
        void reselectCurrentRecipe() override {}
    };

    struct CookbookListTest : public CookbookFixture
    {
        ScriptedList list;
        RecordingOpener opener;

        void SetUp() override
        {
            CookbookFixture::SetUp();
            list.appListeners.add (&app);
            list.setSize (300, 1000);
            SystemOpener::setInstance (&opener);
        }

        void TearDown() override
        {
            SystemOpener::setInstance (nullptr);
            CookbookFixture::TearDown();
        }

        juce::StringArray recipesSet() const
        {
            juce::StringArray paths;
            for (auto& c : app.calls())
                if (c.op == "setRecipe")
                    paths.add (c.args[0]);
            return paths;
        }

        /** A full rebuild, then the messages until its catalogue fetch has answered. */
        void rebuildAndWait()
        {
            list.rebuildList();
            waitForCatalogue();
        }

        void waitForCatalogue()
        {
            ASSERT_TRUE (MessagePump::until ([this] { return ! list.isCatalogueLoading(); }, 30000));
        }

        int rowTitled (const juce::String& title)
        {
            return texts (list.getItems(), "title").indexOf (title);
        }

        juce::Image renderRow (int row, bool selected, const juce::String& name)
        {
            return RenderProbe::draw (300, SidePanelList::rowHeight, name, [&] (juce::Graphics& g)
            {
                list.paintListBoxItem (row, g, 300, SidePanelList::rowHeight, selected);
            });
        }
    };

    /** Pixels in an area darker than the level in every channel. */
    int countDark (const juce::Image& image, juce::Rectangle<int> area, int level)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += (c.getRed() < level && c.getGreen() < level && c.getBlue() < level) ? 1 : 0;
            }
        return n;
    }

    int darkestLevel (const juce::Image& image, juce::Rectangle<int> area)
    {
        int darkest = 255;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                darkest = juce::jmin (darkest, (int) juce::jmax (c.getRed(), c.getGreen(), c.getBlue()));
            }
        return darkest;
    }
}

TEST_F (CookbookListTest, RowsArePaintedInTheirPalettesWithTheirMarksAndCaptions)
{
    listed ("m", "Mint", "1", "1", R"("palette":"Mint Cream","description":"Fresh","recipe_version":"2")");
    listed ("t", "Three tools", "2", "1", R"("dependencies":"aa,bb,cc")");
    listed ("o", "One tool", "3", "1", R"("dependencies":"aa")");
    serveCatalogue (R"([{"title":"Remote","description":"From the maker","os":"macos","recipe_version":"1"}])");

    auto icons = juce::Typeface::createSystemTypefaceFor (BinaryData::fontawesomewebfont_ttf,
                                                          (size_t) BinaryData::fontawesomewebfont_ttfSize);
    list.iconTypefaceSource = [icons] { return icons; };
    rebuildAndWait();
    ASSERT_EQ (texts (list.getItems(), "title"), juce::StringArray ({ "Mint", "One tool", "Three tools", "Remote" }));

    auto& scrollBar = list.getListBox().getVerticalScrollBar();
    const int w = 300 - (scrollBar.isVisible() ? 0 : scrollBar.getWidth());
    const int h = SidePanelList::rowHeight;
    EXPECT_EQ (list.getIconArea(), juce::Rectangle<int> (20, 38, 50, 54));

    // "Mint Cream": card e2ece9, selection frame 427667 (3 pixels from 2), white outside.
    const auto mint = renderRow (0, true, "cookbook-row-mint-selected");
    EXPECT_TRUE (RenderProbe::near (mint.getPixelAt (w - 8, h - 8), juce::Colour (0xffe2ece9)));
    EXPECT_TRUE (RenderProbe::near (mint.getPixelAt (3, h / 2), juce::Colour (0xff427667)));
    EXPECT_TRUE (RenderProbe::near (mint.getPixelAt (1, 1), juce::Colours::white));
    EXPECT_GT (countDark (mint, { 20, 38, 50, 54 }, 0xc0), 50);                 // the logo
    EXPECT_LT (darkestLevel (mint, { 50, 10, w - 60, 40 }), 0x30);              // an opaque title

    const auto unselected = renderRow (0, false, "cookbook-row-mint");
    EXPECT_TRUE (RenderProbe::near (unselected.getPixelAt (3, h / 2), juce::Colours::white));

    // A catalogue row without palette and ID: row 1 (card eae4e9) without saturation, half-transparent texts.
    const auto remote = renderRow (3, false, "cookbook-row-download");
    EXPECT_TRUE (RenderProbe::near (remote.getPixelAt (w - 8, h - 8), juce::Colour (0xffeaeaea)));
    EXPECT_GT (darkestLevel (remote, { 50, 10, w - 60, 40 }), 0x60);
    EXPECT_LT (darkestLevel (remote, { 50, 10, w - 60, 40 }), 0x90);
    EXPECT_GT (countDark (remote, { 10, 84, 65, 14 }, 0x80), 10);               // the caption under the glyph
    EXPECT_GT (countDark (remote, { 21, 39, 48, 44 }, 0xc0), 20);               // the glyph

    // One tool: "install tool" under the glyph; three: the count, lower, centred.
    const auto one = renderRow (1, false, "cookbook-row-install-one");
    const auto three = renderRow (2, false, "cookbook-row-install-three");
    EXPECT_GT (countDark (one, { 10, 84, 65, 14 }, 0x80), 10);
    EXPECT_EQ (countDark (one, { 10, 104, 65, 14 }, 0x80), 0);
    EXPECT_EQ (countDark (three, { 10, 84, 65, 12 }, 0x80), 0);
    EXPECT_GT (countDark (three, { 10, 104, 65, 14 }, 0x80), 10);
    EXPECT_GT (countDark (three, { 21, 39, 48, 44 }, 0xc0), 20);

    // Rows out of range paint nothing.
    const auto none = RenderProbe::draw (300, h, "cookbook-row-none", [&] (juce::Graphics& g)
    {
        list.paintListBoxItem (4, g, 300, h, false);
        list.paintListBoxItem (-1, g, 300, h, false);
    });
    EXPECT_EQ (RenderProbe::countInked (none, none.getBounds(), 1), 0);
}

TEST_F (CookbookListTest, AnUpdateMarkOffersTheWebPageWhichReachesTheOpenerAsOneArgument)
{
    const auto file = listed ("u", "Updated", "id-1", "\"1\"");
    const juce::String url = "https://maker.example/get?name=$(touch /tmp/owned)&x=`id`";
    serveCatalogue (R"([{"uuid":"id-1","title":"Updated","time":"2","os":"macos","url":")" + url.replace ("\"", "\\\"") + R"("}])");
    rebuildAndWait();
    ASSERT_EQ (texts (list.getItems(), "icon"), juce::StringArray ("update"));

    // Cancel: nothing opens; OK: the address, as it is, as the only argument.
    list.answers = { false, true };
    list.itemClicked (0, true);
    EXPECT_TRUE (opener.started.empty());
    list.itemClicked (0, true);
    ASSERT_EQ (opener.started.size(), 1u);
    EXPECT_EQ (opener.started[0].first, "xdg-open");
    EXPECT_EQ (opener.started[0].second, juce::StringArray (url));
    EXPECT_EQ (list.questions, juce::StringArray ({ "open browser to download recipe?", "open browser to download recipe?" }));
    EXPECT_TRUE (recipesSet().isEmpty());
    EXPECT_EQ (list.getCurrentRow(), -1);

    // Elsewhere on the row: the recipe opens.
    list.itemClicked (0, false);
    EXPECT_EQ (recipesSet(), juce::StringArray (file.getFullPathName()));
}

TEST_F (CookbookListTest, OnlyWebAddressesOfTheCatalogueAreOpened)
{
    serveCatalogue (R"([{"uuid":"x","title":"Bad","os":"macos","url":"file:///etc/passwd"},
                        {"uuid":"y","title":"Flag","os":"macos","url":"--help"}])");
    rebuildAndWait();

    list.answers = { true, true };
    list.listBoxItemDoubleClicked (0, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0,
                                                        &list, &list, juce::Time(), {}, juce::Time(), 2, false));
    list.itemClicked (1, true);
    EXPECT_EQ (list.questions.size(), 2);
    EXPECT_TRUE (opener.started.empty());
    EXPECT_TRUE (app.logLines().contains ("not a web address: file:///etc/passwd"));

    // A catalogue row opens nothing on a plain click, and a local row without url asks nothing.
    list.itemClicked (0, false);
    EXPECT_TRUE (recipesSet().isEmpty());
}

TEST_F (CookbookListTest, AMissingToolsInstallerIsOfferedOncePerRecipeAndTool)
{
    const auto installer = recipe ("i.recipe", R"("title":"Install sox","type":"installer","cmds_install":"sox","os":"macos")");
    const auto first = listed ("a", "A", "id-a", "1", R"("dependencies":"sox")");
    const auto second = listed ("b", "B", "id-b", "1", R"("dependencies":"sox")");
    app.setSetting ("show_more_recipes", "1");
    list.rebuildList();
    ASSERT_EQ (texts (list.getItems(), "icon"), juce::StringArray ({ "install", "install" }));

    // Cancel opens the recipe; the next click opens it without asking.
    list.answers = { false };
    list.itemClicked (0, false);
    list.itemClicked (0, false);
    EXPECT_EQ (list.questions, juce::StringArray ("This recipe needs 'sox' to be installed.\nDo this now?"));
    EXPECT_EQ (recipesSet(), juce::StringArray (first.getFullPathName(), first.getFullPathName()));

    // OK selects and runs the installer; when its job ends the row is clicked again and opens.
    app.clear();
    list.answers = { true };
    list.itemClicked (1, false);
    EXPECT_EQ (recipesSet(), juce::StringArray (installer.getFullPathName()));
    EXPECT_TRUE (app.ops().contains ("runRecipeFunction"));
    list.reselectCurrentRecipe();
    EXPECT_EQ (recipesSet(), juce::StringArray (installer.getFullPathName(), second.getFullPathName()));
    EXPECT_EQ (list.questions.size(), 2);

    // The installer's path gone: the recipe simply opens.
    installer.deleteFile();
    listed ("c", "C", "id-c", "1", R"("dependencies":"sox")");
    list.rebuildList();
    app.clear();
    list.itemClicked (2, false);
    EXPECT_EQ (list.questions.size(), 2);
    EXPECT_EQ (recipesSet().size(), 1);
}

TEST_F (CookbookListTest, RecipesAreSelectedByPathIgnoringCaseByIdAndAgainAfterAJob)
{
    const auto a = listed ("a", "A", "id-a", "1");
    const auto b = listed ("b", "B", "id-b", "1");
    app.setSetting ("show_more_recipes", "1");
    list.rebuildList();

    list.reselectCurrentRecipe();        // before any click: row 0
    EXPECT_EQ (list.getListBox().getSelectedRow(), 0);
    EXPECT_EQ (recipesSet(), juce::StringArray (a.getFullPathName()));

    list.selectRecipeByFile (b.getFullPathName().toUpperCase());
    EXPECT_EQ (list.getListBox().getSelectedRow(), 1);
    EXPECT_EQ (list.getCurrentRow(), 1);

    list.selectRecipeByFile ("/no/such.recipe");
    EXPECT_EQ (list.getListBox().getNumSelectedRows(), 0);

    app.clear();
    list.selectRecipeByUuid ("id-a");
    EXPECT_EQ (list.getListBox().getSelectedRow(), 0);
    EXPECT_EQ (recipesSet(), juce::StringArray (a.getFullPathName()));
    list.selectRecipeByUuid ("unknown");
    EXPECT_EQ (list.getListBox().getSelectedRow(), 0);
}

TEST_F (CookbookListTest, TheWindowAnswersWithTheListsInstallerRecipes)
{
    const auto installer = recipe ("i.recipe", R"("title":"Install sox","type":"installer","cmds_install":"sox,lame","os":"macos")");
    InterfaceUser ui;
    ui.recipeList->appListeners.add (&app);
    ui.rebuildRecipeList (false);

    juce::StringArray paths, tools, titles;
    ui.getInstallerRecipes (paths, tools, titles);
    EXPECT_EQ (paths, juce::StringArray (installer.getFullPathName()));
    EXPECT_EQ (tools, juce::StringArray ("sox"));
    EXPECT_EQ (titles, juce::StringArray ("Install sox"));
}

//==============================================================================
TEST_F (CookbookListTest, TheOnlineSwitchStoresItsStateAndShowsOrHidesTheCatalogue)
{
    listed ("a", "Local", "id-a", "1");
    serveCatalogue (R"([{"uuid":"r","title":"Remote","os":"macos"}])");

    SidePanelHeader header;
    header.appListeners.add (&app);
    header.listListeners.add (&list);
    list.headerListeners.add (&header);

    header.setOfflineMode (false);
    waitForCatalogue();
    EXPECT_EQ (texts (list.getItems(), "title"), juce::StringArray ({ "Local", "Remote" }));

    const struct { const char* setting; const char* text; const char* tooltip; int rows; } expected[] = {
        { "1", "show more", "Offline", 1 },
        { "0", "show less", "Online", 2 },
    };

    for (auto& e : expected)
    {
        header.buttonClicked (header.onlineRecipesButton.get());
        juce::String setting;
        app.getSetting ("show_more_recipes", setting);
        EXPECT_EQ (setting, e.setting);
        EXPECT_EQ (header.onlineRecipesButton->getButtonText(), e.text);
        EXPECT_EQ (header.onlineRecipesButton->getTooltip(), e.tooltip);
        EXPECT_EQ (list.getItems().size(), e.rows);
    }

    EXPECT_EQ (requestsTo ("/recipes/"), 1);

    // With no maker server there is no catalogue to switch: the switch says so.
    header.catalogueConfigured = [] { return false; };
    header.setOfflineMode (false);
    EXPECT_EQ (header.onlineRecipesButton->getTooltip(), SidePanelHeader::noCatalogueTooltip);
    list.headerListeners.clear();
}

TEST_F (CookbookListTest, TheCatalogueIsFetchedOffTheMessageThreadAndAskedAgainAfterAFailure)
{
    listed ("a", "Local", "id-a", "1");

    // The server holds its first answer until the test lets it go, then fails it with a 404 page.
    auto arrived = std::make_shared<juce::WaitableEvent>(), release = std::make_shared<juce::WaitableEvent>();
    server.setHandler ([arrived, release] (const LoopbackHttpServer::Request& r)
    {
        if (r.path == "/time/")
            return LoopbackHttpServer::Response::text ("1700000000");
        arrived->signal();
        release->wait (30000);
        return LoopbackHttpServer::Response::text ("<html>not found</html>", 404);
    });

    // The rebuild returns while the server still holds the answer: local rows, and the list says why there are no others.
    list.rebuildList();
    ASSERT_TRUE (arrived->wait (10000));
    EXPECT_TRUE (list.isCatalogueLoading());
    EXPECT_EQ (texts (list.getItems(), "title"), juce::StringArray ("Local"));
    EXPECT_EQ (list.getCatalogueStatus(), SidePanelList::catalogueNotAvailable);

    // The line lies under the rows, in a strip of its own, its text drawn.
    list.setSize (300, 400);
    const auto shown = RenderProbe::render (list, "cookbook-catalogue-not-available");
    EXPECT_EQ (list.getListBox().getBottom(), 370);
    EXPECT_GT (countDark (shown, { 0, 372, 300, 28 }, 160), 40);

    // Typing meanwhile starts no second fetch.
    list.setFilterText ("Lo");
    list.setFilterText ({});
    release->signal();
    waitForCatalogue();

    // The error page is no catalogue: nothing kept, the state stays, and the next full rebuild asks again.
    EXPECT_EQ (texts (list.getItems(), "title"), juce::StringArray ("Local"));
    EXPECT_EQ (list.getCatalogueStatus(), SidePanelList::catalogueNotAvailable);
    EXPECT_EQ (requestsTo ("/recipes/"), 1);

    server.setHandler ({});
    serveCatalogue (R"([{"uuid":"r","title":"Remote","os":"macos"}])");
    rebuildAndWait();
    EXPECT_EQ (texts (list.getItems(), "title"), juce::StringArray ({ "Local", "Remote" }));
    EXPECT_EQ (list.getCatalogueStatus(), "");
    EXPECT_EQ (list.getListBox().getBottom(), 400);
    EXPECT_EQ (requestsTo ("/recipes/"), 2);

    // Kept: later rebuilds ask nothing.
    rebuildAndWait();
    EXPECT_EQ (requestsTo ("/recipes/"), 2);
}

TEST_F (CookbookListTest, WithoutAMakerServerNothingIsAskedAndTheListSaysSo)
{
    listed ("a", "Local", "id-a", "1");
    NetworkStatus::setMakerAddress ({});

    rebuildAndWait();
    EXPECT_FALSE (list.isCatalogueLoading());
    EXPECT_EQ (list.getCatalogueStatus(), SidePanelList::noCatalogueConfigured);
    EXPECT_EQ (texts (list.getItems(), "title"), juce::StringArray ("Local"));

    // Hidden, the catalogue needs no word.
    app.setSetting ("show_more_recipes", "1");
    list.rebuildList();
    EXPECT_EQ (list.getCatalogueStatus(), "");
    EXPECT_TRUE (server.requests().isEmpty());
}

TEST_F (CookbookListTest, SuggestionsFillTheMenuAndAChoiceFiltersTheList)
{
    listed ("a", "A", "1", "1", R"("tags":"loud,mix")");
    listed ("b", "B", "2", "1", R"("tags":"Loud")");
    app.setSetting ("show_more_recipes", "1");

    SidePanelHeader header;
    header.listListeners.add (&list);
    list.headerListeners.add (&header);

    auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray result;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            result.add (it.getItem().isSeparator ? juce::String ("-") : juce::String (it.getItem().itemID) + ":" + it.getItem().text);
        return result;
    };

    // JUCE drops a separator at the top of a menu: without suggestions only "clear" (id 1) shows.
    EXPECT_EQ (itemsOf (header.createSuggestionMenu()), juce::StringArray ("1:clear"));

    rebuildAndWait();
    EXPECT_EQ (header.getFilterSuggestions(), juce::StringArray ("loud"));
    EXPECT_EQ (itemsOf (header.createSuggestionMenu()), juce::StringArray ({ "1:loud", "-", "2:clear" }));

    header.applySuggestionResult (1);
    EXPECT_TRUE (MessagePump::until ([&] { return list.getFilterText() == "loud"; })) << list.getFilterText();
    EXPECT_EQ (header.filterTextEditor->getText(), "loud");

    header.applySuggestionResult (0);     // dismissed
    MessagePump::idle (30);                // time for a change that should not come
    EXPECT_EQ (list.getFilterText(), "loud");

    header.applySuggestionResult (2);     // "clear", also for a position that no longer exists
    EXPECT_TRUE (MessagePump::until ([&] { return list.getFilterText().isEmpty(); })) << list.getFilterText();
    EXPECT_EQ (header.filterTextEditor->getText(), "");
    EXPECT_EQ (list.getFilterText(), "");
    EXPECT_EQ (list.getItems().size(), 2);
    list.headerListeners.clear();
}

TEST (CookbookHeader, TypingSendsTheWholeTextEscapeEmptiesItOnceAndTheLayoutFollowsTheWidth)
{
    SidePanelHeader header;
    RecordingList list;
    header.listListeners.add (&list);
    auto& editor = *header.filterTextEditor;

    // Each change reaches the list as a message.
    editor.insertTextAtCaret ("m");
    EXPECT_TRUE (MessagePump::until ([&] { return list.calls.size() == 1; }));
    editor.insertTextAtCaret ("i");
    EXPECT_TRUE (MessagePump::until ([&] { return list.calls.size() == 2; }));
    header.textEditorReturnKeyPressed (editor);
    EXPECT_EQ (list.calls, juce::StringArray ({ "setFilterText(m)", "setFilterText(mi)", "setFilterText(mi)" }));

    list.calls.clear();
    header.textEditorEscapeKeyPressed (editor);
    ASSERT_TRUE (MessagePump::drain());     // a second call, sent as a message, would be here now
    EXPECT_EQ (editor.getText(), "");
    EXPECT_EQ (list.calls, juce::StringArray ("setFilterText()"));

    // Focusing leaves the text, with the caret at its end and nothing selected.
    editor.setText ("abc", false);
    editor.setCaretPosition (0);
    header.focusFilter();
    EXPECT_EQ (editor.getText(), "abc");
    EXPECT_EQ (editor.getCaretPosition(), 3);
    EXPECT_TRUE (editor.getHighlightedRegion().isEmpty());

    header.setSize (300, 53);
    EXPECT_EQ (header.titleLabel.getBounds(), juce::Rectangle<int> (13, 8, 96, 37));
    EXPECT_EQ (header.filtermenuButton->getBounds(), juce::Rectangle<int> (103, 5, 40, 43));
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (148, 7, 107, 39));
    EXPECT_EQ (header.onlineRecipesButton->getBounds(), juce::Rectangle<int> (265, 0, 30, 53));
    EXPECT_EQ (header.titleLabel.getText(), "/Cookbook");
    EXPECT_EQ (header.filtermenuButton->getTooltip(), "Search");

    // A combo box counts only under its name.
    juce::ComboBox other ("other"), filter ("filterComboBox");
    filter.setText ("from a combo", juce::dontSendNotification);
    list.calls.clear();
    header.comboBoxChanged (&other);
    header.comboBoxChanged (&filter);
    EXPECT_EQ (list.calls, juce::StringArray ("setFilterText(from a combo)"));
}

// A sign stays with its number when a row's text wraps: JUCE's fitted text
// breaks after a hyphen-minus, so a drawn "-16 LUFS" could lose its number to
// the next line. Shown with the row's own font, width and line count.
TEST (CookbookRowText, ANumbersSignIsTheMinusSignAndStaysWithItsNumber)
{
    const std::pair<const char*, const char*> cases[] = {
        { "at -16 LUFS, -1 dBTP", "at \xe2\x88\x92" "16 LUFS, \xe2\x88\x92" "1 dBTP" },
        { "-23 LUFS", "\xe2\x88\x92" "23 LUFS" },
        { "gain (-3 dB)", "gain (\xe2\x88\x92" "3 dB)" },
        { "well-known R-128 x-1", "well-known R-128 x-1" },
        { "a - b, -x, -", "a - b, -x, -" },
    };
    for (auto& [text, drawn] : cases)
        EXPECT_EQ (SidePanelList::withMinusSigns (juce::String::fromUTF8 (text)), juce::String::fromUTF8 (drawn)) << text;

    const juce::String description ("Copies of the listed audio files at -16 LUFS, the usual podcast level, with a true-peak ceiling of -1 dBTP.");
    const juce::Font font (makeTypefaceFromFontData (BinaryData::OpenSansRegular_ttf, (size_t) BinaryData::OpenSansRegular_ttfSize));

    // The last character of each line JUCE lays the text out in.
    auto lineEnds = [&] (const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font.withHeight (18.0f), text, 77.0f, 52.0f, 276.0f, 66.0f, juce::Justification::centred, 3, 1.0f);
        juce::String ends;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& g = glyphs.getGlyph (i);
            const bool lastOfLine = i + 1 == glyphs.getNumGlyphs() || glyphs.getGlyph (i + 1).getBaselineY() != g.getBaselineY();
            if (lastOfLine)
            {
                int last = i;
                while (last > 0 && glyphs.getGlyph (last).isWhitespace())
                    --last;
                ends += juce::String::charToString (glyphs.getGlyph (last).getCharacter());
            }
        }
        return ends;
    };

    EXPECT_TRUE (lineEnds (description).containsChar ('-')) << "the fixture shows JUCE breaking after a sign";
    const auto ends = lineEnds (SidePanelList::withMinusSigns (description));
    EXPECT_FALSE (ends.containsChar ('-') || ends.containsChar (0x2212)) << ends;
}

// While a job runs (queued or running) its recipe stays chosen: a click opens nothing,
// offers no installer and keeps the selection where it was, and a line over the list
// says why. Once the job has ended the same click opens the row again.
TEST_F (CookbookListTest, WhileAJobRunsAClickChoosesNoRecipeAndOffersNoInstaller)
{
    recipe ("i.recipe", R"("title":"Install sox","type":"installer","cmds_install":"sox","os":"macos")");
    const auto a = listed ("a", "A", "id-a", "1");
    listed ("b", "B", "id-b", "1", R"("dependencies":"sox")");
    app.setSetting ("show_more_recipes", "1");
    list.rebuildList();
    list.getListBox().selectRow (0);
    list.itemClicked (0, false);
    ASSERT_EQ (recipesSet(), juce::StringArray (a.getFullPathName()));

    struct State { bool busy, running; };
    for (auto state : { State { true, false }, State { false, true }, State { true, true } })
    {
        SCOPED_TRACE (juce::String ("busy ") + (state.busy ? "1" : "0") + ", running " + (state.running ? "1" : "0"));
        app.clear();
        app.busy = state.busy;
        app.jobRunning = state.running;
        list.answers = { true };

        list.getListBox().selectRow (1);     // as the list box does before it reports the click
        list.itemClicked (1, false);

        EXPECT_TRUE (recipesSet().isEmpty());
        EXPECT_FALSE (app.ops().contains ("runRecipeFunction"));
        EXPECT_TRUE (list.questions.isEmpty());
        EXPECT_EQ (list.getListBox().getSelectedRow(), 0);
        EXPECT_EQ (list.getCurrentRow(), 0);
        EXPECT_EQ (list.getRunningNote(), SidePanelList::jobRunningNote);
        EXPECT_TRUE (app.logLines().contains ("cookbook: a job is running, no recipe chosen")) << app.logLines().joinIntoString ("\n");
        list.setJobRunning (false);
    }

    // The window says when the job ends; the next click offers the installer again.
    app.busy = false;
    app.jobRunning = false;
    list.setJobRunning (true);
    EXPECT_EQ (list.getRunningNote(), SidePanelList::jobRunningNote);
    list.setJobRunning (false);
    EXPECT_EQ (list.getRunningNote(), "");
    list.answers = { false };
    list.itemClicked (1, false);
    EXPECT_EQ (list.questions, juce::StringArray ("This recipe needs 'sox' to be installed.\nDo this now?"));
    EXPECT_EQ (list.getCurrentRow(), 1);
}

TEST_F (CookbookListTest, AFilterMatchingNothingSaysSoAndEachNewFilterShowsTheListFromItsTop)
{
    for (int i = 0; i < 12; ++i)
        listed ("r" + juce::String (i), "Recipe " + juce::String (i), "id-" + juce::String (i), "1");
    app.setSetting ("show_more_recipes", "1");
    list.rebuildList();
    auto& view = *list.getListBox().getViewport();

    struct Step { const char* filter; int rows; const char* note; };
    for (auto step : { Step { "recipe", 12, "" }, Step { "Recipe 1", 3, "" }, Step { "zzz", 0, SidePanelList::noRecipeMatches },
                       Step { "", 12, "" } })
    {
        SCOPED_TRACE (step.filter);
        view.setViewPosition (0, 500);
        list.setFilterText (step.filter);
        EXPECT_EQ (list.getNumRows(), step.rows);
        EXPECT_EQ (view.getViewPositionY(), 0);
        EXPECT_EQ (list.getEmptyListNote(), step.note);
    }

    // The same text again (Return in the field) leaves the place in the list alone.
    view.setViewPosition (0, 500);
    const auto place = view.getViewPositionY();
    ASSERT_GT (place, 0);
    list.setFilterText ("");
    EXPECT_EQ (view.getViewPositionY(), place);
}
