#pragma once

#include "core/AppListener.h"
#include <map>

/**
    A recording AppListener for tests: settings and section stores held in
    memory, log lines collected. Store values are kept as texts, as the
    application keeps them.
*/
struct FakeAppListener : public AppListener
{
    std::map<juce::String, juce::NamedValueSet> stores;
    juce::StringPairArray settings { false };
    juce::StringArray logLines;

    void getSetting (const juce::String& key, juce::String& result) override
    {
        result = settings.getValue (key, {});
    }

    void setSetting (const juce::String& key, const juce::String& value) override
    {
        settings.set (key, value);
    }

    void getStore (const juce::String& store, juce::NamedValueSet& result) override
    {
        if (auto it = stores.find (store); it != stores.end())
            result = it->second;
    }

    void getStoreValue (const juce::String& store, const juce::String& key, juce::String& result) override
    {
        if (auto it = stores.find (store); it != stores.end())
            result = it->second[juce::Identifier (key)].toString();
    }

    void setStoreValue (const juce::String& store, const juce::String& key, const juce::String& value) override
    {
        stores[store].set (juce::Identifier (key), value);
    }

    void writeToLog (const juce::String& text) override
    {
        logLines.add (text);
    }
};
