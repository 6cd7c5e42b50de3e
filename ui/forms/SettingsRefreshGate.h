#pragma once

#include <atomic>

/**
    When the settings panel rebuilds: requests are counted from any thread and
    merged into one rebuild on the panel's next timer tick, and no rebuild
    happens while a handler of the panel or of one of its rows is running
    (a handler may sit in a modal prompt or chooser while the timer fires, and
    a rebuild would delete the row it belongs to). The skipped requests stay
    counted, so the first tick after the handler ends does the rebuild.

    request may be called on any thread; the rest on the message thread.
*/
class SettingsRefreshGate
{
public:
    /** Counts one rebuild request. Any thread. */
    void request() noexcept                         { pending.fetch_add (1); }

    /** True when a rebuild is due now; the requests are then taken (set to 0). */
    bool takeRebuild() noexcept
    {
        if (activeHandlers > 0)
            return false;

        return pending.exchange (0) > 0;
    }

    int getPending() const noexcept                 { return pending.load(); }
    int getActiveHandlers() const noexcept          { return activeHandlers; }

    /** Marks a handler as running for its lifetime. A null gate marks nothing. */
    class HandlerScope
    {
    public:
        explicit HandlerScope (SettingsRefreshGate* g) noexcept : gate (g)  { if (gate != nullptr) ++gate->activeHandlers; }
        ~HandlerScope()                                                     { if (gate != nullptr) --gate->activeHandlers; }

        HandlerScope (const HandlerScope&) = delete;
        HandlerScope& operator= (const HandlerScope&) = delete;

    private:
        SettingsRefreshGate* gate;
    };

private:
    std::atomic<int> pending { 0 };
    int activeHandlers = 0;
};
