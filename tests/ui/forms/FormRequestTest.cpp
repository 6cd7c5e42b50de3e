/*
 * Checks FormRequest's text building. prepareDialogForm completes a new dialog's description with
 * a header label, a message editor, an "okay" button and captions for text editors. timerCallText
 * and eventCallText build the script call strings sent back to the caller. The table rows compare
 * pretty-printed JSON, so they also fix the order of the inserted keys.
 */
#include <gtest/gtest.h>
#include "ui/forms/FormRequest.h"

namespace
{
    // An empty formJson gives a void var, which stands for "no form" rather than an empty object.
    juce::String prepared (const juce::String& title, const juce::String& message, const juce::String& formJson)
    {
        const auto form = formJson.isEmpty() ? juce::var() : juce::JSON::parse (formJson);
        return juce::JSON::toString (FormRequest::prepareDialogForm (title, message, form), true);
    }
}

TEST (FormRequest, CompletesTheDescriptionOfANewDialog)
{
    struct Row { const char* what; juce::String title, message, form, expected; };

    // As the rows show, a header and message are added only when the form has no label of its own.
    // "okay" is added only when no item's type is exactly "button". Only type "textedit" with a
    // label gets an "<name>_label" caption placed before it.
    const std::vector<Row> rows {
        { "no form: title, message and okay", "T", "M", "",
          R"({"header_": {"type": "label", "label": "T"}, "message_": {"type": "textedit", "readonly": true, "multiline": true, "bounds": {"h": 80}, "text": "M"}, "okay": {"type": "button", "label": "okay", "returns": 1}})" },
        { "a label of the form's own: no title, no message", "T", "M", R"({"l":{"type":"label"}})",
          R"({"l": {"type": "label"}, "okay": {"type": "button", "label": "okay", "returns": 1}})" },
        { "a button of the form's own: no okay", "", "", R"({"b":{"type":"button"}})",
          R"({"b": {"type": "button"}})" },
        { "a button typed in capitals still gets okay (exact comparison)", "", "", R"({"b":{"type":"BUTTON"}})",
          R"({"b": {"type": "BUTTON"}, "okay": {"type": "button", "label": "okay", "returns": 1}})" },
        { "a textedit with a label gets its caption before it", "", "", R"({"e":{"type":"textedit","label":"Name"},"b":{"type":"button"}})",
          R"({"e_label": {"type": "label", "label": "Name", "multiline": true, "wordwrap": true}, "e": {"type": "textedit", "label": "Name"}, "b": {"type": "button"}})" },
        { "a texteditor gets no caption", "", "", R"({"e":{"type":"texteditor","label":"Name"},"b":{"type":"button"}})",
          R"({"e": {"type": "texteditor", "label": "Name"}, "b": {"type": "button"}})" },
        { "values that are not objects are left out", "", "", R"({"x":1,"b":{"type":"button"}})",
          R"({"b": {"type": "button"}})" },
        { "a title that breaks the JSON gives no title; its name stays", "\"", "", R"({"b":{"type":"button"}})",
          R"({"header_": null, "b": {"type": "button"}})" },
        { "backslash n in the message becomes a line break", "", "a\\nb", R"({"b":{"type":"button"}})",
          R"({"message_": {"type": "textedit", "readonly": true, "multiline": true, "bounds": {"h": 80}, "text": "a\nb"}, "b": {"type": "button"}})" },
        { "the form's own header_ gives way to the generated one", "T", "", R"({"header_":{"type":"text"},"b":{"type":"button"}})",
          R"({"header_": {"type": "label", "label": "T"}, "b": {"type": "button"}})" },
        { "a form that is not an object counts as empty", "", "", "[1,2]",
          R"({"okay": {"type": "button", "label": "okay", "returns": 1}})" },
        { "a title opening deep arrays is no item", juce::String ("\", \"x\": ") + juce::String::repeatedString ("[", 5000), "", R"({"b":{"type":"button"}})",
          R"({"header_": null, "b": {"type": "button"}})" },
    };

    for (auto& row : rows)
        EXPECT_EQ (prepared (row.title, row.message, row.form), row.expected) << row.what;
}

TEST (FormRequest, AFormThatNeedsNoInsertionIsTheCallersOwnObject)
{
    const auto form = juce::JSON::parse (R"({"t":{"type":"text"}})");
    const auto result = FormRequest::prepareDialogForm ({}, {}, form);
    // When nothing has to be inserted before existing items, the caller's own object is returned,
    // and "okay" is appended to it in place.
    EXPECT_EQ (result.getDynamicObject(), form.getDynamicObject());
    EXPECT_TRUE (form.getDynamicObject()->hasProperty ("okay"));
}

TEST (FormRequest, CallTexts)
{
    EXPECT_EQ (FormRequest::timerCallText ("dialog_callback", "tick", 2500), R"(dialog_callback({ "name" : "tick", "ms" : 2500 });)");
    // ms takes a 64-bit value, so 5000000000 (above the 32-bit range) is written in full. The name
    // is escaped as a JSON string.
    EXPECT_EQ (FormRequest::timerCallText ("cb", "t", 5000000000LL), R"(cb({ "name" : "t", "ms" : 5000000000 });)");
    EXPECT_EQ (FormRequest::timerCallText ("cb", "a\"b", 1), R"(cb({ "name" : "a\"b", "ms" : 1 });)");

    auto event = juce::JSON::parse (R"({"type":"slider","name":"s"})");
    event.getDynamicObject()->setProperty ("value", 0.1);
    EXPECT_EQ (FormRequest::eventCallText ("cb", event), R"(cb({"type": "slider", "name": "s", "value": 0.1});)");
}
