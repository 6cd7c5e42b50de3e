/*
 * Places one form item at a time. Each missing bounds field gets a default from the running Extent
 * or the Pass, and the finished rectangle is written back into the item's bounds object. Visible
 * items then widen the Extent. The Pass remembers the last x and y placed, and both it and the
 * Extent are caller-owned state carried from item to item, so items must be placed in description
 * order.
 */
#include "ui/forms/FormLayout.h"
#include "ui/forms/FormItems.h"

namespace FormLayout
{
namespace
{
    // Two values of at most 1e9 sum to at most 2e9, which is still below the int maximum
    // 2147483647.
    constexpr int coordinateLimit = 1000000000;

    int readCoordinate (const juce::var& value)
    {
        return juce::jlimit (-coordinateLimit, coordinateLimit, FormItems::toInt (value));
    }

    int toIntRange (juce::int64 v)
    {
        return (int) juce::jlimit ((juce::int64) -2147483647 - 1, (juce::int64) 2147483647, v);
    }
}

juce::Point<int> Extent::contentSize() const noexcept
{
    // When nothing visible was placed, the 100 pixels stand in for both margins, so an untouched
    // extent gives 100 by 100.
    if (isNone())
        return { toIntRange (100 + (juce::int64) maxRight), toIntRange (100 + (juce::int64) maxBottom) };

    // Example: minX 10 and maxRight 510 give a width of 520.
    return { toIntRange ((juce::int64) minX + maxRight), toIntRange ((juce::int64) minY + maxBottom) };
}

Placement place (const juce::var& item, bool fresh, Pass& pass, Extent& extent)
{
    static const juce::Identifier boundsKey ("bounds"), x ("x"), y ("y"), w ("w"), h ("h"), visible ("visible");

    Placement result;
    juce::var bounds = item.getProperty (boundsKey, {});
    auto* object = bounds.getDynamicObject();
    result.hadBounds = object != nullptr;

    if (object == nullptr)
    {
        // When the form is not fresh and the item has no bounds, placed stays false and neither
        // the pass nor the extent changes.
        if (! fresh)
            return result;

        bounds = new juce::DynamicObject();
        object = bounds.getDynamicObject();
    }

    auto missing = [object] (const juce::Identifier& key) { return ! FormItems::has (juce::var (object), key); };

    juce::int64 bx, by, bw, bh;

    if (missing (x))
        bx = extent.minX == none ? 0 : extent.minX;
    else
        bx = readCoordinate (object->getProperty (x));
    if (bx == -1)
        bx = pass.prevX;
    // This is recorded even for hidden items, so a following -1 copies their column too.
    pass.prevX = (int) bx;

    // Example: if the lowest bottom so far is 40, the item gets y 50.
    if (missing (y))
        by = (juce::int64) extent.maxBottom + 10;
    else
        by = readCoordinate (object->getProperty (y));
    if (by == -1)
        by = pass.prevY;
    by = juce::jlimit ((juce::int64) -coordinateLimit, (juce::int64) coordinateLimit, by);
    pass.prevY = (int) by;

    // minX is none before any visible item, so the first defaulted width is 500. Later, with minX
    // 0 and maxRight 500, an item at x 0 also gets 500.
    if (missing (w))
        bw = extent.minX > 9999 ? 500 : (juce::int64) extent.maxRight - juce::jmax (bx, (juce::int64) extent.minX);
    else
        bw = readCoordinate (object->getProperty (w));
    bw = juce::jlimit ((juce::int64) -coordinateLimit, (juce::int64) coordinateLimit, bw);

    bh = missing (h) ? 30 : readCoordinate (object->getProperty (h));

    object->setProperty (x, (int) bx);
    object->setProperty (y, (int) by);
    object->setProperty (w, (int) bw);
    object->setProperty (h, (int) bh);

    const auto shown = item.getProperty (visible, {});
    // An item without a visible property counts as visible.
    if (! FormItems::has (item, visible) || (bool) shown)
    {
        extent.minX = (int) juce::jmin ((juce::int64) extent.minX, bx);
        extent.minY = (int) juce::jmin ((juce::int64) extent.minY, by);
        extent.maxRight = (int) juce::jmax ((juce::int64) extent.maxRight, bx + bw);
        extent.maxBottom = (int) juce::jmax ((juce::int64) extent.maxBottom, by + bh);
    }

    result.placed = true;
    result.bounds = { (int) bx, (int) by, (int) bw, (int) bh };
    return result;
}
}
