#include <gtest/gtest.h>

// The X declarations JUCE keeps behind this switch are needed for its display
// (after gtest: X's macros clash with its names).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/XEventWake.h"
#include "tests/support/TestTime.h"

// A click that arrived while the message thread made a round trip of its own
// sits in Xlib's queue with the socket empty: JUCE does not look until the next
// event. The wake gets it handled.
namespace
{
    struct Target : juce::Component
    {
        int presses = 0;
        void mouseDown (const juce::MouseEvent&) override    { ++presses; }
        void paint (juce::Graphics&) override                {}
    };

    // A press and release on the window, answered by the server and read into
    // Xlib's queue by a round trip, as any other round trip would.
    void queueUnseenClick (juce::Component& c)
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        auto* x = juce::X11Symbols::getInstance();
        const auto window = (::Window) (juce::pointer_sized_uint) c.getWindowHandle();

        juce::XWindowSystemUtilities::ScopedXLock lock;
        for (const int type : { ButtonPress, ButtonRelease })
        {
            XEvent e {};
            e.xbutton.type = type;
            e.xbutton.display = display;
            e.xbutton.window = window;
            e.xbutton.root = x->xRootWindow (display, x->xDefaultScreen (display));
            e.xbutton.x = e.xbutton.y = 20;
            e.xbutton.button = Button1;
            e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            e.xbutton.same_screen = True;
            x->xSendEvent (display, window, False, NoEventMask, &e);
        }
        x->xSync (display, False);
    }

    int queuedInXlib()
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
    }

    // Whether the server shows the window.
    bool isViewable (juce::Component& c)
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XWindowAttributes attributes {};
        return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, (::Window) (juce::pointer_sized_uint) c.getWindowHandle(),
                                                                      &attributes) != 0
            && attributes.map_state == IsViewable;
    }

    void runMessages (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }
}

TEST (XEventWake, AClickLeftInXlibsQueueIsHandled)
{
    Target target;
    target.setOpaque (true);
    target.setBounds (100, 100, 200, 200);
    target.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    target.setVisible (true);
    ASSERT_TRUE (target.isShowing());

    // The server maps the window some time after JUCE asks; a click on a window not yet shown is lost.
    EXPECT_TRUE (TestTime::waitFor ([&] { runMessages (25); return isViewable (target); }, 20000, 0));

    // The click waits where JUCE does not look (another client's window may
    // still wake it on a shared server, so the wait itself is not asserted).
    queueUnseenClick (target);
    EXPECT_GE (queuedInXlib(), 2);

    XEventWake wake (30);
    EXPECT_TRUE (TestTime::waitFor ([&] { runMessages (25); return target.presses > 0; }, 20000, 0));
    EXPECT_EQ (target.presses, 1);

    // An empty queue is left alone.
    EXPECT_FALSE (XEventWake::wakeIfEventsWait());
}
