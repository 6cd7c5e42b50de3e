#pragma once

#include <juce_core/juce_core.h>

/** What the settings rows report to the settings panel, which implements it. Message thread. */
class SettingsComponentListener
{
public:
    virtual ~SettingsComponentListener() = default;

    virtual void setSetting (juce::String key, juce::String value) = 0;
    virtual void getSetting (juce::String key, juce::String& result) = 0;
    virtual void removeSetting (juce::String key) = 0;
    virtual void setStoreValue (juce::String store, juce::String key, juce::String value) = 0;
    virtual void getStoreValue (juce::String store, juce::String key, juce::String& result) = 0;
    virtual void removeStoreValue (juce::String store, juce::String key) = 0;
    virtual void settingsButtonClicked (juce::String name) = 0;
    virtual void setPermissionState (bool asking) = 0;

    /** True, once the user has been told why, when the tool installers cannot run
        now (a recipe is running): the installer rows ask nothing then. */
    virtual bool refuseInstallers() = 0;
};
