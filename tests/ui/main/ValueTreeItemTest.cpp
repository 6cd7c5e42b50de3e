#include <gtest/gtest.h>

#include "ui/main/InterfaceUser.h"
#include "ui/look/SVLookAndFeel.h"
#include "ui/look/TextWrap.h"
#include "tests/ui/main/FileListTestFolder.h"
#include "tests/ui/look/SharedIcons.h"
#include "tests/ui/main/RenderProbe.h"
#include "tests/support/MessagePump.h"

namespace
{
    using Row = ValueTreeItem::TreeItemComponent;

    const juce::Colour background (0xFFEEEEEE), red (0xFFFF0000), blue (0xFF5E71E8), grey (0xFF777777), white (0xFFFFFFFF);

    /** Pixels of the area whose colour is within tolerance of the colour. */
    int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
    {
        return RenderProbe::countNear (image, area, colour, tolerance);
    }

    /** Pixels of the area that differ from the row's background. */
    int countInk (const juce::Image& image, juce::Rectangle<int> area)
    {
        return area.getWidth() * area.getHeight() - countColour (image, area, background, 30);
    }

    /** A press, release, drag or wheel event on a component, as the mouse would send it. */
    juce::MouseEvent mouseEvent (juce::Component& c, juce::ModifierKeys mods, juce::Point<float> at = { 200.0f, 35.0f },
                                 juce::Point<float> downAt = { 200.0f, 35.0f })
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, downAt, now, 1, false };
    }

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    void click (Row& row, juce::ModifierKeys mods = left)
    {
        row.mouseDown (mouseEvent (row, mods));
        row.mouseUp (mouseEvent (row, mods));
    }

    /** The main window with its real file list and file view, painted by the application's look and feel. */
    struct FileTree : public ::testing::Test
    {
        FileListTestFolder folder;
        SVLookAndFeel lf { sharedIcons };
        InterfaceUser user;

        void SetUp() override
        {
            lf.setupTheme();
            user.setLookAndFeel (&lf);
            user.stopTimer();           // the tests apply the records themselves
            user.setSize (900, 900);
            user.setMode (WindowMode::main, true);
        }

        void TearDown() override
        {
            user.setLookAndFeel (nullptr);
        }

        ValueTreeItem& root()             { return user.getRootItem(); }
        ValueTreeItem& item (int i)       { return *dynamic_cast<ValueTreeItem*> (root().getSubItem (i)); }

        /** Applies the queued records, remakes the rows at once and waits for the view to make their components. */
        void settle()
        {
            juce::var files;
            user.getFiles (files);
            root().rebuildNowIfNeeded();
            ASSERT_TRUE (MessagePump::until ([this] { return rowsInViewHaveComponents(); })) << "the view made no row components";
        }

        /** True when every row the view shows (70 pixels each) has its component. */
        bool rowsInViewHaveComponents()
        {
            auto& viewport = *user.filesTreeView->getViewport();
            const auto top = viewport.getViewPositionY(), bottom = top + viewport.getViewHeight();
            for (int i = 0; i < root().getNumSubItems(); ++i)
                if (i * 70 < bottom && (i + 1) * 70 > top && item (i).rowComponent == nullptr)
                    return false;
            return true;
        }

        void add (const juce::StringArray& names, int group = -1)
        {
            juce::StringArray paths;
            for (auto& n : names)
                paths.add (folder.make (n));
            user.addFiles (paths, -1, group);
            settle();
        }

        /** Each listed file as "name" or "name:group", in list order. */
        juce::StringArray listed()
        {
            juce::StringArray out;
            for (const auto& node : user.getFileList().getTree())
            {
                const auto group = ValueTreeItem::getGroup (node);
                out.add (ValueTreeItem::rowName (node) + (group >= 0 ? ":" + juce::String (group) : juce::String()));
            }
            return out;
        }

        /** The selected rows' numbers, as "1,2,3". */
        std::string selectedRows()
        {
            juce::StringArray rows;
            for (int i = 0; i < root().getNumSubItems(); ++i)
                if (root().getSubItem (i)->isSelected())
                    rows.add (juce::String (i));
            return rows.joinIntoString (",").toStdString();
        }

        Row& row (int i)
        {
            auto* r = item (i).rowComponent.getComponent();
            if (r == nullptr)
                throw std::runtime_error ("row " + std::to_string (i) + " has no component");
            return *r;
        }
    };

    /** One row drawn on its own, 800 x 70, over a node of a root of its own. */
    struct LoneRow
    {
        LoneRow (SVLookAndFeel& lf, const juce::String& path, int index, juce::DynamicObject::Ptr props)
        {
            juce::ValueTree node ("file");
            node.setProperty ("idpath", path + ":" + juce::String (index), nullptr);
            node.setProperty ("props", juce::var (props.get()), nullptr);
            rootNode.appendChild (node, nullptr);
            item = std::make_unique<ValueTreeItem> (node, lock);
            row = std::make_unique<Row> (*item);
            row->setLookAndFeel (&lf);
            row->setBounds (0, 0, 800, 70);
        }

        ~LoneRow() { row->setLookAndFeel (nullptr); }

        juce::CriticalSection lock;
        juce::ValueTree rootNode { "root" };
        std::unique_ptr<ValueTreeItem> item;
        std::unique_ptr<Row> row;
    };

    juce::DynamicObject::Ptr props (std::initializer_list<std::pair<const char*, juce::var>> values)
    {
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        for (auto& [key, value] : values)
            object->setProperty (key, value);
        return object;
    }
}

