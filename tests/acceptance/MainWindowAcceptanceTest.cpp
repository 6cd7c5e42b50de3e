#include <gtest/gtest.h>

#include "app/RecipeSession.h"
#include "engine/BuiltInKeys.h"
#include "tests/support/GuiRig.h"
#include "ui/cookbook/SidePanelList.h"
#include "ui/main/AboutText.h"
#include "ui/main/InterfaceUser.h"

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

    // A click on the footer's title beside the open cookbook, once the window sees the mouse there.
    void closeCookbookBeside (GuiRig& rig)
    {
        const auto label = rig.find ("recipeNameLabel").bounds();
        const juce::Point<int> beside (label.getRight() - 20, label.getCentreY());
        EXPECT_TRUE (rig.hoverAt (beside, "recipeNameLabel"));
        rig.click (beside);
    }

    juce::String text (const juce::Array<int>& numbers)
    {
        juce::StringArray out;
        for (auto n : numbers)
            out.add (juce::String (n));
        return out.joinIntoString (",");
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

    // Without a recipe the cookbook opens at start; a click beside it closes it.
    ASSERT_TRUE (rig.isCookbookOpen());
    closeCookbookBeside (rig);
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.isCookbookClosed(); })) << "the cookbook stays open"
        << " (screen: " << rig.screenshot ("failure-cookbook-stays-open").isValid() << ")";

    rig.focus();
    rig.key ("ctrl+alt+a");
    const auto about = rig.window (AboutText::title());
    ASSERT_NE (about, "");
    rig.screenshot ("about", about);

    // Its button closes it.
    ASSERT_TRUE (rig.clickText ("OK"));
    EXPECT_TRUE (rig.waitForWindowGone (AboutText::title())) << rig.windowTitles().joinIntoString (", ");

    EXPECT_TRUE (rig.quit());
}

// Linux has no application menu: the File menu ends with About, Help and Quit.
TEST (MainWindowAcceptance, TheFileMenuShowsAboutAndQuits)
{
    GuiRig rig ({});
    ASSERT_TRUE (rig.start());

    ASSERT_TRUE (rig.click ("menuButton"));
    EXPECT_TRUE (rig.findText ("Help").found());
    rig.screenshot ("file-menu-about-help-quit");
    ASSERT_TRUE (rig.clickText ("About"));
    const auto about = rig.window (AboutText::title());
    ASSERT_NE (about, "");
    ASSERT_TRUE (rig.clickText ("OK"));
    EXPECT_TRUE (rig.waitForWindowGone (AboutText::title())) << rig.windowTitles().joinIntoString (", ");

    ASSERT_TRUE (rig.click ("menuButton"));
    ASSERT_TRUE (rig.clickText ("Quit"));
    EXPECT_TRUE (rig.quitCleanly());
}

// Forty files from the command line, the wheel over the list, the File menu from
// the menu button, the cookbook opened and closed, a recipe reading the list back.
TEST (MainWindowAcceptance, FilesScrollMenuCookbookAndARecipeReadingTheList)
{
    juce::StringArray files;
    for (int i = 0; i < 40; ++i)
        files.add ("take " + juce::String (i).paddedLeft ('0', 2) + ".wav");

    GuiRig rig (withReportRecipe (files));
    ASSERT_TRUE (rig.start());
    ASSERT_TRUE (rig.row (39).found());
    rig.screenshot ("files", rig.mainWindow());

    // The wheel scrolls the list: the first row moves up out of view.
    const auto list = rig.find ("filesTreeView");
    const int firstTop = rig.row (0).bounds().getY();
    rig.wheel (list.centre(), 5);
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.row (0).bounds().getY() < firstTop - 20; }))
        << "row 0 stays at " << rig.row (0).bounds().getY();
    rig.screenshot ("scrolled", rig.mainWindow());
    rig.wheel (list.centre(), -10);
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.row (0).bounds().getY() == firstTop; }));

    // The menu button shows the File menu; Escape closes it.
    const int windows = rig.windowTitles().size();
    ASSERT_TRUE (rig.click ("menuButton"));
    EXPECT_TRUE (rig.findText ("Recipe options").found());
    rig.screenshot ("file-menu");
    rig.key ("Escape");
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.windowTitles().size() == windows; }))
        << rig.windowTitles().joinIntoString (", ");

    // The cookbook slides in over the left of the window, and a click beside it closes it.
    ASSERT_TRUE (rig.click ("cookbookButton"));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.isCookbookOpen(); })) << "the cookbook does not show";
    EXPECT_TRUE (rig.find ("filterTextEditor").found());
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.focusedControl() == "filterTextEditor"; }))
        << "the keyboard focus is on " << rig.focusedControl();
    rig.screenshot ("cookbook", rig.mainWindow());

    closeCookbookBeside (rig);
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.isCookbookClosed(); })) << "the cookbook stays open";

    // The recipe sees the forty files in their order.
    const auto listed = GuiRig::fileNames (rig.runMainAndReadFiles());
    EXPECT_EQ (listed, files);

    EXPECT_TRUE (rig.quit());
}

