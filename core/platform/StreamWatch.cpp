/*
 * Runs one watcher thread per stream. The thread wakes about every 50 ms, or at the deadline if
 * that comes sooner, to check the clock and the stop test, and on either it cancels the stream and
 * exits. All flags are shared under one mutex. The destructor sets done and notifies, so the
 * thread leaves its wait and can be joined.
 */
#include "core/platform/StreamWatch.h"

StreamWatch::StreamWatch (juce::WebInputStream& s, int deadlineMs, std::function<bool()> stopTest)
    : stream (s), shouldStop (std::move (stopTest)),
      hasDeadline (deadlineMs != noDeadline),
      deadline (std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, deadlineMs))),
      watcher ([this] { watch(); })
{
}

StreamWatch::~StreamWatch()
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        done = true;
    }
    wake.notify_all();
    watcher.join();
}

bool StreamWatch::expired() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return timedOut;
}

bool StreamWatch::stopped() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return stopRequested;
}

void StreamWatch::watch()
{
    std::unique_lock<std::mutex> sl (lock);

    while (! done)
    {
        const auto now = std::chrono::steady_clock::now();
        timedOut = hasDeadline && now >= deadline;
        stopRequested = shouldStop != nullptr && shouldStop();

        if (timedOut || stopRequested)
        {
            // The thread returns right after cancelling, so each watch cancels its stream at most
            // once and the flags stay as they were set.
            stream.cancel();
            return;
        }

        const auto nextLook = now + std::chrono::milliseconds (50);
        wake.wait_until (sl, hasDeadline ? juce::jmin (deadline, nextLook) : nextLook);
    }
}
