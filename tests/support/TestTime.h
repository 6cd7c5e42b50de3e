#pragma once

#include <juce_core/juce_core.h>

/**
    The one factor by which the tests stretch how long they wait for an event:
    CUVANTREL_TEST_TIME_SCALE (a number, 1 when unset or not above 1). A slow
    build (the thread sanitizer) or a crowded machine sets it higher; a wait
    still ends as soon as its event comes. Any thread.
*/
namespace TestTime
{
    inline double scale()
    {
        static const double factor = [] {
            const auto v = juce::SystemStats::getEnvironmentVariable ("CUVANTREL_TEST_TIME_SCALE", {}).getDoubleValue();
            return v > 1.0 ? v : 1.0;
        }();
        return factor;
    }

    /** A time-out in milliseconds, stretched by the factor. */
    inline int ms (int timeoutMs)
    {
        return timeoutMs < 0 ? timeoutMs : (int) juce::jmin (2147483647.0, timeoutMs * scale());
    }

    /** Waits until the condition holds, polling; false when the stretched time-out ran out. */
    template <typename Condition>
    bool waitFor (Condition&& condition, int timeoutMs, int pollMs = 10)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + ms (timeoutMs);
        for (;;)
        {
            if (condition())
                return true;
            if (juce::Time::getMillisecondCounterHiRes() >= end)
                return false;
            juce::Thread::sleep (pollMs);
        }
    }
}
