#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A window peer of the test's own: nothing reaches the display, and whether
    the window has the keyboard focus is what the test says. JUCE decides
    focus through the peer (isFocused, grabFocus, handleFocusGain), so a test
    sees what JUCE would do without owning the shared display's focus.

    PeerWindow is a top-level component that gets such a peer when it is put
    on the desktop. Message thread.
*/
class TestPeer : public juce::ComponentPeer
{
public:
    TestPeer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags) {}

    /** The display hands the window the keyboard focus, as it does once the window is on screen. */
    void gainFocus()                { focused = true; handleFocusGain(); }

    bool focused = false;
    bool focusable = false;         // whether a grab succeeds at once (a window already on screen)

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
    OptionalBorderSize getFrameSizeIfPresent() const override               { return {}; }
    juce::BorderSize<int> getFrameSize() const override                     { return {}; }
    bool setAlwaysOnTop (bool) override                                     { return true; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override                                         { return focused; }
    void grabFocus() override                                               { focused = focused || focusable; }
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override               { return {}; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

class PeerWindow : public juce::Component
{
public:
    PeerWindow()                    { setWantsKeyboardFocus (true); }   // as the main window
    ~PeerWindow() override          { removeFromDesktop(); }

    TestPeer* peer() const          { return dynamic_cast<TestPeer*> (getPeer()); }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new TestPeer (*this, styleFlags); }
};