//==============================================================================
// The rows of the file list under the mouse. The results are read back through
// getFiles or the UI map's rows, so they hold for any view built on juce::TreeView.
class FileRowsAcceptance : public ::testing::Test
{
protected:
    const juce::StringArray names { "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav" };
    GuiRig rig { withReportRecipe (names) };

    void SetUp() override
    {
        ASSERT_TRUE (rig.start());
        ASSERT_TRUE (rig.row (names.size() - 1).found());
    }

    void TearDown() override
    {
        EXPECT_TRUE (rig.quit());
    }

    juce::StringArray listed()      { return GuiRig::fileNames (rig.runMainAndReadFiles()); }
};

TEST_F (FileRowsAcceptance, ShiftClickSelectsARangeThatDeleteRemoves)
{
    rig.click (rig.row (1));
    rig.shiftClick (rig.row (4));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.selectedRows() == juce::Array<int> { 1, 2, 3, 4 }; }))
        << "selected: " << text (rig.selectedRows());
    rig.screenshot ("rows-selected", rig.mainWindow());

    rig.key ("Delete");
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.rows().size() == 2; }));
    EXPECT_EQ (listed(), juce::StringArray ({ "a.wav", "f.wav" }));
}

TEST_F (FileRowsAcceptance, ShiftClickWithNoEarlierClickSelectsFromRowZero)
{
    rig.shiftClick (rig.row (3));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.selectedRows() == juce::Array<int> { 0, 1, 2, 3 }; }));
}

TEST_F (FileRowsAcceptance, HoveringARowChangesHowItIsDrawn)
{
    const auto target = rig.row (2);
    const auto area = target.bounds();
    rig.moveTo ({ area.getRight() + 5, rig.find ("filesTreeView").bounds().getBottom() + 40 });
    const auto before = rig.grabScreen().getClippedImage (area);

    rig.moveTo (target.centre());
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.row (2).underMouse(); })) << "the mouse is not over row 2";

    auto differs = [&]
    {
        const auto now = rig.grabScreen().getClippedImage (area);
        for (int y = 0; y < now.getHeight(); ++y)
            for (int x = 0; x < now.getWidth(); ++x)
                if (now.getPixelAt (x, y) != before.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE (GuiRig::waitFor (differs, 10000, 100));
    rig.screenshot ("row-hovered", rig.mainWindow());
}

TEST_F (FileRowsAcceptance, RightClickOnARowShowsTheFileMenu)
{
    rig.rightClick (rig.row (1));
    EXPECT_TRUE (rig.findText ("Recipe options").found());
    rig.screenshot ("row-file-menu");
    rig.key ("Escape");
}

TEST_F (FileRowsAcceptance, RowZeroDraggedBelowRowTwoEndsAtIndexTwo)
{
    const auto from = rig.row (0).centre();
    const auto gap = rig.row (2).bounds();
    rig.drag (from, { gap.getCentreX(), gap.getBottom() - 2 });
    EXPECT_EQ (listed(), juce::StringArray ({ "b.wav", "c.wav", "a.wav", "d.wav", "e.wav", "f.wav" }));
}

TEST_F (FileRowsAcceptance, TwoFilesDroppedFromOutsideOntoTheWindowJoinTheList)
{
    const auto x = rig.fixture ("x.wav"), y = rig.fixture ("y.wav");
    x.replaceWithText ("x");
    y.replaceWithText ("y");

    // Beside the list (on the footer's title) the window itself takes them: at the end, in order.
    const auto footer = rig.find ("recipeNameLabel");
    ASSERT_TRUE (rig.dropFiles ({ x.getFullPathName(), y.getFullPathName() }, footer.centre()));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.rows().size() == 8; })) << "the dropped files are not listed";
    EXPECT_EQ (listed(), juce::StringArray ({ "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav", "x.wav", "y.wav" }));
}

