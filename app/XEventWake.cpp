// The X declarations JUCE keeps behind this switch are needed for its display.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/XEventWake.h"

namespace juce
{
    // JUCE's hidden window for its own messages; events sent to it are dropped.
    extern ::Window juce_messageWindowHandle;
}

XEventWake::XEventWake (int intervalMs)
{
    startTimer (intervalMs);
}

XEventWake::~XEventWake()
{
    stopTimer();
}

bool XEventWake::wakeIfEventsWait()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // QueuedAlready counts what Xlib holds without reading the socket.
    if (x->xEventsQueued (display, QueuedAlready) == 0)
        return false;

    XEvent poke {};
    poke.xclient.type = ClientMessage;
    poke.xclient.display = display;
    poke.xclient.window = juce::juce_messageWindowHandle;
    poke.xclient.format = 32;
    x->xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &poke);
    x->xFlush (display);
    return true;
}

void XEventWake::timerCallback()
{
    wakeIfEventsWait();
}
