#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The form dialog's layout rule. Items without bounds stack downwards 10
    pixels apart, 30 high, aligned with the leftmost item placed so far and
    reaching to the rightmost edge placed so far (the first one 500 wide);
    "y": -1 keeps the row of the item before, "x": -1 its column. The content
    extent is the union of the visible items placed since the last clear and
    only grows until the next clear. Pure; any thread.
*/
namespace FormLayout
{
    constexpr int none = 2147483647;

    struct Extent
    {
        int minX = none, minY = none, maxRight = 0, maxBottom = 0;

        void clear() noexcept                   { *this = Extent(); }
        bool isNone() const noexcept            { return minX == none || minY == none; }

        /** The content area: the left and top margins mirrored on the right and at the
            bottom; 100 + right by 100 + bottom when nothing visible was placed. */
        juce::Point<int> contentSize() const noexcept;
    };

    /** prevX and prevY of one pass over a description. */
    struct Pass
    {
        int prevX = 0, prevY = 0;
    };

    struct Placement
    {
        bool placed = false;          // the item has geometry to apply
        bool hadBounds = false;       // the item carried its own bounds object
        juce::Rectangle<int> bounds;
    };

    /** Completes the item's bounds (written back into its "bounds" object) and grows the
        extent when the item is visible. Laying out a new (or cleared) form, an item
        without a bounds object gets an empty one (not stored in the item); otherwise
        such an item is left alone.
        Coordinates are held to +-1e9 so every sum stays inside int. */
    Placement place (const juce::var& item, bool fresh, Pass& pass, Extent& extent);
}
