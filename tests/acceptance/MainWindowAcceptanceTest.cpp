#include <gtest/gtest.h>

#include "tests/support/GuiRig.h"
#include "ui/main/AboutText.h"

// The main window driven as a user drives it: the mouse, the keyboard and files
// dropped from outside, on the real application (GuiRig). Results are read back
// from what a recipe sees (getFiles in the log) or from the UI map, not from
// the pixels of one particular view.
namespace
{
    GuiRig::Options withReportRecipe (const juce::StringArray& files)
    {
        GuiRig::Options o;
        o.files = files;
        o.recipes.push_back ({ "report files.recipe", GuiRig::reportFilesRecipe() });
        return o;
    }
}

TEST (MainWindowAcceptance, AboutBoxOpensAndClosesAndCtrlQQuits)
{
    GuiRig rig ({});
    ASSERT_TRUE (rig.start());
    EXPECT_TRUE (rig.log().contains ("working offline")) << rig.log();
    EXPECT_TRUE (rig.log().contains ("running portable version")) << rig.log();
    EXPECT_TRUE (rig.dataFolder().getChildFile ("log.txt").existsAsFile()) << "the data folder lies beside the program";
    rig.screenshot ("start", rig.mainWindow());

    rig.key ("ctrl+alt+a");
    const auto about = rig.window (AboutText::title());
    ASSERT_NE (about, "");
    rig.screenshot ("about", about);

    // Its button closes it.
    const auto ok = rig.findText ("OK");
    ASSERT_TRUE (ok.found());
    rig.click (ok);
    EXPECT_TRUE (rig.waitForWindowGone (AboutText::title())) << rig.windowTitles().joinIntoString (", ");

    rig.focus();
    rig.key ("ctrl+q");
    EXPECT_TRUE (rig.quitCleanly());
}
