#include <gtest/gtest.h>

#include "tests/support/GuiRig.h"

// Rows dragged onto rows and files dropped in from outside on the real
// application: the groups they form, read back through what a recipe's getFiles sees.
namespace
{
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

    // A point on the right part of a row, clear of its icon and name.
    juce::Point<int> rightPart (const GuiRig::Control& row)
    {
        const auto b = row.bounds();
        return { b.getRight() - 60, b.getCentreY() };
    }
}

TEST (FileTreeAcceptance, ARowDroppedOnARowGroupsThemAndDroppedFilesTakeTheNextFreeGroup)
{
    GuiRig::Options options;
    options.files = { "a.wav", "b.wav", "c.wav", "d.wav" };
    options.recipes.push_back ({ "report files.recipe", GuiRig::reportFilesRecipe() });
    GuiRig rig (options);
    ASSERT_TRUE (rig.start());
    ASSERT_TRUE (rig.row (3).found());

    // Row 0 dragged onto the middle of row 1: the two share the first free group.
    rig.drag (rightPart (rig.row (0)), rightPart (rig.row (1)));
    EXPECT_EQ (namesAndGroups (rig.runMainAndReadFiles()), juce::StringArray ({ "a.wav:1", "b.wav:1", "c.wav", "d.wav" }));

    // Two files from outside dropped onto the middle of an ungrouped row while group 1
    // is in use: group 2 for the three, the new files before it in reverse order.
    const auto x = rig.fixture ("x.wav"), y = rig.fixture ("y.wav");
    x.replaceWithText ("x");
    y.replaceWithText ("y");
    EXPECT_TRUE (rig.dropFiles ({ x.getFullPathName(), y.getFullPathName() }, rightPart (rig.row (3))));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.rows().size() == 6; })) << juce::JSON::toString (rig.map());
    rig.screenshot ("rows-grouped-and-dropped", rig.mainWindow());

    EXPECT_EQ (namesAndGroups (rig.runMainAndReadFiles()),
               juce::StringArray ({ "a.wav:1", "b.wav:1", "c.wav", "y.wav:2", "x.wav:2", "d.wav:2" }));

    EXPECT_TRUE (rig.quit());
}
