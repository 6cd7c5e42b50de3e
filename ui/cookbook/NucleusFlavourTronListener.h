#pragma once

#include <juce_core/juce_core.h>

/** The operations of the recipe preview pane. Message thread. */
class NucleusFlavourTronListener
{
public:
    virtual ~NucleusFlavourTronListener() = default;

    virtual void updateLayout() = 0;
    virtual void queueRequest (juce::String asset) = 0;
    virtual void setInfo (juce::String chef, juce::String title, juce::String description, juce::String instructions) = 0;
};
