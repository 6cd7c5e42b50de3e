/*
 * Checks FormLayout::place on JSON form descriptions. Items are placed in order, and the Pass and
 * Extent carry state from one item to the next. One test checks the bounds and content size for a
 * set of description rows. The other checks that a build writes the completed bounds back into the
 * description, and that an update leaves items without bounds unplaced while the extent can only
 * grow.
 */
#include <gtest/gtest.h>
#include "ui/forms/FormLayout.h"

namespace
{
    juce::var parse (const juce::String& json)     { return juce::JSON::parse (json); }

    /** Places every item of a description in order, as a build or an update does. */
    juce::Array<juce::Rectangle<int>> placeAll (const juce::var& form, bool build, FormLayout::Extent& extent)
    {
        juce::Array<juce::Rectangle<int>> placed;
        FormLayout::Pass pass;
        for (auto& p : form.getDynamicObject()->getProperties())
        {
            const auto placement = FormLayout::place (p.value, build, pass, extent);
            placed.add (placement.placed ? placement.bounds : juce::Rectangle<int> (-7, -7, -7, -7));
        }
        return placed;
    }
}

TEST (FormLayout, PlacesItemsAndMeasuresTheContentAsATable)
{
    struct Row
    {
        const char* what;
        const char* form;
        std::vector<juce::Rectangle<int>> expected;
        juce::Point<int> content;
    };

    // In these rows the content size equals the rightmost edge plus the leftmost x, and the lowest
    // bottom plus the topmost y. Row 3, for example, gives 220 + 20 = 240 wide and 90 + 20 = 110
    // high. In row 4, b reaches the rightmost edge 100 from x 300, so its width is 100 - 300 =
    // -200.
    const std::vector<Row> rows {
        { "one item without bounds: 500 wide at y 10",
          R"({"okay":{}})", { { 0, 10, 500, 30 } }, { 500, 50 } },
        { "three items stack 10 apart",
          R"({"a":{},"b":{},"c":{}})", { { 0, 10, 500, 30 }, { 0, 50, 500, 30 }, { 0, 90, 500, 30 } }, { 500, 130 } },
        { "the next item aligns with the leftmost and reaches the rightmost edge",
          R"({"a":{"bounds":{"x":20,"y":20,"w":200}},"b":{}})", { { 20, 20, 200, 30 }, { 20, 60, 200, 30 } }, { 240, 110 } },
        { "y -1 keeps the row of the item before; x right of it",
          R"({"a":{"bounds":{"y":40,"w":100}},"b":{"bounds":{"y":-1,"x":300}}})",
          { { 0, 40, 100, 30 }, { 300, 40, -200, 30 } }, { 100, 110 } },
        { "x -1 keeps the column",
          R"({"a":{"bounds":{"x":50,"y":10,"w":100,"h":20}},"b":{"bounds":{"x":-1,"w":60}}})",
          { { 50, 10, 100, 20 }, { 50, 40, 60, 30 } }, { 200, 80 } },
        { "a hidden item is placed but does not grow the content",
          R"({"a":{"visible":false,"bounds":{"x":0,"y":0,"w":900,"h":900}},"b":{}})",
          { { 0, 0, 900, 900 }, { 0, 10, 500, 30 } }, { 500, 50 } },
        { "nothing visible: 100 + right by 100 + bottom",
          R"({"a":{"visible":false}})", { { 0, 10, 500, 30 } }, { 100, 100 } },
        { "huge coordinates stay inside int",
          R"({"a":{"bounds":{"x":3e12,"y":-3e12,"w":3e12,"h":5}}})",
          { { 1000000000, -1000000000, 1000000000, 5 } }, { 2147483647, -1000000000 } },
    };

    for (auto& row : rows)
    {
        FormLayout::Extent extent;
        const auto placed = placeAll (parse (row.form), true, extent);
        ASSERT_EQ ((size_t) placed.size(), row.expected.size()) << row.what;
        for (size_t i = 0; i < row.expected.size(); ++i)
            EXPECT_EQ (placed[(int) i], row.expected[i]) << row.what << " item " << i;
        // Row 8 shows the clamp: x and w are held to 1000000000, so the width sum would pass the
        // int range and stays at 2147483647.
        EXPECT_EQ (extent.contentSize(), row.content) << row.what;
    }
}

TEST (FormLayout, WritesTheCompletedBoundsBackAndLeavesUnboundedItemsAloneInAnUpdate)
{
    const auto form = parse (R"({"a":{"bounds":{"y":20}},"b":{}})");
    FormLayout::Extent extent;
    // Only the bounds object that a builds itself is completed with x, w and h. Item b had no
    // bounds and stays {} in the description.
    placeAll (form, true, extent);

    EXPECT_EQ (juce::JSON::toString (form, true), R"({"a": {"bounds": {"y": 20, "x": 0, "w": 500, "h": 30}}, "b": {}})");
    EXPECT_EQ (extent.contentSize(), juce::Point<int> (500, 110));

    // An update: the item without bounds keeps its geometry; the extent only grows.
    const auto update = parse (R"({"a":{},"c":{"bounds":{"x":0,"y":0,"w":10,"h":10}}})");
    // With build false, "a" has no bounds and is not placed. "c" lowers minY to 0 but adds nothing
    // below 90, so the height becomes 90 + 0 = 90.
    const auto placed = placeAll (update, false, extent);
    EXPECT_EQ (placed[0], juce::Rectangle<int> (-7, -7, -7, -7));
    EXPECT_EQ (placed[1], juce::Rectangle<int> (0, 0, 10, 10));
    EXPECT_EQ (extent.maxBottom, 90);
    EXPECT_EQ (extent.minY, 0);
    EXPECT_EQ (extent.contentSize(), juce::Point<int> (500, 90));
}
