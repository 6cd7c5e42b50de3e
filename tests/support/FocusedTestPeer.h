#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A desktop window with no window on the display behind it, which always holds
    the keyboard focus. JUCE moves the focus between components only while their
    window's peer says it is focused; on a display shared with other programs the
    real peer asks the X server, whose one input focus any of them may take. With
    this peer the focus is decided inside JUCE alone, and no pointer or focus event
    of the display reaches the window: a test feeds it events through the peer's
    handleKeyPress and handleMouseEvent, as the display would. Message thread.
*/
class FocusedTestPeer : public juce::ComponentPeer
{
public:
    FocusedTestPeer (juce::Component& c, int windowStyle) : juce::ComponentPeer (c, windowStyle), area (c.getBounds()) {}

    void* getNativeHandle() const override                                  { return nullptr; }
    void setVisible (bool) override                                         {}
    void setTitle (const juce::String&) override                            {}
    void setBounds (const juce::Rectangle<int>& r, bool) override           { area = r; }
    juce::Rectangle<int> getBounds() const override                         { return area; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override        { return p + area.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override        { return p - area.getPosition().toFloat(); }
    void setMinimised (bool) override                                       {}
    bool isMinimised() const override                                       { return false; }
    void setFullScreen (bool) override                                      {}
    bool isFullScreen() const override                                      { return false; }
    void setIcon (const juce::Image&) override                              {}
    bool contains (juce::Point<int> p, bool) const override                 { return area.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override               { return OptionalBorderSize (juce::BorderSize<int>()); }
    juce::BorderSize<int> getFrameSize() const override                     { return {}; }
    bool setAlwaysOnTop (bool) override                                     { return true; }
    void toFront (bool) override                                            {}
    void toBehind (juce::ComponentPeer*) override                           {}
    bool isFocused() const override                                         { return true; }
    void grabFocus() override                                               {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void repaint (const juce::Rectangle<int>&) override                     {}
    void performAnyPendingRepaintsNow() override                            {}
    void setAlpha (float) override                                          {}
    juce::StringArray getAvailableRenderingEngines() override               { return { "Software Renderer" }; }

private:
    juce::Rectangle<int> area;
};

/** A component class whose desktop window is a FocusedTestPeer. */
template <typename ComponentClass>
struct WithFocusedPeer : public ComponentClass
{
    using ComponentClass::ComponentClass;

    juce::ComponentPeer* createNewPeer (int windowStyle, void*) override
    {
        return new FocusedTestPeer (*this, windowStyle);
    }
};
