#pragma once

#include <functional>
#include <juce_core/juce_core.h>

namespace juce
{
    /** The walk behind the script engine's == between two arrays, defined in
        juce_core as patched by cmake/juce_core.patch: the elements of first
        and second compared in order, each pair visited taken from pairsLeft
        (unequal once it is spent), shouldStop (when given) asked every 4096
        pairs with stopContext (unequal once it answers true). Must not throw. */
    bool arraysEqualWithinBudget (const Array<var>& first, const Array<var>& second, size_t& pairsLeft,
                                  bool (*shouldStop) (void*), void* stopContext) noexcept;
}

/**
    Compares script values as the engine's == does (juce::var::equals), for
    code that compares many times in one call or must give up when its caller
    stops: the array searches of the script API.

    Two arrays compare element by element within one budget of pairs of
    elements, the budget one == has on its own; every comparison made through
    the same object takes from it, so a search over arrays that share their
    elements costs at most what one such == costs. Past the budget, arrays
    compare unequal, as they do for ==. The stop test (Cancel, quitting, a form
    call's time limit) is asked every few thousand pairs; once it answered
    true, every comparison answers unequal and wasStopped says the answers
    meant nothing.

    One object per call, on the thread that makes the call.
*/
class ValueComparison
{
public:
    /** Pairs of elements one == between two arrays may visit. */
    static constexpr size_t maxPairs = 10000000;

    explicit ValueComparison (std::function<bool()> stopTest = {});

    /** a.equals (b), with a comparison of two arrays held to the budget and the stop test. */
    bool equal (const juce::var& a, const juce::var& b);

    /** True once the stop test ended a comparison. */
    bool wasStopped() const noexcept    { return stopped; }

private:
    static bool askStop (void* self) noexcept;

    std::function<bool()> shouldStop;
    size_t pairsLeft = maxPairs;
    bool stopped = false;
};
