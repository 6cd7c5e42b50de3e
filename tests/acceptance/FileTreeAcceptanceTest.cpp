#include <gtest/gtest.h>

#include "tests/support/GuiRig.h"

// The file rows driven with the mouse on the real application: hover, the File
// menu on a right-click, shift-click, the wheel, rows dragged to reorder and to
// group, files dropped in from outside onto a row. Results come back through
// what a recipe's getFiles sees and through the UI map.
namespace
{
    GuiRig::Options withReportRecipe (const juce::StringArray& files)
    {
        GuiRig::Options o;
        o.files = files;
        o.recipes.push_back ({ "report files.recipe", GuiRig::reportFilesRecipe() });
        return o;
    }

    // Now and then, on a loaded machine, a click or key that xdotool sends is not
    // taken by the window (seen about once in ten runs of these scenarios, never
    // twice in a row, with or without rows dragged before it). The helpers below
    // try once more and say so on the test's output, so a scenario fails on what
    // the rows do, not on a lost event.

    // Clicks (with a button and modifiers) until the condition holds: once more when the first is not taken.
    bool clickUntil (GuiRig& rig, juce::Point<int> p, const std::function<bool()>& done, int button = 1,
                     const juce::String& modifiers = {})
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            if (attempt > 0)
                std::cerr << "clicked again at " << p.toString() << ": the first click was not taken\n";
            rig.click (p, button, modifiers);
            if (GuiRig::waitFor (done, 5000))
                return true;
        }
        return false;
    }

    // Clicks start and parses the list the report recipe echoed (its JSON spans several log lines).
    juce::var runMainAndReadFiles (GuiRig& rig)
    {
        const int from = rig.log().length();
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            GuiRig::Control start;
            EXPECT_TRUE (GuiRig::waitFor ([&] { start = rig.lookUp ("startButton"); return start.found() && start.enabled(); }));
            if (attempt > 0)
                std::cerr << "start clicked again: the first click was not taken\n";
            rig.click (start);
            if (rig.waitForLog ("recipe finished", 15000, from))
                break;
        }

        const auto written = rig.log().substring (from);
        const auto json = written.fromLastOccurrenceOf ("files [", true, false).substring (6)
                                 .upToLastOccurrenceOf ("]", true, false);
        const auto files = juce::JSON::parse (json);
        EXPECT_TRUE (files.isArray()) << written;

        // The window takes clicks and keys again once it has seen the job end.
        EXPECT_TRUE (GuiRig::waitFor ([&] { auto start = rig.lookUp ("startButton"); return start.found() && start.enabled(); }));
        return files;
    }

    void quitWithCtrlQ (GuiRig& rig)
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            if (attempt > 0)
                std::cerr << "Ctrl+Q pressed again: the first press was not taken\n";
            rig.focus();
            rig.key ("ctrl+q");
            if (rig.process().waitForExit (10000))
                break;
        }
        EXPECT_TRUE (rig.quitCleanly());
    }

    bool showsText (const GuiRig& rig, const juce::String& text)
    {
        const auto map = rig.map();
        for (auto& e : *map.getArray())
            if (e["text"].toString() == text)
                return true;
        return false;
    }

    // Each listed file as "name" or "name:group", in list order.
    juce::StringArray namesAndGroups (const juce::var& files)
    {
        juce::StringArray out;
        if (auto* items = files.getArray())
            for (auto& f : *items)
                out.add (juce::File (f["path"].toString()).getFileName()
                         + (f.hasProperty ("group") ? ":" + f["group"].toString() : juce::String()));
        return out;
    }

    // Pixels of an area that differ between two grabs of the screen.
    int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int count = 0;
        area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    ++count;
        return count;
    }

    // A point on the right part of a row, clear of its icon and name.
    juce::Point<int> rightPart (const GuiRig::Control& row)
    {
        const auto b = row.bounds();
        return { b.getRight() - 60, b.getCentreY() };
    }
}

