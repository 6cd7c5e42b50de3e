// The X declarations JUCE keeps behind this switch are needed for its display.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/ReadyMark.h"

// Does nothing and returns when no X window system was started or the component has no peer. The
// lock is held for the whole property change.
void markWindowReady (juce::Component& window)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    auto* peer = window.getPeer();
    if (display == nullptr || peer == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // The peer's native handle is the X window id, passed through a pointer-sized integer into the
    // X Window type.
    const auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const auto atom = x->xInternAtom (display, "_CUVANTREL_READY", False);
    const long one = 1;
    // Format 32 is given a long: Xlib takes 32-bit property data as an array of long.
    x->xChangeProperty (display, handle, atom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*> (&one), 1);
    // Sends the request at once, so watchers see the change without waiting for later X traffic.
    x->xFlush (display);
}
