/*
 * Drives the dialog through DialogFormFixture to check how it handles mistakes and size limits in
 * a form description. Mistakes are logged once per shown form and capped at a fixed count.
 * Controls past FormItems::maxControls, combo entries past maxComboEntries and long texts are cut,
 * each with one log line. The form still shows and draws. Each test calls show, or requestDialog
 * followed by timerCallback, before any update, because updates only take effect on the next timer
 * tick.
 */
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
    // "a" has an unknown type and "b" has a label that is a number, and each gives one log line.
    // The text of "e" is an object, which the editor shows as JSON text with no log line.
    show (form);

    EXPECT_EQ (views.log, juce::StringArray ({ R"(form item "a": unknown type "labl")",
                                               R"(form item "b": "label" should be a string, not a number)" }));
    EXPECT_TRUE (dialog.labels.isEmpty());
    ASSERT_EQ (dialog.buttons.size(), 1);
    // The unknown item still takes the first row at y 10, which pushes the button to the second
    // row at 10 + 40 = 50.
    EXPECT_EQ (dialog.buttons[0]->getBounds().getY(), 50) << "the unknown item keeps its row";
    EXPECT_EQ (dialog.buttons[0]->getButtonText(), "");
    ASSERT_EQ (dialog.textEditors.size(), 1);
    EXPECT_EQ (dialog.textEditors[0]->getText(), R"({"k": [1, "v"]})");

    // A callback that repeats its mistake every tick fills no log; a new form is told again.
    update (R"({"b":{"label":5},"a":{"type":"labl"}})");
    // The update repeats both mistakes, but they were already logged for this form, so the log
    // stays at 2.
    dialog.timerCallback();
    EXPECT_EQ (views.log.size(), 2);

    update (R"({"e":{"text":[1,{"x":null}]}})");
    dialog.timerCallback();
    EXPECT_EQ (dialog.textEditors[0]->getText(), R"([1, {"x": null}])");

    // Aborting and then ticking ends the form. The next show is a new form, so the same two
    // mistakes are logged again and the log reaches 4.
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

    // 100 item lines (b0 to b99) and then one line saying no more are logged, which makes 101.
    ASSERT_EQ (views.log.size(), 101);
    EXPECT_EQ (views.log[99], R"(form item "b99": unknown type "buton")");
    EXPECT_EQ (views.log[100], "form: further mistakes in the description are not logged");
}

TEST_F (DialogFormTest, ItemsPastTheControlLimitAreLeftOutWithOneLogLine)
{
    // maxControls + 1 labels plus one button: two items past the limit, the last label and the
    // button.
    ASSERT_TRUE (dialog.requestDialog ({}, {}, {}, labelsThen (FormItems::maxControls + 1, R"({"go":{"type":"button","returns":1}})"), {}));
    dialog.timerCallback();

    ASSERT_TRUE (dialog.isDialogShown());
    EXPECT_EQ (dialog.labels.size(), FormItems::maxControls);
    EXPECT_EQ (find (dialog.labels, "l" + juce::String (FormItems::maxControls)), nullptr);
    EXPECT_TRUE (dialog.buttons.isEmpty());
    EXPECT_EQ (views.log, juce::StringArray ("form: at most 2000 controls are shown, 2 more left out"));
    // Only maxControls rows of 30 + 10 pixels each, below a top margin of 10.
    EXPECT_EQ (dialog.getContentBounds().getHeight(), 10 + 40 * FormItems::maxControls) << "left-out items take no place";

    // Controls that exist are still updated; new ones still left out, until a clear.
    update (R"({"l7":{"label":"seven"},"extra":{"type":"slider"}})");
    dialog.timerCallback();
    EXPECT_EQ (find (dialog.labels, "l7")->getText(), "seven");
    EXPECT_TRUE (dialog.sliders.isEmpty());
    EXPECT_EQ (views.log[1], "form: at most 2000 controls are shown, 1 more left out");

    // clear_screen empties the form, so the slider fits again and no new line is logged.
    update (R"({"clear_screen":true,"extra":{"type":"slider"}})");
    dialog.timerCallback();
    EXPECT_EQ (dialog.sliders.size(), 1);
    EXPECT_EQ (views.log.size(), 2);
}