//==============================================================================
TEST_F (FileTree, RowsDrawIconsByTypeAndPropsWithGroupBadges)
{
    const auto wav = folder.make ("a.wav");
    const auto dir = folder.dir.getChildFile ("sub");
    dir.createDirectory();
    const auto missing = folder.dir.getChildFile ("gone.wav").getFullPathName();

    const juce::Rectangle<int> fileIcon (47, 22, 45, 28), badgeIcon (53, 28, 33, 16), badge (15, 26, 19, 19);

    struct Case
    {
        const char* name;
        juce::String path;
        juce::DynamicObject::Ptr props;
        int redInIcon;        // -1: none, 1: some red in the file icon's place
        int iconInk;          // -1: the icon's place is bare, 1: something is drawn there
        bool folderGlyph;     // grey folder glyph pixels
        bool badgeIconRed;    // red in the folder badge icon's place
        bool groupBadge;
    };

    const Case cases[] = {
        { "red-icon", wav, props ({ { "file_icon", "FileSoundO" }, { "file_icon_color", "ffff0000" } }), 1, 1, false, false, false },
        { "six-digit-colour", wav, props ({ { "file_icon", "FileSoundO" }, { "file_icon_color", "ff0000" } }), -1, -1, false, false, false },
        { "default-colour", wav, props ({ { "file_icon", "FileSoundO" } }), -1, 1, false, false, false },
        { "unknown-type", wav, props ({ { "file_icon", "" } }), -1, 1, false, false, false },
        { "grouped", wav, props ({ { "file_icon", "FileSoundO" }, { "group", 7 } }), -1, 1, false, false, true },
        { "group-zero", wav, props ({ { "group", 0 } }), -1, 1, false, false, false },
        { "folder", dir.getFullPathName(), props ({ { "file_icon", "" } }), -1, 1, true, false, false },
        { "folder-with-icon", dir.getFullPathName(), props ({ { "file_icon", "FileSoundO" }, { "file_icon_color", "ffff0000" } }), 1, 1, true, true, false },
        { "missing", missing, props ({ { "file_icon", "" } }), -1, -1, false, false, false },
        { "missing-with-icon", missing, props ({ { "file_icon", "FileSoundO" }, { "file_icon_color", "ffff0000" } }), 1, 1, false, true, false },
        { "no-props", wav, nullptr, -1, 1, false, false, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoneRow lone (lf, c.path, 0, c.props);
        const auto image = RenderProbe::render (*lone.row, juce::String ("file-row-") + c.name);

        // The card's background is everywhere the row draws nothing.
        EXPECT_TRUE (RenderProbe::near (image.getPixelAt (700, 8), background));

        const auto redPixels = countColour (image, fileIcon, red, 60);
        EXPECT_EQ (redPixels > 15, c.redInIcon > 0) << redPixels;
        if (c.redInIcon < 0)
        {
            EXPECT_EQ (redPixels, 0);
        }

        const auto ink = countInk (image, fileIcon);
        EXPECT_EQ (ink > 15, c.iconInk > 0) << ink;
        if (c.iconInk < 0)
        {
            EXPECT_EQ (ink, 0);
        }

        EXPECT_EQ (countColour (image, fileIcon, grey, 20) > 15, c.folderGlyph);
        EXPECT_EQ (countColour (image, badgeIcon, red, 60) > 15, c.badgeIconRed || (c.redInIcon > 0 && ! c.folderGlyph && c.path == wav));

        EXPECT_EQ (countColour (image, badge, blue, 30) > 100, c.groupBadge);
        if (c.groupBadge)
        {
            EXPECT_GT (countColour (image, badge, white, 40), 5);   // the number on the disc
        }
    }
}

TEST_F (FileTree, AFileListedTwiceShowsItsSecondEntryNumbered)
{
    const auto a = folder.make ("a.wav");
    user.addFiles ({ a, a }, -1, -1);
    settle();

    ASSERT_EQ (root().getNumSubItems(), 2);
    EXPECT_EQ (listed(), juce::StringArray ({ "a.wav", "a.wav (2)" }));

    // The second row draws a longer name than the first.
    const auto first = RenderProbe::render (row (0), "file-row-listed-once");
    const auto second = RenderProbe::render (row (1), "file-row-listed-twice");
    const juce::Rectangle<int> afterName (165, 20, 60, 30);
    EXPECT_GT (countInk (second, afterName), countInk (first, afterName) + 20);
}

TEST_F (FileTree, HoverCrossFadesTheNameIntoThePathAndFadesTheStatus)
{
    // A short path (of a file that does not exist) stays clear of the status.
    LoneRow lone (lf, "/xxxxxxxx/a.wav", 0, props ({ { "file_icon", "FileSoundO" }, { "file_status", "done" } }));
    auto& r = *lone.row;

    // Level: fade amount, name shown, path shown, status shown.
    struct Level { int level; float t; bool name, path, status; };
    const Level table[] = {
        { 0, 0.0f, true, false, true }, { 1, 0.0f, true, false, true }, { 2, 0.0f, true, false, true },
        { 3, 0.0f, true, false, true }, { 4, 0.4f / 4.4f, true, false, true }, { 5, 1.4f / 4.4f, true, true, true },
        { 6, 2.4f / 4.4f, true, true, true }, { 7, 3.4f / 4.4f, false, true, false }, { 8, 1.0f, false, true, false },
    };

    // Only the path reaches past the name; only the status is drawn past x 435.
    const juce::Rectangle<int> nameArea (115, 20, 40, 30), pathOnly (185, 20, 50, 30), statusArea (435, 20, 40, 30);

    for (auto& l : table)
    {
        SCOPED_TRACE ("level " + juce::String (l.level));
        r.fadeLevel = l.level;
        EXPECT_NEAR (r.getFadeAmount(), l.t, 1e-5f);

        const auto image = RenderProbe::render (r, "file-row-fade-" + juce::String (l.level));
        EXPECT_EQ (countInk (image, nameArea) > 20, l.name || l.path);
        EXPECT_EQ (countInk (image, pathOnly) > 20, l.path);
        EXPECT_EQ (countInk (image, statusArea) > 20, l.status);
    }

    // The timer climbs one level per tick while hovered, stops at the top and falls back to 0.
    r.fadeLevel = 0;
    r.hovered = true;
    for (int tick = 1; tick <= 10; ++tick)
    {
        r.timerCallback();
        EXPECT_EQ (r.fadeLevel, juce::jmin (tick, 8));
    }
    r.hovered = false;
    for (int tick = 1; tick <= 10; ++tick)
    {
        r.timerCallback();
        EXPECT_EQ (r.fadeLevel, juce::jmax (8 - tick, 0));
    }
}

// A status wraps at spaces onto at most three lines, each as wide as the status column
// allows, keeps each number with its sign and its unit, and a status longer than three
// lines ends its last line with "..." after a whole word, at every width the column has.
TEST (FileTreeStatus, WrappingBreaksBetweenWordsAndNeverPartsANumberFromItsSignOrUnit)
{
    SVLookAndFeel lf { sharedIcons };
    lf.setupTheme();
    const auto font = lf.regularFont.withHeight (ValueTreeItem::statusFontHeight);   // as the row draws it
    auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

    for (auto status : { juce::String ("-14.0 -> -16.0 LUFS, -1.1 dBTP"),
                         juce::String ("-23.4 -> -14.0 LUFS, -1.1 dBTP: Streaming copy.flac"),
                         juce::String ("limited to -1.0 dBTP, 3.2 dB short of -14 LUFS"),
                         juce::String ("the copy stays 2.5 dB under its target: the ceiling of -1.0 dBTP leaves a shortfall of 2.5 dB at -16.0 LUFS\nsee the report"),
                         juce::String ("cannot read this format") })
    {
        for (int width = 60; width <= 460; width += 2)
        {
            const auto lines = ValueTreeItem::statusLines (status, font, (float) width);
            SCOPED_TRACE (status + " at width " + juce::String (width) + ": " + lines.joinIntoString (" / "));
            ASSERT_TRUE (lines.size() >= 1 && lines.size() <= ValueTreeItem::maxStatusLines);

            const auto shown = lines.joinIntoString (" ");
            const auto words = juce::StringArray::fromTokens (status, " \n", {});
            if (shown.endsWith (TextWrap::ellipsis))
            {
                // Cut after a whole word: what is shown is the start of the status, word by word.
                const auto kept = juce::StringArray::fromTokens (shown.dropLastCharacters (3), " ", {});
                for (int i = 0; i < kept.size(); ++i)
                    EXPECT_EQ (kept[i], words[i]);
            }
            else
            {
                EXPECT_EQ (juce::StringArray::fromTokens (shown, " ", {}), words);
            }

            for (int i = 0; i < lines.size(); ++i)
            {
                // A line fits unless it is one piece that cannot be broken (a number and its unit).
                bool onePiece = true;
                for (int k = 1; k + 1 < lines[i].length(); ++k)
                    if (lines[i][k] == ' ' && ! (isDigit (lines[i][k - 1]) && (juce::CharacterFunctions::isLetter (lines[i][k + 1]) || lines[i][k + 1] == '%')))
                        onePiece = false;
                if (! onePiece && ! lines[i].endsWith (TextWrap::ellipsis))
                {
                    EXPECT_LE (font.getStringWidthFloat (lines[i]), (float) width);
                }

                if (i + 1 < lines.size())
                {
                    const auto last = lines[i].getLastCharacter(), first = lines[i + 1][0];
                    EXPECT_FALSE (last == '-' || last == '+');
                    EXPECT_FALSE (isDigit (last) && (juce::CharacterFunctions::isLetter (first) || first == '%'));
                }
            }
        }
    }
}

// The status ends well inside the row's card, drawn on as many lines as it needs, and
// the tooltip holds a status that the row cannot show whole on one line.
TEST_F (FileTree, ALongStatusWrapsInsideTheRowAndIsWholeInTheTooltip)
{
    add ({ "a.wav", "b.wav" });
    const auto longStatus = juce::String ("-23.4 -> -16.0 LUFS, -1.0 dBTP: limited by the ceiling, 2.5 dB short of the target "
                                          "because the true-peak ceiling of -1.0 dBTP held the shortfall at 2.5 dB");
    user.setFileProperty (folder.dir.getChildFile ("a.wav").getFullPathName(), 0, "file_status", "done");
    user.setFileProperty (folder.dir.getChildFile ("b.wav").getFullPathName(), 0, "file_status", longStatus);
    user.setFileProperty (folder.dir.getChildFile ("b.wav").getFullPathName(), 0, "file_tooltip", "tip of b");
    settle();

    EXPECT_EQ (row (0).getTooltip(), "");
    EXPECT_EQ (row (1).getTooltip(), "tip of b\n" + longStatus);

    const int w = row (1).getWidth();
    const auto lines = ValueTreeItem::statusLines (longStatus, lf.regularFont.withHeight (ValueTreeItem::statusFontHeight),
                                                   (float) ValueTreeItem::statusWidth (w));
    ASSERT_EQ (lines.size(), ValueTreeItem::maxStatusLines);

    // Ink of the status on three lines, none within the margin at the card's right edge.
    const auto image = RenderProbe::render (row (1), "file-row-long-status");
    const int h = image.getHeight();
    const int x0 = ValueTreeItem::statusX, x1 = w - ValueTreeItem::statusRightMargin;
    EXPECT_GT (countInk (image, { x0, h / 2 - 30, x1 - x0, 18 }), 20);
    EXPECT_GT (countInk (image, { x0, h / 2 - 8, x1 - x0, 16 }), 20);
    EXPECT_GT (countInk (image, { x0, h / 2 + 12, x1 - x0, 18 }), 20);
    EXPECT_EQ (countInk (image, { x1 + 1, 8, ValueTreeItem::statusRightMargin - 10, h - 16 }), 0);
}

TEST (FileTreeGroups, FirstFreeGroupIsTheLowestUnusedFromOne)
{
    struct Case { std::vector<int> groups; int expected; };   // -1: no group
    std::vector<Case> cases = {
        { {}, 1 }, { { -1, -1 }, 1 }, { { 1, 2 }, 3 }, { { 2, 3 }, 1 }, { { 0, 1 }, 2 }, { { 1, 3, -1 }, 2 },
    };
    Case full;
    for (int g = 1; g <= 1000; ++g)
        full.groups.push_back (g);
    full.expected = 1000;
    cases.push_back (full);

    for (auto& c : cases)
    {
        juce::ValueTree root ("root");
        for (auto g : c.groups)
        {
            juce::ValueTree node ("file");
            juce::DynamicObject::Ptr object (new juce::DynamicObject());
            if (g >= 0)
                object->setProperty ("group", g);
            node.setProperty ("props", juce::var (object.get()), nullptr);
            root.appendChild (node, nullptr);
        }
        EXPECT_EQ (ValueTreeItem::firstFreeGroup (root), c.expected) << c.groups.size() << " files";
    }
}

//==============================================================================
TEST_F (FileTree, FilesDroppedOnAnUngroupedFileFormANewGroupWithIt)
{
    add ({ "a.wav" }, 1);
    add ({ "b.wav" }, 2);
    add ({ "c.wav" });
    ASSERT_EQ (listed(), juce::StringArray ({ "a.wav:1", "b.wav:2", "c.wav" }));

    const juce::StringArray dropped { folder.make ("x.wav"), folder.make ("y.wav") };
    ASSERT_TRUE (item (2).isInterestedInFileDrag (dropped));
    item (2).filesDropped (dropped, 0);
    settle();
    EXPECT_EQ (listed(), juce::StringArray ({ "a.wav:1", "b.wav:2", "y.wav:3", "x.wav:3", "c.wav:3" }));

    // Onto a grouped file: its group; between rows: at the gap without a group; below the last row: at the end.
    item (0).filesDropped ({ folder.make ("p.wav") }, 0);
    settle();
    root().filesDropped ({ folder.make ("q.wav"), folder.make ("r.wav") }, 1);
    settle();
    root().filesDropped ({ folder.make ("s.wav") }, root().getNumSubItems());
    settle();
    EXPECT_EQ (listed(), juce::StringArray ({ "p.wav:1", "r.wav", "q.wav", "a.wav:1", "b.wav:2", "y.wav:3", "x.wav:3", "c.wav:3", "s.wav" }));
}

TEST_F (FileTree, ARowDroppedInAGapMovesThereAndOntoAFileJoinsItsGroup)
{
    add ({ "a.wav", "b.wav", "c.wav", "d.wav" });
    ASSERT_EQ (root().getNumSubItems(), 4);

    // The dragged row is the drop's source; it is deleted when the rows are remade.
    item (0).setSelected (true, true);
    juce::Component::SafePointer<Row> source (&row (0));
    const juce::DragAndDropTarget::SourceDetails details (juce::var ("file"), source.getComponent(), { 10, 10 });

    ASSERT_TRUE (root().isInterestedInDragSource (details));
    root().itemDropped (details, 3);
    EXPECT_EQ (listed(), juce::StringArray ({ "b.wav", "c.wav", "a.wav", "d.wav" }));
    EXPECT_EQ (source.getComponent(), nullptr);
    EXPECT_EQ (ValueTreeItem::rowName (item (2).getTree()), "a.wav");
    EXPECT_EQ (selectedRows(), "");    // remade rows start unselected
    settle();

    // A selected row dropped onto itself changes nothing.
    item (1).setSelected (true, true);
    item (1).itemDropped ({ juce::var ("file"), nullptr, {} }, 0);
    EXPECT_EQ (listed(), juce::StringArray ({ "b.wav", "c.wav", "a.wav", "d.wav" }));

    // Two rows dropped onto an ungrouped file: the three share the first free group; nothing moves.
    item (0).setSelected (true, true);
    item (3).setSelected (true, false);
    item (2).itemDropped ({ juce::var ("file"), nullptr, {} }, 0);
    EXPECT_EQ (listed(), juce::StringArray ({ "b.wav:1", "c.wav", "a.wav:1", "d.wav:1" }));

    // Below the last row: the selected rows go to the end in selection order.
    item (1).setSelected (true, true);
    root().itemDropped ({ juce::var ("file"), nullptr, {} }, 4);
    EXPECT_EQ (listed(), juce::StringArray ({ "b.wav:1", "a.wav:1", "d.wav:1", "c.wav" }));

    // The readers see the moved list.
    juce::var files;
    user.getFiles (files);
    ASSERT_EQ (files.size(), 4);
    EXPECT_TRUE (files[3]["path"].toString().endsWith ("c.wav"));
}

TEST_F (FileTree, NothingIsDroppedWhileAJobRuns)
{
    add ({ "a.wav", "b.wav", "c.wav" });
    item (0).setSelected (true, true);
    user.setRunning (true);

    // Neither the rows nor the window around them (header, footer) take files; a drop
    // on either says why, since the pointer accepted it.
    const juce::StringArray dropped { folder.make ("x.wav") };
    EXPECT_FALSE (item (1).isInterestedInFileDrag (dropped));
    user.filesDropped (dropped, 10, 10);
    EXPECT_EQ (user.getShownNotice(), InterfaceUser::dropRefusedNote);
    user.hideNotice();
    const auto onRow = item (1).getItemPosition (true).getCentre();
    user.filesTreeView->filesDropped (dropped, onRow.x, onRow.y);
    EXPECT_EQ (user.getShownNotice(), InterfaceUser::dropRefusedNote);
    EXPECT_FALSE (root().isInterestedInDragSource ({ juce::var ("file"), nullptr, {} }));
    EXPECT_TRUE (item (0).getDragSourceDescription().isVoid());

    item (1).filesDropped (dropped, 0);
    root().filesDropped (dropped, 0);
    root().itemDropped ({ juce::var ("file"), nullptr, {} }, 3);
    item (2).itemDropped ({ juce::var ("file"), nullptr, {} }, 0);
    settle();
    EXPECT_EQ (listed(), juce::StringArray ({ "a.wav", "b.wav", "c.wav" }));

    user.setRunning (false);
    EXPECT_EQ (item (0).getDragSourceDescription(), juce::var ("file"));

    // Idle, the list takes a drop on a row again, and nothing is said.
    user.hideNotice();
    user.filesTreeView->filesDropped (dropped, onRow.x, onRow.y);
    settle();
    EXPECT_EQ (listed().size(), 4);
    EXPECT_EQ (user.getShownNotice(), "");
}

//==============================================================================
TEST_F (FileTree, ShiftClickSelectsFromTheLastPlainClickOrFromRowZero)
{
    add ({ "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav" });
    const auto shift = left.withFlags (juce::ModifierKeys::shiftModifier);
    const auto ctrl = left.withFlags (juce::ModifierKeys::commandModifier);

    // No plain click yet: from row 0.
    click (row (2), shift);
    EXPECT_EQ (selectedRows(), "0,1,2");

    // A plain click on a row of a multi-selection keeps it (so it can be dragged).
    click (row (1));
    EXPECT_EQ (selectedRows(), "0,1,2");

    click (row (5));
    click (row (1));
    EXPECT_EQ (selectedRows(), "1");
    click (row (4), shift);
    EXPECT_EQ (selectedRows(), "1,2,3,4");

    // Ctrl toggles single rows.
    click (row (3));
    EXPECT_EQ (selectedRows(), "1,2,3,4");
    click (row (3), ctrl);
    EXPECT_EQ (selectedRows(), "1,2,4");
    click (row (5), ctrl);
    EXPECT_EQ (selectedRows(), "1,2,4,5");
    click (row (0));
    EXPECT_EQ (selectedRows(), "0");

    // Shift-click upwards from the last plain click.
    click (row (3));
    click (row (1), shift);
    EXPECT_EQ (selectedRows(), "1,2,3");

    // A click on the view outside the rows deselects every row.
    auto& viewport = *user.filesTreeView->getViewport();
    user.filesTreeView->mouseDown (mouseEvent (viewport, left, { 100.0f, 800.0f }));
    EXPECT_EQ (selectedRows(), "");
}

TEST_F (FileTree, RightClickShowsTheFileMenuOnceAndTheWheelScrollsTheView)
{
    int menus = 0;
    user.fileMenuSource = [&menus] { ++menus; return juce::PopupMenu(); };
    add ({ "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav", "g.wav", "h.wav", "i.wav", "j.wav", "k.wav", "l.wav" });

    click (row (1), right);
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (selectedRows(), "");
    user.filesTreeView->mouseDown (mouseEvent (*user.filesTreeView->getViewport(), right, { 100.0f, 800.0f }));
    EXPECT_EQ (menus, 2);

    // Wheel down scrolls down by steps of the scroll bar; a reversed wheel the other way.
    auto& viewport = *user.filesTreeView->getViewport();
    ASSERT_EQ (viewport.getViewPositionY(), 0);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.5f;
    const auto step = (int) viewport.getVerticalScrollBar().getSingleStepSize();
    ASSERT_GT (step, 0);
    row (0).mouseWheelMove (mouseEvent (row (0), {}), wheel);
    EXPECT_TRUE (MessagePump::until ([&] { return viewport.getViewPositionY() == 5 * step; })) << viewport.getViewPositionY();

    wheel.isReversed = true;
    row (2).mouseWheelMove (mouseEvent (row (2), {}), wheel);
    EXPECT_TRUE (MessagePump::until ([&] { return viewport.getViewPositionY() == 0; })) << viewport.getViewPositionY();
}

TEST_F (FileTree, RowsShowTheirTooltipAndCarryStableAndAccessibleNames)
{
    add ({ "a.wav", "b.wav" });
    user.setFileProperty (folder.dir.getChildFile ("b.wav").getFullPathName(), 0, "file_tooltip", "tip of b");
    user.setFileProperty (folder.dir.getChildFile ("a.wav").getFullPathName(), 0, "file_status", "-20.0 -> -23.0 LUFS");
    settle();

    EXPECT_EQ (row (0).getName(), "fileRow0");
    EXPECT_EQ (row (1).getName(), "fileRow1");
    EXPECT_EQ (row (0).getTooltip(), "");
    EXPECT_EQ (row (1).getTooltip(), "tip of b");

    // A screen reader (and the UI map) hears the status after the name.
    EXPECT_EQ (item (0).getAccessibilityName(), "a.wav: -20.0 -> -23.0 LUFS");
    EXPECT_EQ (item (1).getAccessibilityName(), "b.wav");
}

// The rows are remade per batch of changes: a list that grows at its end keeps
// the rows it had, and after any change the rows are the list's files in its
// order, each over its own node, and none is selected.
TEST_F (FileTree, RowsFollowEveryBatchOfChangesAndStartUnselected)
{
    auto rows = [this]
    {
        juce::StringArray out;
        for (int i = 0; i < root().getNumSubItems(); ++i)
        {
            EXPECT_EQ (item (i).getTree(), user.getFileList().getTree().getChild (i)) << "row " << i;
            out.add (ValueTreeItem::rowName (item (i).getTree()));
        }
        return out.joinIntoString (",").toStdString();
    };

    add ({ "a.wav", "b.wav" });
    auto* first = &item (0);
    item (1).setSelected (true, true);

    add ({ "c.wav", "d.wav" });
    EXPECT_EQ (rows(), "a.wav,b.wav,c.wav,d.wav");
    EXPECT_EQ (&item (0), first);
    EXPECT_EQ (selectedRows(), "");

    // A file taken from the middle, and one added in a batch of its own.
    item (2).setSelected (true, true);
    user.getFileList().removeFiles ({ item (1).getTree()["idpath"].toString() });
    add ({ "e.wav" });
    EXPECT_EQ (rows(), "a.wav,c.wav,d.wav,e.wav");
    EXPECT_EQ (selectedRows(), "");

    // The whole list replaced at once.
    user.getFileList().removeAllFiles();
    add ({ "f.wav" });
    EXPECT_EQ (rows(), "f.wav");
}
