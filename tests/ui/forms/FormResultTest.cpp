/*
 * Checks FormResult::build, which turns the states of the closed form's controls into one result
 * object keyed by control name.
 */
#include <gtest/gtest.h>
#include "ui/forms/FormResult.h"

TEST (FormResult, ButtonsReportWhetherTheyEndedTheFormUnderVarEquality)
{
    // returnValue == returns, in that order: var(0) == var() holds, var() == var(0) does not.
    struct Row { const char* what; juce::var closing, returns; int expected; };
    const std::vector<Row> rows {
        { "the clicked button", 2, 2, 1 },
        { "another button with its own value", 2, 3, 0 },
        { "another button with the same value", 2, 2, 1 },
        { "a button without a value after a click", 2, juce::var(), 0 },
        { "aborted: a button with a value", juce::var(), 1, 0 },
        { "aborted: a button without a value", juce::var(), juce::var(), 1 },
        { "closed with 0: a button without a value", 0, juce::var(), 1 },
        { "closed with a text: a button returning the same text", "yes", "yes", 1 },
        { "closed with 1: a button returning true", 1, true, 1 },
        { "closed with the text 1: a button returning 1", "1", 1, 1 },
    };

    for (auto& row : rows)
    {
        FormResult r;
        r.returnValue = row.closing;
        r.buttons.add ({ "b", row.returns, false });
        EXPECT_EQ ((int) r.build()["b"], row.expected) << row.what;
        // The result must be an int, not a bool, so scripts get 0 or 1.
        EXPECT_TRUE (r.build()["b"].isInt()) << row.what;
    }
}

TEST (FormResult, KeysInOrderWithMenusAndRepeatedNames)
{
    FormResult r;
    r.returnValue = 1;
    r.buttons.add ({ "okay", 1, false });
    // The button whose third field is true reports its own value 7, not 0 or 1.
    r.buttons.add ({ "more", 7, true });
    r.toggles.add ({ "t", true });
    r.comboBoxes.add ({ "c", "b" });
    r.sliders.add ({ "s", 2.5 });
    r.textEditors.add ({ "okay", "typed" });     // same name as the button: first place, later value
    r.fileSelectors.add ({ "f", "/tmp/x y" });

    // "returns" comes first, followed by the controls in the order of their arrays.
    EXPECT_EQ (juce::JSON::toString (r.build(), true),
               R"({"returns": 1, "okay": "typed", "more": 7, "t": true, "c": "b", "s": 2.5, "f": "/tmp/x y"})");
}