TEST_F (DialogFormTest, AComboBoxKeepsItsFirstEntriesUpToTheLimit)
{
    juce::Array<juce::var> items;
    // maxComboEntries + 5 entries e0, e1, ... The default e9999 is the last entry kept (index
    // 9999), and e10000 to e10004 are the 5 left out.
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
    // Each "word " is 5 characters, so words (n) has about n characters. longText is just over
    // maxWrappedChars, and wrappable stays under it.
    const auto longText = words (FormItems::maxWrappedChars + 5), wrappable = words (2000);

    show (R"({"e":{"type":"textedit","multiline":true,"wordwrap":true,"text":")" + longText + R"("},
              "f":{"type":"textedit","multiline":true,"wordwrap":true,"text":")" + wrappable + R"("}})");
    auto* e = find (dialog.textEditors, "e");
    auto* f = find (dialog.textEditors, "f");
    const int lineHeight = (int) e->getFont().getHeight();
    // Wrapping was asked for, but e is past the limit, so it stays one line. f is under the limit
    // and wraps to more than five lines.
    EXPECT_LT (e->getTextHeight(), 2 * lineHeight);
    EXPECT_GT (f->getTextHeight(), 5 * lineHeight);

    // Shorter again, it wraps as asked; text typed past the limit stops the wrapping.
    update (R"({"e":{"text":")" + wrappable + R"("}})");
    dialog.timerCallback();
    EXPECT_GT (e->getTextHeight(), 5 * lineHeight);

    e->insertTextAtCaret (longText);
    // Wrapping turns off only after the text change is handled on the message thread, so the check
    // waits on the message pump rather than checking right away. The editor stays multiline.
    EXPECT_TRUE (MessagePump::until ([&] { return e->getTextHeight() < 2 * lineHeight; })) << e->getTextHeight();
    EXPECT_TRUE (e->isMultiLine());
}

