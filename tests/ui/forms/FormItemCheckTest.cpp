/*
 * Tests FormItemCheck::problems, which turns a parsed item into messages naming the item and the
 * key at fault. Also tests FormItems::comboItems and FormItems::toText, which turn item values
 * into combo entries and into text. Each test is table-driven and compares the whole result of one
 * call per row against an expected value.
 */
#include <gtest/gtest.h>
#include "tests/support/JucePrinters.h"
#include "ui/forms/FormItemCheck.h"

using FormItems::Type;

TEST (FormItemCheck, NamesTheItemAndTheKeyOfEachMistake)
{
    struct Row
    {
        const char* what;
        const char* item;
        Type type;
        std::vector<juce::String> expected;
    };

    // A misspelt type gives an unknown-type message, but no type at all marks a spacer. Booleans
    // accept numbers but not strings, and null counts as missing. Members of bounds and range are
    // checked as numbers under dotted names, and a return item reads none of the other keys.
    const std::vector<Row> rows {
        { "a well-formed button", R"({"type":"button","label":"Go","returns":{"any":1},"is_okay":true,"bounds":{"x":1,"w":2}})",
          Type::button, {} },
        { "a misspelt type is unknown", R"({"type":"buton","label":"Go"})", Type::none,
          { R"(form item "b": unknown type "buton")" } },
        { "no type is a spacer, not a mistake", R"({"bounds":{"h":5}})", Type::none, {} },
        { "a spacer's place and visibility are read", R"({"type":"gap","visible":"no","bounds":[1]})", Type::none,
          { R"(form item "b": unknown type "gap")", R"(form item "b": "bounds" should be an object, not an array)",
            R"(form item "b": "visible" should be a boolean, not a string)" } },
        { "string-only keys refuse numbers", R"({"type":"label","label":5,"just":true})", Type::label,
          { R"(form item "b": "label" should be a string, not a number)", R"(form item "b": "just" should be a string, not a boolean)" } },
        { "numbers inside bounds and range", R"({"type":"slider","bounds":{"x":"10","h":2},"range":{"min":0,"max":"ten"}})",
          Type::slider, { R"(form item "b": "bounds.x" should be a number, not a string)",
                          R"(form item "b": "range.max" should be a number, not a string)" } },
        { "booleans may be written as numbers", R"({"type":"togglebox","toggle":1,"enabled":0,"silent":"yes"})", Type::togglebox,
          { R"(form item "b": "silent" should be a boolean, not a string)" } },
        { "an editor's text may be any value", R"({"type":"textedit","text":{"a":[1,2]},"multiline":{}})", Type::texteditor,
          { R"(form item "b": "multiline" should be a boolean, not an object)" } },
        { "combo items: text or array; index a number", R"({"type":"combobox","items":{"a":1},"index":"2","default":[1]})",
          Type::combobox, { R"(form item "b": "items" should be a text or an array, not an object)",
                            R"(form item "b": "default" should be a text, not an array)",
                            R"(form item "b": "index" should be a number, not a string)" } },
        { "an update names a control without its type", R"({"label":7})", Type::button,
          { R"(form item "b": "label" should be a string, not a number)" } },
        { "null counts as missing", R"({"type":"button","label":null,"menu":null})", Type::button, {} },
        { "timer", R"({"type":"timer","ms":"fast"})", Type::timer,
          { R"(form item "b": "ms" should be a number, not a string)" } },
        { "cmd and return read nothing of kind", R"({"type":"return","value":[1],"visible":"x"})", Type::returnValue, {} },
    };

    for (auto& row : rows)
    {
        const auto item = juce::JSON::parse (row.item);
        // The item name, the type text and the resolved Type are passed separately. This lets the
        // update row be checked as a button even though the item has no type key.
        const auto lines = FormItemCheck::problems ("b", item, item["type"].toString(), row.type);
        // The messages are compared as an ordered list, so the order of checks is part of what is
        // tested: for the spacer, the unknown type comes before bounds, and bounds before visible.
        EXPECT_EQ (std::vector<juce::String> (lines.begin(), lines.end()), row.expected) << row.what;
    }
}

TEST (FormItems, ComboItemsSplitLinearlyAndStopAtTheLimit)
{
    struct Row
    {
        const char* what;
        juce::var items;
        int limit;
        std::vector<juce::String> entries;
        int leftOut;
    };

    juce::Array<juce::var> array { 1, "two", juce::JSON::parse (R"({"x":[3]})") };
    // limit caps the entries kept and leftOut counts the rest. Five pieces with limit 2 keep a and
    // b and leave 3 out; three array elements with limit 1 keep 1 and leave 2 out.
    const std::vector<Row> rows {
        { "commas split, spaces and empty pieces kept", "a, b,,c", 10, { "a", " b", "", "c" }, 0 },
        { "non-ASCII text splits at its commas", juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9,\xe2\x82\xac")), 10,
          { juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9")), juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac")) }, 0 },
        { "a text past the limit", "a,b,c,d,e", 2, { "a", "b" }, 3 },
        { "array elements as text, objects as JSON", array, 10, { "1", "two", R"({"x": [3]})" }, 0 },
        { "an array past the limit", array, 1, { "1" }, 2 },
    };

    for (auto& row : rows)
    {
        // The text and the array rows go through the same call, so comboItems itself tells a
        // comma-separated text from an array.
        const auto result = FormItems::comboItems (row.items, row.limit);
        EXPECT_EQ (std::vector<juce::String> (result.entries.begin(), result.entries.end()), row.entries) << row.what;
        EXPECT_EQ (result.leftOut, row.leftOut) << row.what;
    }
}

TEST (FormItems, ToTextWritesObjectsAsJsonAndRefusesValuesItCannotWalk)
{
    EXPECT_EQ (FormItems::toText (juce::JSON::parse (R"({"a":1,"b":[true,"x"]})")), R"({"a": 1, "b": [true, "x"]})");
    EXPECT_EQ (FormItems::toText (2.5), "2.5");
    EXPECT_EQ (FormItems::toText ("plain"), "plain");

    // An array that holds itself cannot be written out as JSON, and toText is expected to give an
    // empty text for it.
    juce::var self (juce::Array<juce::var> {});
    self.getArray()->add (self);
    EXPECT_EQ (FormItems::toText (self), "");
    self.getArray()->clear();   // break the cycle so the array is freed
}