TEST_F (FileRowsAcceptance, TwoFilesDroppedFromOutsideOntoARowGroupWithIt)
{
    const auto x = rig.fixture ("x.wav"), y = rig.fixture ("y.wav");
    x.replaceWithText ("x");
    y.replaceWithText ("y");

    ASSERT_TRUE (rig.dropFiles ({ x.getFullPathName(), y.getFullPathName() }, rig.row (1).centre()));

    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.rows().size() == 8; })) << "the dropped files are not listed";
    rig.screenshot ("dropped-on-row", rig.mainWindow());

    // Onto an ungrouped file with no groups in use: group 1, the new files before it in reverse order.
    const auto files = rig.runMainAndReadFiles();
    const auto listedNames = GuiRig::fileNames (files);
    EXPECT_EQ (listedNames, juce::StringArray ({ "a.wav", "y.wav", "x.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav" }));
    for (int i : { 1, 2, 3 })
        EXPECT_EQ ((int) files[i]["group"], 1) << listedNames[i];
    EXPECT_FALSE (files[0].hasProperty ("group"));
}

// While a recipe runs, the list is the recipe's: a file dropped on the footer is
// refused like one dropped on a row, and the window says why (the pointer took the
// drag); the same drop once the recipe ended is taken.
TEST (MainWindowAcceptance, AFileDroppedOnTheFooterWhileARecipeRunsIsRefused)
{
    GuiRig::Options o;
    o.files = { "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav", "g.wav", "h.wav" };
    o.recipes.push_back ({ "wait for cancel.recipe",
                           GuiRig::waitForCancelRecipe ("Wait for cancel", "    echo(\"files after cancel \" + getFiles().length);\n") });
    GuiRig rig (o);
    ASSERT_TRUE (rig.start());
    ASSERT_TRUE (rig.row (7).found());

    const auto x = rig.fixture ("x.wav");
    x.replaceWithText ("x");

    const int from = rig.log().length();
    ASSERT_TRUE (rig.startRunUntil());

    const auto footer = rig.find ("recipeNameLabel");
    ASSERT_TRUE (rig.dropFiles ({ x.getFullPathName() }, footer.centre()));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("noticeLabel").text() == InterfaceUser::dropRefusedNote; }))
        << rig.lookUp ("noticeLabel").text();
    EXPECT_TRUE (rig.waitForLog ("files not added: a job is running", 30000, from)) << rig.log().substring (from);
    rig.screenshot ("dropped-while-running", rig.mainWindow());

    // On a row the same: said, and not added.
    rig.click (rig.find ("noticeLabel"));
    ASSERT_TRUE (rig.waitForGone ("noticeLabel"));
    ASSERT_TRUE (rig.dropFiles ({ x.getFullPathName() }, rig.row (2).centre()));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("noticeLabel").text() == InterfaceUser::dropRefusedNote; }))
        << rig.lookUp ("noticeLabel").text();
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.countInLog ("files not added: a job is running", from) == 2; }))
        << rig.log().substring (from);

    ASSERT_TRUE (rig.click ("cancelButton"));
    ASSERT_TRUE (rig.waitForLog ("recipe finished", 30000, from)) << rig.log().substring (from);
    EXPECT_TRUE (rig.log().substring (from).contains ("files after cancel 8")) << rig.log().substring (from);
    EXPECT_EQ (rig.rows().size(), 8);

    // Idle again, the footer takes the same file.
    ASSERT_TRUE (GuiRig::waitFor ([&] { auto start = rig.lookUp ("startButton"); return start.found() && start.enabled(); }));
    ASSERT_TRUE (rig.dropFiles ({ x.getFullPathName() }, rig.find ("recipeNameLabel").centre()));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.rows().size() == 9; })) << "the drop after the run is not listed";

    EXPECT_TRUE (rig.quit());
}

// File > Add file/folders shows the application's own browser, where files and
// folders are picked together, even when the desktop's helper programs are
// installed (here a stand-in zenity and kdialog that only leave a mark).
TEST (MainWindowAcceptance, AddFileFoldersPicksAFileAndAFolderInTheOwnBrowser)
{
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("add-files", "");
    const auto bin = scratch.getChildFile ("bin"), picks = scratch.getChildFile ("picks"), marker = scratch.getChildFile ("helper ran");
    for (auto helper : { "zenity", "kdialog" })
    {
        const auto exe = bin.getChildFile (helper);
        exe.getParentDirectory().createDirectory();
        exe.replaceWithText ("#!/bin/sh\necho \"$0 $*\" >> '" + marker.getFullPathName() + "'\nexit 1\n");
        exe.setExecutePermission (true);
    }
    picks.getChildFile ("pick dir").createDirectory();
    picks.getChildFile ("pick dir/inner.wav").replaceWithText ("inner");
    picks.getChildFile ("pick a.wav").replaceWithText ("a");

    GuiRig::Options o;
    o.recipes.push_back ({ "report files.recipe", GuiRig::reportFilesRecipe() });
    o.settings.set ("lastOpenFolder", picks.getFullPathName());
    o.environment.set ("PATH", bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"));
    GuiRig rig (o);
    ASSERT_TRUE (rig.start());

    ASSERT_TRUE (rig.click ("menuButton"));
    ASSERT_TRUE (rig.clickText ("Add file/folders"));
    const auto chooser = rig.window ("Select file/folders...");
    ASSERT_NE (chooser, "") << "helper programs: " << marker.loadFileAsString();

    rig.click (rig.findText ("pick dir"));
    rig.ctrlClick (rig.findText ("pick a.wav"));
    rig.screenshot ("add-files-chooser", chooser);
    ASSERT_TRUE (rig.clickText ("Open"));
    EXPECT_TRUE (rig.waitForWindowGone ("Select file/folders..."));

    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.rows().size() == 2; })) << "the picks are not listed";
    auto names = GuiRig::fileNames (rig.runMainAndReadFiles());
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "pick a.wav", "pick dir" }));
    EXPECT_FALSE (marker.exists()) << marker.loadFileAsString();

    EXPECT_TRUE (rig.quit());
    scratch.deleteRecursively();
}