// Texts of any length, set by the description, by an update or pasted, are cut
// to their control's limit with one log line each; the form then draws. A
// million-character word once crashed the editor's drawing, and long texts
// held the window while JUCE laid them out.
TEST_F (DialogFormTest, LongTextsAreCutToTheirLimitsAndTheFormDraws)
{
    // The million-character text is over every per-control limit, and the 16 MiB text is over the
    // path limit as well.
    const auto million = juce::String::repeatedString ("w", 1000000);
    const auto sixteenMegabytes = juce::String::repeatedString ("p", 16 * 1024 * 1024);

    auto item = [] (const char* json, const char* key, const juce::var& value)
    {
        auto v = juce::JSON::parse (json);
        v.getDynamicObject()->setProperty (key, value);
        return v;
    };
    juce::var form (new juce::DynamicObject());
    auto* o = form.getDynamicObject();
    o->setProperty ("e", item (R"({"type":"textedit"})", "text", million));
    o->setProperty ("w", item (R"({"type":"textedit","multiline":true,"wordwrap":true})", "text", million));
    o->setProperty ("l", item (R"({"type":"label"})", "label", sixteenMegabytes));
    o->setProperty ("b", item (R"({"type":"button"})", "label", million));
    o->setProperty ("c", item (R"({"type":"combobox"})", "items", juce::Array<juce::var> { million, "short" }));
    o->setProperty ("p", juce::JSON::parse (R"({"type":"textedit","multiline":true,"wordwrap":true})"));
    // A cut path would name another file: a path too long for the system is left out whole.
    auto selector = item (R"({"type":"fileselect","path":"/tmp/kept.wav"})", "label", sixteenMegabytes);
    o->setProperty ("f", selector);
    o->setProperty ("g", item (R"({"type":"fileselect"})", "path", "/" + sixteenMegabytes));

    ASSERT_TRUE (dialog.requestDialog ({}, {}, {}, form, {}));
    dialog.timerCallback();
    ASSERT_TRUE (dialog.isDialogShown());
    // Giving the dialog a real size before the snapshot makes layout and drawing run on the cut
    // texts.
    dialog.setSize (800, 600);

    EXPECT_EQ (find (dialog.textEditors, "e")->getTotalNumChars(), FormItems::maxEditorChars);
    EXPECT_EQ (find (dialog.textEditors, "w")->getTotalNumChars(), FormItems::maxEditorChars);
    EXPECT_EQ (find (dialog.labels, "l")->getText().length(), FormItems::maxShownChars);
    EXPECT_EQ (find (dialog.buttons, "b")->getButtonText().length(), FormItems::maxShownChars);
    EXPECT_EQ (find (dialog.comboBoxes, "c")->getItemText (0).length(), FormItems::maxEntryChars);
    EXPECT_EQ (find (dialog.comboBoxes, "c")->getItemText (1), "short");
    EXPECT_EQ (find (dialog.fileSelectors, "f")->getCurrentFile(), juce::File ("/tmp/kept.wav"));
    auto* box = dynamic_cast<juce::ComboBox*> (find (dialog.fileSelectors, "f")->getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getTextWhenNothingSelected().length(), FormItems::maxEntryChars);
    EXPECT_EQ (find (dialog.fileSelectors, "g")->getCurrentFileText(), "");
    // Each limit is logged once, however many items it cut: the two editors give one line, and the
    // label and button give one line.
    EXPECT_EQ (views.log, juce::StringArray ({
        "form: a text editor keeps at most 65535 characters, the rest is left out",
        "form: a label, button or tooltip text keeps at most 10000 characters, the rest is left out",
        "form: a combo box entry, menu entry or file selector text keeps at most 1000 characters, the rest is left out",
        "form: a file selector path has at most 4096 characters, a longer one is left out" }));

    // Drawn as the window draws it, scrolled to the caret at the end of each text.
    auto snapshot = [this] { return dialog.createComponentSnapshot (dialog.getLocalBounds()); };
    EXPECT_TRUE (snapshot().isValid());

    // An update, and a paste into an editor, are held to the same limit.
    update (juce::String (R"({"e":{"text":")") + juce::String::repeatedString ("u", 200000) + "\"},"
            + R"("f":{"path":"/)" + juce::String::repeatedString ("u", 200000) + "\"}}");
    dialog.timerCallback();
    auto* e = find (dialog.textEditors, "e");
    EXPECT_EQ (e->getText(), juce::String::repeatedString ("u", FormItems::maxEditorChars));
    EXPECT_EQ (find (dialog.fileSelectors, "f")->getCurrentFile(), juce::File ("/tmp/kept.wav"));

    auto* pasted = find (dialog.textEditors, "p");
    pasted->insertTextAtCaret ("start ");
    juce::SystemClipboard::copyTextToClipboard (sixteenMegabytes);
    // The paste is cut so that "start " plus the pasted text fills exactly maxEditorChars. Typing
    // "more" afterwards adds nothing.
    pasted->paste();
    EXPECT_EQ (pasted->getTotalNumChars(), FormItems::maxEditorChars);
    EXPECT_TRUE (pasted->getText().startsWith ("start pp"));
    pasted->insertTextAtCaret ("more");
    EXPECT_EQ (pasted->getTotalNumChars(), FormItems::maxEditorChars);
    EXPECT_TRUE (snapshot().isValid());
    // Emptying the clipboard keeps the 16 MiB text from staying on the system clipboard after the
    // test.
    juce::SystemClipboard::copyTextToClipboard ({});
}
