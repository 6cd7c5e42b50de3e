#pragma once

#include <juce_events/juce_events.h>

/**
    Keeps X events from waiting unseen in Xlib's queue.

    JUCE reads the X connection only when its socket becomes readable. A round
    trip made anywhere else on the message thread (Component::isShowing reads a
    window property, the mouse position and the keyboard focus are queried)
    moves every event that has already arrived into Xlib's own queue, and the
    socket is then empty: a click or a key press stays unanswered until some
    later event arrives, which for a user who does not move the mouse may be
    never.

    Each tick looks at that queue without touching the socket and, when it holds
    events, sends JUCE's message window an event of no meaning: the socket
    becomes readable and JUCE drains the whole queue. Message thread only.
*/
class XEventWake : private juce::Timer
{
public:
    explicit XEventWake (int intervalMs = 30);
    ~XEventWake() override;

    /** Pokes the connection when Xlib holds unread events; true when it did. */
    static bool wakeIfEventsWait();

private:
    void timerCallback() override;
};
