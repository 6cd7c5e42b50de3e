/*
 * Exercises updates to a form that is already shown, driving the dialog through the fixture. show
 * opens the form, update queues a change, and a hand-called timerCallback stands in for the tick
 * that applies it. The tests then read the control lists, content bounds, timer name and result.
 * They pin down these rules: pending updates collapse to the latest, an update touches only the
 * keys it names, clear_screen lays the form out as a new one, a return item closes the form, and a
 * file selector is replaced when a key it was built with changes.
 */
#include "tests/ui/forms/DialogFormFixture.h"

TEST_F (DialogFormTest, AnUpdateChangesOnlyWhatItNamesAndTheLastOneWins)
{
    show (R"({"l":{"type":"label","label":"before"},
              "b":{"type":"button","label":"B","returns":7},
              "s":{"type":"slider","range":{"min":0,"max":10},"value":1,"style":"slider_h"},
              "c":{"type":"combobox","items":"a,b,c","index":2},
              "tick":{"type":"timer","ms":1000}})");

    // Two updates before the tick: only the last one is applied.
    update (R"({"l":{"label":"first"}})");
    // Besides renaming existing controls, this update covers three cases: an empty object for c,
    // an item new that has a type and is created, and ghost, which has no type and no control yet
    // and is dropped.
    update (R"({"l":{"label":"second"},"b":{"returns":9,"label":"B2"},"s":{"value":4},"c":{},
               "new":{"type":"text","label":"added"},"ghost":{"label":"no such control"}})");
    dialog.timerCallback();

    EXPECT_EQ (find (dialog.labels, "l")->getText(), "second");
    EXPECT_EQ (find (dialog.buttons, "b")->getButtonText(), "B2");
    // The 9 in the update does not reach buttonReturns, whose first entry belongs to b, the only
    // button.
    EXPECT_EQ (dialog.buttonReturns[0], juce::var (7));                                 // fixed at creation
    EXPECT_EQ (find (dialog.sliders, "s")->getValue(), 4.0);
    EXPECT_EQ (find (dialog.sliders, "s")->getSliderStyle(), juce::Slider::LinearHorizontal);   // missing style keeps it
    // c was built with index 2, which shows c. The empty update still runs selection, and with
    // neither index nor default the first item, a, is chosen.
    EXPECT_EQ (find (dialog.comboBoxes, "c")->getText(), "a");                          // every pass selects
    EXPECT_EQ (find (dialog.labels, "new")->getText(), "added");
    EXPECT_EQ (find (dialog.labels, "ghost"), nullptr);
    EXPECT_EQ (dialog.getTimerName(), "tick");
    EXPECT_TRUE (dialog.isDialogShown());
}

