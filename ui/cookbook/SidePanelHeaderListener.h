#pragma once

#include <juce_core/juce_core.h>

/** The operations of the cookbook's title bar. Message thread. */
class SidePanelHeaderListener
{
public:
    virtual ~SidePanelHeaderListener() = default;

    virtual void setOfflineMode (bool offline) = 0;
    virtual void focusFilter() = 0;
    virtual void setFilterSuggestions (const juce::StringArray& suggestions) = 0;
};
