/*
 * Checks how the dialog builds controls from a form request. One test sets every item type with
 * its keys, and another leaves items bare to show the defaults and the case rules. The rest pin
 * down combo selection, the swap of okay and cancel, the header, message and okay layout of a
 * titled request, and the widening of empty slider ranges. Where one test shows several forms,
 * each is closed with abortDialog and a timerCallback before the next.
 */
#include "tests/ui/forms/DialogFormFixture.h"

// The item table: every type with its keys, then the defaults of bare items.
TEST_F (DialogFormTest, BuildsEveryItemTypeWithItsKeys)
{
    // Type names match here regardless of case (BUTTON, Text). cmd is given bounds far outside the
    // form, and the unknown type nothing has only a height.
    show (R"({
        "b":  {"type":"BUTTON","label":"Go","returns":5,"enabled":false,"bounds":{"x":5,"y":6,"w":70,"h":20}},
        "t":  {"type":"togglebox","label":"Tick","toggle":true},
        "l":  {"type":"Text","label":"Hello","just":"right"},
        "c":  {"type":"combobox","items":"a, b,c","default":" b"},
        "s":  {"type":"slider","range":{"min":0,"max":10,"interval":0.5,"decimals":2},"value":4.3,"style":"rotary","textpos":"t"},
        "e":  {"type":"texteditor","multiline":true,"wordwrap":true,"default":"dflt","label":"tip","readonly":true},
        "f":  {"type":"fileselect","path":"/tmp/a b","dir":true,"wildcard":"*.wav","label":"none yet","editable":false},
        "h":  {"type":"label","visible":false},
        "x":  {"type":"cmd","bounds":{"x":900,"y":900}},
        "sp": {"type":"nothing","bounds":{"h":5}}
    })");

    auto* b = find (dialog.buttons, "b");
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->getButtonText(), "Go");
    EXPECT_FALSE (b->isEnabled());
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (5, 6, 70, 20));
    // buttonReturns is indexed in button order, so entry 0 holds b's returns.
    EXPECT_EQ (dialog.buttonReturns[0], juce::var (5));

    auto* t = find (dialog.toggleButtons, "t");
    ASSERT_NE (t, nullptr);
    EXPECT_TRUE (t->getToggleState());
    EXPECT_EQ (t->getButtonText(), "Tick");

    auto* l = find (dialog.labels, "l");
    ASSERT_NE (l, nullptr);
    EXPECT_EQ (l->getText(), "Hello");
    EXPECT_EQ (l->getJustificationType(), juce::Justification (juce::Justification::right));

    auto* c = find (dialog.comboBoxes, "c");
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->getNumItems(), 3);
    // Items keep their spaces, so the default " b" matches the second piece, whose id is 2 because
    // ids start at 1.
    EXPECT_EQ (c->getText(), " b");
    EXPECT_EQ (c->getSelectedId(), 2);

    auto* s = find (dialog.sliders, "s");
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->getMinimum(), 0.0);
    EXPECT_EQ (s->getMaximum(), 10.0);
    EXPECT_EQ (s->getInterval(), 0.5);
    // The value 4.3 is snapped to the 0.5 interval, giving 4.5.
    EXPECT_EQ (s->getValue(), 4.5);
    EXPECT_EQ (s->getNumDecimalPlacesToDisplay(), 2);
    EXPECT_EQ (s->getSliderStyle(), juce::Slider::Rotary);
    EXPECT_EQ (s->getTextBoxPosition(), juce::Slider::TextBoxAbove);
    EXPECT_TRUE (s->isTextBoxEditable());

    auto* e = find (dialog.textEditors, "e");
    ASSERT_NE (e, nullptr);
    EXPECT_TRUE (e->isMultiLine());
    EXPECT_TRUE (e->getReturnKeyStartsNewLine());
    EXPECT_EQ (e->getText(), "dflt");
    // An editor's label key ends up as its tooltip. The caret sits at 4, the end of the default
    // text.
    EXPECT_EQ (e->getTooltip(), "tip");
    EXPECT_TRUE (e->isReadOnly());
    EXPECT_EQ (e->getCaretPosition(), 4);

    auto* f = find (dialog.fileSelectors, "f");
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (f->getCurrentFile().getFullPathName(), "/tmp/a b");
    // fileSelectorProps holds the construction keys for each selector in list order; the missing
    // suffix is stored as an empty string.
    EXPECT_EQ (juce::JSON::toString (dialog.fileSelectorProps[0], true),
               R"({"dir": true, "saving": false, "wildcard": "*.wav", "suffix": "", "label": "none yet", "editable": false})");

    EXPECT_FALSE (find (dialog.labels, "h")->isVisible());

    // cmd takes no place; the untyped spacer does; the hidden label does not grow the content.
    EXPECT_LT (dialog.getContentBounds().getBottom(), 900);
    EXPECT_EQ (dialog.componentsView.getNumChildComponents(), 9);

    // The form has a button of its own, but typed in capitals: the request added "okay".
    EXPECT_NE (find (dialog.buttons, "okay"), nullptr);
}