TEST_F (DialogFormTest, TheContentOnlyGrowsInAnUpdateAndClearScreenStartsAgain)
{
    show (R"({"a":{"type":"button","bounds":{"x":0,"y":0,"w":300,"h":200}},"t":{"type":"timer","ms":1000}})");
    const auto before = dialog.getContentBounds();
    EXPECT_EQ (before, juce::Rectangle<int> (0, 0, 300, 200));

    // Moving and shrinking the only control leaves the content as large as it was.
    update (R"({"a":{"bounds":{"x":0,"y":0,"w":10,"h":10}}})");
    dialog.timerCallback();
    EXPECT_EQ (find (dialog.buttons, "a")->getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
    EXPECT_EQ (dialog.getContentBounds(), before);

    // The new 400 by 20 control is merged with the earlier 300 by 200 area, so the width grows to
    // 400 while the height stays 200.
    update (R"({"b":{"type":"button","bounds":{"x":0,"y":0,"w":400,"h":20}}})");
    dialog.timerCallback();
    EXPECT_EQ (dialog.getContentBounds(), juce::Rectangle<int> (0, 0, 400, 200));

    // clear_screen, whatever its value, removes every control; the timer keeps running.
    update (R"({"clear_screen":false,"c":{"type":"label","bounds":{"x":0,"y":0,"w":50,"h":20}}})");
    dialog.timerCallback();
    EXPECT_TRUE (dialog.buttons.isEmpty());
    // One child remains, and the content bounds come from the new label alone rather than being
    // merged with the old 400 by 200.
    EXPECT_EQ (dialog.componentsView.getNumChildComponents(), 1);
    EXPECT_EQ (dialog.getContentBounds(), juce::Rectangle<int> (0, 0, 50, 20));
    EXPECT_EQ (dialog.getTimerName(), "t");
}

TEST_F (DialogFormTest, AReturnItemEndsTheFormAtTheNextTickAndStopsFurtherUpdates)
{
    show (R"({"e":{"type":"textedit","text":"x"},"ok":{"type":"button","returns":1}})");

    update (R"({"r":{"type":"return"}})");          // no value: no effect
    dialog.timerCallback();
    dialog.timerCallback();
    EXPECT_TRUE (dialog.isDialogShown());

    update (R"({"r":{"type":"return","value":"done"},"e":{"text":"changed"}})");
    // This tick applies the return value and the text change together; the form is still open
    // afterwards.
    dialog.timerCallback();
    update (R"({"e":{"text":"ignored"}})");
    dialog.timerCallback();                           // ends the form before the update

    EXPECT_FALSE (dialog.isDialogShown());
    // The result lists returns first, then each control's value. The unclicked button gives 0, and
    // the editor holds the text from the same update as the return, not the later one.
    EXPECT_EQ (juce::JSON::toString (dialog.getDialogResult(), true), R"({"returns": "done", "ok": 0, "e": "changed"})");
}

TEST_F (DialogFormTest, AFileSelectorIsRebuiltWhenAConstructionKeyChanges)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // The path goes through JSON::toString so that it is quoted and escaped inside the request. g
    // is a bare selector listed before f, which makes f's move to the end visible.
    show ("{\"f\":{\"type\":\"fileselect\",\"path\":" + juce::JSON::toString (folder.getFullPathName())
          + ",\"wildcard\":\"*.wav\",\"bounds\":{\"x\":3,\"y\":4,\"w\":200,\"h\":24}},\"g\":{\"type\":\"fileselect\"}}");
    dialog.poll (false);
    auto* original = find (dialog.fileSelectors, "f");

    // Same construction values: the selector stays.
    update (R"({"f":{"wildcard":"*.wav"}})");
    dialog.timerCallback();
    EXPECT_EQ (find (dialog.fileSelectors, "f"), original);

    // A new pattern rebuilds it at the end of the list, with its place and path; "dir"
    // comes from whether the path is a folder, and the path is reported again.
    update (R"({"f":{"wildcard":"*.flac","enabled":false}})");
    dialog.timerCallback();
    dialog.poll (false);

    auto* rebuilt = find (dialog.fileSelectors, "f");
    // Rebuilding removes f and appends it after g, so it moves from index 0 to 1.
    // fileSelectorProps follows the same index.
    EXPECT_EQ (dialog.fileSelectors.indexOf (rebuilt), 1);
    EXPECT_EQ (rebuilt->getBounds(), juce::Rectangle<int> (3, 4, 200, 24));
    EXPECT_FALSE (rebuilt->isEnabled());
    EXPECT_EQ (rebuilt->getCurrentFile(), folder);
    EXPECT_EQ (juce::JSON::toString (dialog.fileSelectorProps[1], true),
               R"({"dir": true, "saving": false, "wildcard": "*.flac", "suffix": "", "label": "", "editable": true})");
    EXPECT_EQ (job.calls.size(), 0);

    update ("{\"f\":{\"saving\":true,\"path\":" + juce::JSON::toString (folder.getFullPathName()) + "}}");
    dialog.timerCallback();
    dialog.poll (false);
    // Setting saving together with the path is expected to give exactly one job call, and that
    // call names the selector's type and name.
    ASSERT_EQ (job.calls.size(), 1);
    EXPECT_TRUE (job.calls[0].contains ("\"type\": \"fileselect\", \"name\": \"f\""));
}

TEST_F (DialogFormTest, ClearScreenLaysOutItemsWithoutBoundsAsANewFormDoes)
{
    show (R"({"old":{"type":"button","label":"old","bounds":{"x":40,"y":40,"w":300,"h":60}}})");
    const int shownBefore = views.shown;

    update (R"({"clear_screen":1,"t":{"type":"text","label":"next"},"go":{"type":"button","label":"go"},
               "gap":{"type":"no such type"}})");
    dialog.timerCallback();

    ASSERT_EQ (dialog.labels.size(), 1);
    ASSERT_EQ (dialog.buttons.size(), 1);
    // Items without bounds stack in full-width rows 30 high with 10 between. The label sits at y
    // 10, the button at 50 and the spacer at 90, ending at 120; a 10 margin then gives the content
    // height 130.
    EXPECT_EQ (dialog.labels[0]->getBounds(), juce::Rectangle<int> (0, 10, 500, 30));
    EXPECT_EQ (dialog.buttons[0]->getBounds(), juce::Rectangle<int> (0, 50, 500, 30));
    EXPECT_EQ (dialog.getContentBounds(), juce::Rectangle<int> (0, 0, 500, 130)) << "the spacer takes its row too";
    EXPECT_EQ (views.shown, shownBefore + 1) << "the window lays the new content out";

    // Without clear_screen an item without bounds keeps its place.
    update (R"({"go":{"label":"again"}})");
    dialog.timerCallback();
    EXPECT_EQ (dialog.buttons[0]->getBounds(), juce::Rectangle<int> (0, 50, 500, 30));
    EXPECT_EQ (dialog.buttons[0]->getButtonText(), "again");
}
