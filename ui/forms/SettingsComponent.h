#pragma once

#include <atomic>
#include <juce_gui_basics/juce_gui_basics.h>
#include "core/AppListener.h"
#include "core/ListenerArray.h"

/**
    The settings panel that covers the main window in its settings mode, with
    a "close" button that brings back the main view. refreshPanel only counts a
    request and may be called from any thread; the rest runs on the message
    thread.
*/
class SettingsComponent : public juce::Component,
                          private juce::Button::Listener
{
public:
    SettingsComponent()
    {
        closeButton.setButtonText (juce::translate ("close"));
        closeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff8b0000));
        closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff8b0000).brighter (0.4f));
        closeButton.addListener (this);
        addAndMakeVisible (closeButton);
    }

    /** Asks for a rebuild from the stores; only counts the request. Any thread. */
    void refreshPanel (bool)                        { ++pendingRefreshes; }
    int getPendingRefreshes() const noexcept        { return pendingRefreshes.load(); }

    /** Whether the system-control button reads "asking for permission". */
    void setPermissionState (bool asking)           { askingForPermission = asking; }
    bool isAskingForPermission() const noexcept     { return askingForPermission; }

    void paint (juce::Graphics& g) override         { g.fillAll (palette[3]); }

    void resized() override
    {
        const int top = 30;   // the bottom edge of the (empty) sections
        closeButton.setBounds ((getWidth() - 100) / 2, top + (juce::jmax (0, getHeight() - top) - 30) / 2, 100, 30);
    }

    /** The five palette colours it paints with (a missing entry is transparent black). */
    juce::Array<juce::Colour> palette;

    juce::Array<AppListener*> appListeners;
    juce::TextButton closeButton { "closeButton" };

private:
    void buttonClicked (juce::Button*) override
    {
        ListenerArray::call (appListeners, [] (AppListener& l) { l.setMode (0, true); });
    }

    std::atomic<int> pendingRefreshes { 0 };
    bool askingForPermission = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};