TEST (FileTreeAcceptance, HoverMenuShiftClickAndWheelOnTheRows)
{
    GuiRig rig (withReportRecipe ({ "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav",
                                    "g.wav", "h.wav", "i.wav", "j.wav", "k.wav", "l.wav" }));
    ASSERT_TRUE (rig.start());
    ASSERT_TRUE (rig.row (11).found());
    ASSERT_TRUE (rig.find ("fileRow0").found()) << "rows carry their number as their name";
    rig.screenshot ("rows", rig.mainWindow());

    // Hover: the row under the mouse cross-fades its name into the full path.
    rig.moveTo (rig.find ("recipeNameLabel").centre());
    const auto row1 = rig.row (1);
    const auto before = rig.grabScreen();
    rig.moveTo (rightPart (row1));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.row (1).underMouse(); }));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return changedPixels (before, rig.grabScreen(), row1.bounds()) > 200; }, 5000))
        << "the hovered row shows no path";
    rig.screenshot ("row-hover", rig.mainWindow());

    // Click row 1, shift-click row 4: rows 1 to 4 are selected.
    EXPECT_TRUE (clickUntil (rig, rightPart (rig.row (1)), [&] { return rig.selectedRows() == juce::Array<int> ({ 1 }); }));
    EXPECT_TRUE (clickUntil (rig, rightPart (rig.row (4)), [&] { return rig.selectedRows() == juce::Array<int> ({ 1, 2, 3, 4 }); },
                             1, "shift")) << juce::JSON::toString (rig.map());
    rig.screenshot ("rows-shift-selected", rig.mainWindow());

    // A right-click shows the File menu; its command acts on the selection.
    ASSERT_TRUE (clickUntil (rig, rightPart (rig.row (2)), [&] { return showsText (rig, "Remove selected files"); }, 3));
    const auto remove = rig.findText ("Remove selected files");
    rig.screenshot ("row-file-menu");
    juce::Thread::sleep (300);      // a menu takes no click in its first 250 ms
    EXPECT_TRUE (clickUntil (rig, remove.centre(), [&] { return rig.rows().size() == 8; }))
        << juce::JSON::toString (rig.map());

    // The wheel scrolls the rows up the view.
    const auto topBefore = rig.row (0).bounds().getY();
    rig.wheel (rightPart (rig.row (2)), 3);
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.row (0).bounds().getY() < topBefore; }))
        << "row 0 stayed at " << topBefore;
    rig.screenshot ("rows-scrolled", rig.mainWindow());

    const auto files = runMainAndReadFiles (rig);
    EXPECT_EQ (GuiRig::fileNames (files), juce::StringArray ({ "a.wav", "f.wav", "g.wav", "h.wav", "i.wav", "j.wav", "k.wav", "l.wav" }));

    quitWithCtrlQ (rig);
}

TEST (FileTreeAcceptance, RowsDraggedReorderAndGroupAndDroppedFilesJoinARowsGroup)
{
    GuiRig rig (withReportRecipe ({ "a.wav", "b.wav", "c.wav", "d.wav" }));
    ASSERT_TRUE (rig.start());
    ASSERT_TRUE (rig.row (3).found());

    // Row 0 dragged into the lower quarter of row 2 lands in the gap after it.
    auto row2 = rig.row (2).bounds();
    EXPECT_TRUE (clickUntil (rig, rightPart (rig.row (0)), [&] { return rig.selectedRows() == juce::Array<int> ({ 0 }); }));
    rig.drag (rightPart (rig.row (0)), { row2.getRight() - 60, row2.getBottom() - 6 });
    rig.screenshot ("row-0-dragged-below-row-2", rig.mainWindow());

    auto files = runMainAndReadFiles (rig);
    EXPECT_EQ (namesAndGroups (files), juce::StringArray ({ "b.wav", "c.wav", "a.wav", "d.wav" }));

    // Row 0 dragged onto the middle of row 1: the two share the first free group.
    EXPECT_TRUE (clickUntil (rig, rightPart (rig.row (0)), [&] { return rig.selectedRows() == juce::Array<int> ({ 0 }); }));
    rig.drag (rightPart (rig.row (0)), rightPart (rig.row (1)));

    // Two files from outside dropped onto the middle of row 3 (ungrouped): group 2 for
    // the three, the new files before it in reverse order.
    const auto x = rig.fixture ("x.wav"), y = rig.fixture ("y.wav");
    x.replaceWithText ("x");
    y.replaceWithText ("y");
    EXPECT_TRUE (rig.dropFiles ({ x.getFullPathName(), y.getFullPathName() }, rightPart (rig.row (3))));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.rows().size() == 6; })) << juce::JSON::toString (rig.map());
    rig.screenshot ("rows-grouped-and-dropped", rig.mainWindow());

    files = runMainAndReadFiles (rig);
    EXPECT_EQ (namesAndGroups (files), juce::StringArray ({ "b.wav:1", "c.wav:1", "a.wav", "y.wav:2", "x.wav:2", "d.wav:2" }));

    quitWithCtrlQ (rig);
}