TEST_F (DialogFormTest, BareItemsTakeTheDefaultsAndCaseRulesHold)
{
    show (R"({
        "b": {"type":"button"},
        "t": {"type":"togglebox"},
        "l": {"type":"label","just":"Left"},
        "c": {"type":"combobox","items":["x",2,true]},
        "s": {"type":"slider","style":"Rotary","textpos":"T"},
        "e": {"type":"textedit"},
        "f": {"type":"fileselect"},
        "n": {"type":"label","label":7,"enabled":"0"}
    })");

    EXPECT_EQ (find (dialog.buttons, "b")->getButtonText(), "");
    EXPECT_TRUE (dialog.buttonReturns[0].isVoid());
    EXPECT_FALSE (find (dialog.toggleButtons, "t")->getToggleState());
    EXPECT_TRUE (find (dialog.toggleButtons, "t")->getClickingTogglesState());
    // just is matched case-sensitively: Left is not recognised, so the label stays centred.
    EXPECT_EQ (find (dialog.labels, "l")->getJustificationType(), juce::Justification (juce::Justification::centred));

    auto* c = find (dialog.comboBoxes, "c");
    EXPECT_EQ (c->getItemText (1), "2");
    // Array items are turned into text one by one, so the number 2 gives 2 and true gives 1.
    EXPECT_EQ (c->getItemText (2), "1");   // as juce::var converts true
    EXPECT_EQ (c->getText(), "x");

    auto* s = find (dialog.sliders, "s");
    // Rotary and T in capitals are not recognised, so the slider falls back to inc/dec buttons
    // with no text box. The lowercase values work in the previous test.
    EXPECT_EQ (s->getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_EQ (s->getTextBoxPosition(), juce::Slider::NoTextBox);

    auto* e = find (dialog.textEditors, "e");
    EXPECT_FALSE (e->isMultiLine());
    EXPECT_FALSE (e->isReadOnly());
    EXPECT_EQ (e->getText(), "");
    EXPECT_TRUE (e->getWantsKeyboardFocus());

    ASSERT_NE (find (dialog.fileSelectors, "f"), nullptr);
    EXPECT_EQ (dialog.snapshot().build()["f"], juce::var (""));   // not the working folder
    // With no keys, the props hold dir and saving false, empty texts and editable true.
    EXPECT_EQ (juce::JSON::toString (dialog.fileSelectorProps[0], true),
               R"({"dir": false, "saving": false, "wildcard": "", "suffix": "", "label": "", "editable": true})");

    // A string-only key with a number is ignored; "enabled" converts like var does ("0" is false).
    auto* n = find (dialog.labels, "n");
    EXPECT_EQ (n->getText(), "");
    EXPECT_FALSE (n->isEnabled());
    EXPECT_EQ (find (dialog.labels, "l")->getName(), "l");
}

TEST_F (DialogFormTest, ComboSelectionRules)
{
    struct Row { const char* item; const char* text; int index; };
    // No default or index picks the first item, and default picks by text. index wins over
    // default, and a repeated default text selects its last match, index 2. An out-of-range index
    // leaves nothing selected, with empty text and index -1, while index -1 with an unknown
    // default falls back to the first item.
    const std::vector<Row> rows {
        { R"({"type":"combobox","items":"a,b,c"})", "a", 0 },
        { R"({"type":"combobox","items":"a,b,c","default":"b"})", "b", 1 },
        { R"({"type":"combobox","items":"a,b,c","default":"b","index":2})", "c", 2 },
        { R"({"type":"combobox","items":"a,b,a","default":"a"})", "a", 2 },
        { R"({"type":"combobox","items":"a,b,c","index":9})", "", -1 },
        { R"({"type":"combobox","items":"a,b,c","index":-1,"default":"zz"})", "a", 0 },
    };

    for (auto& row : rows)
    {
        show (juce::String ("{\"c\":") + row.item + ",\"ok\":{\"type\":\"button\",\"returns\":1}}");
        auto* c = find (dialog.comboBoxes, "c");
        EXPECT_EQ (c->getText(), row.text) << row.item;
        EXPECT_EQ (c->getSelectedItemIndex(), row.index) << row.item;
        // abortDialog and a tick close the form, so each row is shown on a fresh dialog.
        dialog.abortDialog();
        dialog.timerCallback();
        ASSERT_FALSE (dialog.isDialogShown());
    }
}

