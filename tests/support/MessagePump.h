#pragma once

#include <atomic>
#include <memory>
#include <juce_events/juce_events.h>
#include "tests/support/TestTime.h"

/**
    Runs the message loop for a test that waits on the message thread: until
    the event it needs has come (posted messages, timers, repaints, answers
    from a worker), with a bound stretched by TestTime. Message thread.
*/
namespace MessagePump
{
    /** Runs the message loop until the condition holds; false when the stretched time-out ran out. */
    template <typename Condition>
    bool until (Condition&& condition, int timeoutMs = 20000)
    {
        return TestTime::waitFor ([&]
        {
            if (condition())
                return true;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            return (bool) condition();
        }, timeoutMs, 0);
    }

    /** Runs the message loop until every message posted before the call has been delivered. */
    inline bool drain (int timeoutMs = 20000)
    {
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        return until ([&] { return delivered->load(); }, timeoutMs);
    }

    /** Runs the message loop for a fixed time. Only for a check that something did not happen:
        what the test waits for positively goes through until(). */
    inline void idle (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }
}