// While a recipe runs, launches that hand over a recipe with -run (a recipe of the
// user's, a tool installer) or -run alone start nothing: each is refused with one
// log line and the window's notice; the running recipe runs once and, once it has
// ended, nothing starts after it.
TEST (MainWindowAcceptance, HandOversWhileARecipeRunsStartNothing)
{
    GuiRig::Options o;
    o.settings.set (BuiltInKeys::settingKey, BuiltInKeys::defaultSpices);   // the installer is a trusted recipe
    // The last recipe on the command line is the one selected.
    o.recipes.push_back ({ "b.recipe", GuiRig::recipeText ("Quick B", "main", "function main() { echo(\"START b\"); }\n") });
    o.recipes.push_back ({ "a.recipe", GuiRig::waitForCancelRecipe ("Slow A") });
    GuiRig rig (o);
    ASSERT_TRUE (rig.start());
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("recipeNameLabel").text() == "Slow A"; }));

    const int from = rig.log().length();
    ASSERT_TRUE (rig.startRunUntil());

    const auto installer = juce::File (CUVANTREL_SOURCE_DIR).getChildFile ("resources/recipes/Install ffmpeg.recipe");
    ASSERT_TRUE (installer.existsAsFile());
    const struct { juce::StringArray arguments; const char* refusal; const char* notice; } handOvers[] = {
        { { rig.fixture ("b.recipe").getFullPathName(), "-run" }, "recipe not changed: a job is running", SidePanelList::jobRunningNote },
        { { installer.getFullPathName(), "-run" },               "recipe not changed: a job is running", SidePanelList::jobRunningNote },
        { { "-run" },                                             "recipe not run: a job is running",     RecipeSession::runRefusedNote },
    };

    for (auto& h : handOvers)
    {
        SCOPED_TRACE (h.arguments.joinIntoString (" "));
        // The notice of the last refusal is clicked away: each refusal shows its own.
        if (rig.lookUp ("noticeLabel").found())
        {
            rig.click (rig.lookUp ("noticeLabel"));
            ASSERT_TRUE (rig.waitForGone ("noticeLabel"));
        }
        const int before = rig.log().length();
        EXPECT_EQ (rig.launchAgain (h.arguments), 0);
        EXPECT_TRUE (rig.waitForLog (h.refusal, 30000, before)) << rig.log().substring (before);
        EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("noticeLabel").text() == h.notice; }))
            << rig.lookUp ("noticeLabel").text();
        EXPECT_EQ (rig.lookUp ("recipeNameLabel").text(), "Slow A");
        if (&h == handOvers)
            rig.screenshot ("handover-while-running", rig.mainWindow());
    }

    ASSERT_TRUE (rig.click ("cancelButton"));
    ASSERT_TRUE (rig.waitForLog ("recipe finished", 30000, from)) << rig.log().substring (from);
    // A run queued behind the first would keep the window busy: it comes back idle.
    ASSERT_TRUE (GuiRig::waitFor ([&] { auto start = rig.lookUp ("startButton"); return start.found() && start.enabled(); }))
        << rig.log().substring (from);

    const auto log = rig.log().substring (from);
    EXPECT_EQ (rig.countInLog ("waiting for cancel", from), 1) << log;
    EXPECT_EQ (rig.countInLog ("START b", from), 0) << log;
    EXPECT_EQ (rig.countInLog ("loaded recipe", from), 1) << log;
    EXPECT_EQ (rig.countInLog ("recipe not changed: a job is running", from), 2) << log;
    EXPECT_EQ (rig.countInLog ("recipe not run: a job is running", from), 1) << log;
    EXPECT_EQ (rig.lookUp ("recipeNameLabel").text(), "Slow A");

    EXPECT_TRUE (rig.quit());
}
