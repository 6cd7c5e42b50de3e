#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "core/AppListener.h"
#include "ui/cookbook/SidePanelHeaderListener.h"
#include "ui/cookbook/SidePanelListListener.h"

/**
    The cookbook side panel's title bar: the filter field that takes the
    keyboard focus when the cookbook opens, and the offline switch. Message
    thread.
*/
class SidePanelHeader : public juce::Component,
                        public SidePanelHeaderListener
{
public:
    SidePanelHeader()
    {
        filter.setName ("filter");
        addAndMakeVisible (filter);
        setSize (420, 53);
    }

    void setOfflineMode (bool offline) override                             { offlineMode = offline; }
    void focusFilter() override                                             { filter.grabKeyboardFocus(); }
    void setFilterSuggestions (const juce::StringArray& s) override        { suggestions = s; }

    bool isOfflineMode() const noexcept                                     { return offlineMode; }

    void resized() override                                                 { filter.setBounds (getLocalBounds().reduced (8, 12)); }

    juce::Array<AppListener*> appListeners;
    juce::Array<SidePanelListListener*> listListeners;
    juce::TextEditor filter;

private:
    bool offlineMode = false;
    juce::StringArray suggestions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidePanelHeader)
};
