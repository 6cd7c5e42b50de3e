/*
 * Compares two vars: when both are arrays the walk goes to juce::arraysEqualWithinBudget with the
 * member pairsLeft and, if a stop test was given, askStop; otherwise var::equals decides. Once
 * stopped, later array comparisons return false.
 */
#include "core/ValueComparison.h"

ValueComparison::ValueComparison (std::function<bool()> stopTest)
    : shouldStop (std::move (stopTest))
{
}

bool ValueComparison::equal (const juce::var& a, const juce::var& b)
{
    auto* x = a.getArray();
    auto* y = b.getArray();

    if (x == nullptr || y == nullptr)
        return a.equals (b);

    if (stopped)
        return false;

    // The sides as juce::var::equals hands them to the walk.
    return juce::arraysEqualWithinBudget (*y, *x, pairsLeft, shouldStop != nullptr ? askStop : nullptr, this);
}

bool ValueComparison::askStop (void* self) noexcept
{
    auto& comparison = *static_cast<ValueComparison*> (self);

    try
    {
        comparison.stopped = comparison.stopped || comparison.shouldStop();
    }
    catch (...)
    {
        // A throwing stop test counts as a stop, so nothing escapes the noexcept callback.
        comparison.stopped = true;
    }

    return comparison.stopped;
}
