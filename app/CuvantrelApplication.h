#pragma once
#include "app/JuceModules.h"
#include "app/AppListener.h"

class CuvantrelApplication : public juce::JUCEApplication, public AppListener
{
public:
    const juce::String getApplicationName() override    { return "cuvantrel.app"; }
    const juce::String getApplicationVersion() override { return "1.0.319"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
};