TEST_F (DialogFormTest, OkayAndCancelButtonsTradePlacesSoOkayIsRight)
{
    show (R"({"ok":{"type":"button","is_okay":true,"bounds":{"x":0,"y":0,"w":80,"h":20}},
              "cancel":{"type":"button","is_cancel":true,"bounds":{"x":100,"y":0,"w":60,"h":20}}})");
    // Okay was left of cancel, so the two exchange their whole rectangles, widths included: okay
    // takes 100,0,60,20 and cancel takes 0,0,80,20.
    EXPECT_EQ (find (dialog.buttons, "ok")->getBounds(), juce::Rectangle<int> (100, 0, 60, 20));
    EXPECT_EQ (find (dialog.buttons, "cancel")->getBounds(), juce::Rectangle<int> (0, 0, 80, 20));

    dialog.abortDialog();
    dialog.timerCallback();

    // Already in order: they stay.
    show (R"({"cancel":{"type":"button","is_cancel":true,"bounds":{"x":0,"y":0,"w":60,"h":20}},
              "ok":{"type":"button","is_okay":true,"bounds":{"x":100,"y":0,"w":80,"h":20}}})");
    EXPECT_EQ (find (dialog.buttons, "ok")->getBounds(), juce::Rectangle<int> (100, 0, 80, 20));
}

TEST_F (DialogFormTest, ARequestWithTitleAndMessageLaysOutHeaderMessageAndOkay)
{
    show ("{}", "Title", "Message");
    // Rows are 500 wide with 10 between. The header spans 10 to 40, the message 50 to 130 at 80
    // high, and okay 140 to 170; a final 10 margin makes the content 180 high.
    EXPECT_EQ (find (dialog.labels, "header_")->getBounds(), juce::Rectangle<int> (0, 10, 500, 30));
    EXPECT_EQ (find (dialog.textEditors, "message_")->getBounds(), juce::Rectangle<int> (0, 50, 500, 80));
    EXPECT_EQ (find (dialog.buttons, "okay")->getBounds(), juce::Rectangle<int> (0, 140, 500, 30));
    EXPECT_EQ (dialog.getContentBounds(), juce::Rectangle<int> (0, 0, 500, 180));
    EXPECT_EQ (views.shown, 1);

    // An empty form gives only "okay", and a content of 500 by 50.
    find (dialog.buttons, "okay")->triggerClick();
    // JUCE's triggerClick delivers its click asynchronously, so buttonClicked is called directly
    // to register it before the tick.
    dialog.buttonClicked (find (dialog.buttons, "okay"));
    dialog.timerCallback();
    EXPECT_EQ ((int) dialog.getDialogResult()["returns"], 1);
    // Once the form ends, the content is back to 50 by 50 with no children, and the window has
    // been hidden once.
    EXPECT_EQ (dialog.getContentBounds(), juce::Rectangle<int> (0, 0, 50, 50));
    EXPECT_EQ (dialog.componentsView.getNumChildComponents(), 0);
    EXPECT_EQ (views.hidden, 1);

    show ("{}");
    EXPECT_EQ (find (dialog.buttons, "okay")->getBounds(), juce::Rectangle<int> (0, 10, 500, 30));
    // A single okay row from 10 to 40 plus a 10 margin gives the height 50.
    EXPECT_EQ (dialog.getContentBounds(), juce::Rectangle<int> (0, 0, 500, 50));
}

TEST_F (DialogFormTest, ASliderRangeThatIsEmptyIsWidened)
{
    struct Row { const char* range; double min, max; };
    // Equal ends widen max by the interval: by 1 when none is given (5 to 6), or by 0.5 when that
    // is set (5 to 5.5). A max below min is replaced by min plus the interval (10 to 11), and a
    // non-number max acts like an empty range (1 to 2). A negative interval leaves a valid 0 to 4
    // range alone.
    const std::vector<Row> rows {
        { R"({"min":5,"max":5})", 5, 6 },
        { R"({"min":5,"max":5,"interval":0.5})", 5, 5.5 },
        { R"({"min":10,"max":0,"interval":1})", 10, 11 },
        { R"({"min":1,"max":"x"})", 1, 2 },
        { R"({"min":0,"max":4,"interval":-3})", 0, 4 },
    };

    for (auto& row : rows)
    {
        show (juce::String (R"({"s":{"type":"slider","range":)") + row.range + "}}");
        auto* s = find (dialog.sliders, "s");
        EXPECT_EQ (s->getMinimum(), row.min) << row.range;
        EXPECT_EQ (s->getMaximum(), row.max) << row.range;
        EXPECT_GE (s->getInterval(), 0.0) << row.range;
        dialog.abortDialog();
        dialog.timerCallback();
    }
}
