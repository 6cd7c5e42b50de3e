#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A window peer of the test's own: nothing reaches the display, and whether
    the window has the keyboard focus is what the test says. JUCE moves the
    focus between components only while their window's peer says it is
    focused (isFocused, grabFocus, handleFocusGain); on a display shared with
    other programs the real peer asks the X server, whose one input focus any
    of them may take. With this peer the focus is decided inside JUCE alone,
    and no pointer or focus event of the display reaches the window: a test
    feeds it events through the peer's handleKeyPress and handleMouseEvent,
    as the display would.

    WithTestPeer<C> is a component class C whose desktop window gets such a
    peer; it starts focused (a window that always holds the focus) unless
    made with startsFocused false. PeerWindow is a plain top-level component,
    keen on the focus as the main window is, whose peer starts unfocused.
    Message thread.
*/
class TestPeer : public juce::ComponentPeer
{
public:
    TestPeer (juce::Component& c, int flags, bool startsFocused = false)
        : juce::ComponentPeer (c, flags), focused (startsFocused), focusable (startsFocused), bounds (c.getBounds()) {}

    /** The display hands the window the keyboard focus, as it does once the window is on screen. */
    void gainFocus()                { focused = true; handleFocusGain(); }

    bool focused;
    bool focusable;                 // whether a grab succeeds at once (a window already on screen)

    void* getNativeHandle() const override                                  { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& b, bool) override           { bounds = b; }
    juce::Rectangle<int> getBounds() const override                         { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override        { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override        { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override                                       { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override                                      { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override                 { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override               { return OptionalBorderSize (juce::BorderSize<int>()); }
    juce::BorderSize<int> getFrameSize() const override                     { return {}; }
    bool setAlwaysOnTop (bool) override                                     { return true; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override                                         { return focused; }
    void grabFocus() override                                               { focused = focused || focusable; }
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override               { return { "Software Renderer" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

/** A component class whose desktop window is a TestPeer, focused from the start. */
template <typename ComponentClass>
struct WithTestPeer : public ComponentClass
{
    using ComponentClass::ComponentClass;

    TestPeer* peer() const          { return dynamic_cast<TestPeer*> (this->getPeer()); }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        return new TestPeer (*this, styleFlags, startsFocused);
    }

    bool startsFocused = true;
};

class PeerWindow : public WithTestPeer<juce::Component>
{
public:
    PeerWindow()                    { startsFocused = false; setWantsKeyboardFocus (true); }   // as the main window
    ~PeerWindow() override          { removeFromDesktop(); }
};
