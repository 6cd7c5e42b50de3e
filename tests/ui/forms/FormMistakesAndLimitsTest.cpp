#include "tests/ui/forms/DialogFormFixture.h"

namespace
{
    /** A description of `count` labels named l0, l1, ... followed by the given items. */
    juce::var labelsThen (int count, const juce::String& moreJson = "{}")
    {
        auto form = juce::JSON::parse (moreJson);
        juce::var labels (new juce::DynamicObject());
        for (int i = 0; i < count; ++i)
            labels.getDynamicObject()->setProperty ("l" + juce::String (i), juce::JSON::parse (R"({"type":"label","label":"x"})"));
        for (auto& p : form.getDynamicObject()->getProperties())
            labels.getDynamicObject()->setProperty (p.name, p.value);
        return labels;
    }
}

TEST_F (DialogFormTest, MistakesAreLoggedOncePerFormWhileTheFormStillShows)
{
    const auto form = R"({"a":{"type":"labl","label":"x"},"b":{"type":"button","label":5,"returns":1},
                          "e":{"type":"textedit","text":{"k":[1,"v"]}}})";
    show (form);

    EXPECT_EQ (views.log, juce::StringArray ({ R"(form item "a": unknown type "labl")",
                                               R"(form item "b": "label" should be a string, not a number)" }));
    EXPECT_TRUE (dialog.labels.isEmpty());
    ASSERT_EQ (dialog.buttons.size(), 1);
    EXPECT_EQ (dialog.buttons[0]->getBounds().getY(), 50) << "the unknown item keeps its row";
    EXPECT_EQ (dialog.buttons[0]->getButtonText(), "");
    ASSERT_EQ (dialog.textEditors.size(), 1);
    EXPECT_EQ (dialog.textEditors[0]->getText(), R"({"k": [1, "v"]})");

    // A callback that repeats its mistake every tick fills no log; a new form is told again.
    update (R"({"b":{"label":5},"a":{"type":"labl"}})");
    dialog.timerCallback();
    EXPECT_EQ (views.log.size(), 2);

    update (R"({"e":{"text":[1,{"x":null}]}})");
    dialog.timerCallback();
    EXPECT_EQ (dialog.textEditors[0]->getText(), R"([1, {"x": null}])");

    dialog.abortDialog();
    dialog.timerCallback();
    show (form);
    EXPECT_EQ (views.log.size(), 4);
}

TEST_F (DialogFormTest, TheMistakesLoggedForOneFormAreBounded)
{
    juce::var form (new juce::DynamicObject());
    for (int i = 0; i < 500; ++i)
        form.getDynamicObject()->setProperty ("b" + juce::String (i), juce::JSON::parse (R"({"type":"buton"})"));
    show (juce::JSON::toString (form));

    ASSERT_EQ (views.log.size(), 101);
    EXPECT_EQ (views.log[99], R"(form item "b99": unknown type "buton")");
    EXPECT_EQ (views.log[100], "form: further mistakes in the description are not logged");
}

TEST_F (DialogFormTest, ItemsPastTheControlLimitAreLeftOutWithOneLogLine)
{
    ASSERT_TRUE (dialog.requestDialog ({}, {}, {}, labelsThen (FormItems::maxControls + 1, R"({"go":{"type":"button","returns":1}})"), {}));
    dialog.timerCallback();

    ASSERT_TRUE (dialog.isDialogShown());
    EXPECT_EQ (dialog.labels.size(), FormItems::maxControls);
    EXPECT_EQ (find (dialog.labels, "l" + juce::String (FormItems::maxControls)), nullptr);
    EXPECT_TRUE (dialog.buttons.isEmpty());
    EXPECT_EQ (views.log, juce::StringArray ("form: at most 2000 controls are shown, 2 more left out"));
    EXPECT_EQ (dialog.getContentBounds().getHeight(), 10 + 40 * FormItems::maxControls) << "left-out items take no place";

    // Controls that exist are still updated; new ones still left out, until a clear.
    update (R"({"l7":{"label":"seven"},"extra":{"type":"slider"}})");
    dialog.timerCallback();
    EXPECT_EQ (find (dialog.labels, "l7")->getText(), "seven");
    EXPECT_TRUE (dialog.sliders.isEmpty());
    EXPECT_EQ (views.log[1], "form: at most 2000 controls are shown, 1 more left out");

    update (R"({"clear_screen":true,"extra":{"type":"slider"}})");
    dialog.timerCallback();
    EXPECT_EQ (dialog.sliders.size(), 1);
    EXPECT_EQ (views.log.size(), 2);
}

TEST_F (DialogFormTest, AComboBoxKeepsItsFirstEntriesUpToTheLimit)
{
    juce::Array<juce::var> items;
    for (int i = 0; i < FormItems::maxComboEntries + 5; ++i)
        items.add ("e" + juce::String (i));
    juce::var form (new juce::DynamicObject());
    form.getDynamicObject()->setProperty ("c", juce::JSON::parse (R"({"type":"combobox","default":"e9999"})"));
    form["c"].getDynamicObject()->setProperty ("items", items);

    ASSERT_TRUE (dialog.requestDialog ({}, {}, {}, form, {}));
    dialog.timerCallback();

    auto* box = find (dialog.comboBoxes, "c");
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getNumItems(), FormItems::maxComboEntries);
    EXPECT_EQ (box->getText(), "e9999");
    EXPECT_EQ (views.log, juce::StringArray ("form: a combo box keeps at most 10000 entries, 5 more left out"));

    // Without "items" an update selects among the entries the box has.
    update (R"({"c":{"default":"e4"}})");
    dialog.timerCallback();
    EXPECT_EQ (box->getText(), "e4");
}

TEST_F (DialogFormTest, ALongTextIsNotWordWrapped)
{
    // Words enough to wrap in a 500-pixel editor; unwrapped, the text is one line high.
    const auto words = [] (int chars) { return juce::String::repeatedString ("word ", chars / 5); };
    const auto longText = words (FormItems::maxWrappedChars + 5), wrappable = words (2000);

    show (R"({"e":{"type":"textedit","multiline":true,"wordwrap":true,"text":")" + longText + R"("},
              "f":{"type":"textedit","multiline":true,"wordwrap":true,"text":")" + wrappable + R"("}})");
    auto* e = find (dialog.textEditors, "e");
    auto* f = find (dialog.textEditors, "f");
    const int lineHeight = (int) e->getFont().getHeight();
    EXPECT_LT (e->getTextHeight(), 2 * lineHeight);
    EXPECT_GT (f->getTextHeight(), 5 * lineHeight);

    // Shorter again, it wraps as asked; text typed past the limit stops the wrapping.
    update (R"({"e":{"text":")" + wrappable + R"("}})");
    dialog.timerCallback();
    EXPECT_GT (e->getTextHeight(), 5 * lineHeight);

    e->insertTextAtCaret (longText);
    pump (50);
    EXPECT_LT (e->getTextHeight(), 2 * lineHeight);
    EXPECT_TRUE (e->isMultiLine());
}
