#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <juce_core/juce_core.h>

/**
    Cancels a web stream when its deadline passes or its caller asks to stop.
    A blocking connect or read of a slow answer cannot look at the clock or the
    stop test itself, so a small thread of its own watches them (the stop test
    about every 50 ms) and cancels the stream, which ends the connect or read
    under way and every later one.

    Made before the stream connects and destroyed, on the thread that reads
    the stream, before the stream goes; the destructor ends and joins the
    watching thread. The stop test is called on that thread.
*/
class StreamWatch
{
public:
    /** A deadline that never passes: only the stop test ends the stream. */
    static constexpr int noDeadline = -1;

    StreamWatch (juce::WebInputStream& stream, int deadlineMs, std::function<bool()> stopTest);
    ~StreamWatch();

    /** True once the deadline passed (the stream was cancelled for it). */
    bool expired() const;

    /** True once the stop test answered true (the stream was cancelled for it). */
    bool stopped() const;

private:
    void watch();

    juce::WebInputStream& stream;
    const std::function<bool()> shouldStop;
    const bool hasDeadline;
    const std::chrono::steady_clock::time_point deadline;
    mutable std::mutex lock;
    std::condition_variable wake;
    bool done = false, timedOut = false, stopRequested = false;
    std::thread watcher;   // last: starts once everything above is set

    JUCE_DECLARE_NON_COPYABLE (StreamWatch)
};
