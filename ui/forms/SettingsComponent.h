#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "core/AppListener.h"
#include "core/ListenerArray.h"
#include "ui/forms/SettingsComponentListener.h"
#include "ui/forms/SettingsModalPrompts.h"
#include "ui/forms/SettingsRefreshGate.h"
#include "ui/forms/SettingsRows.h"
#include "ui/forms/SettingsTables.h"

/**
    The settings panel that covers the main window in its settings mode: one
    property panel "Preferences" in a concertina, with seven sections that show
    and edit the section stores, list the tool installers and offer a few
    application commands, and a "close" button that brings back the main view.

    It reads and writes nothing itself: everything goes through the
    AppListeners (from the last to the first). It is rebuilt from the stores by
    its own 1000 ms timer when rebuilds were requested, never while a handler
    of the panel or one of its rows runs (SettingsRefreshGate).

    refreshPanel (true) may be called from any thread; the rest runs on the
    message thread.
*/
class SettingsComponent : public juce::Component,
                          protected juce::Timer,
                          public SettingsComponentListener,
                          private juce::TextPropertyComponent::Listener,
                          private juce::Button::Listener
{
public:
    SettingsComponent();
    ~SettingsComponent() override;

    /** With true only counts a rebuild request (any thread); with false rebuilds
        when requests are pending and no handler runs (the timer's tick). */
    void refreshPanel (bool requestOnly);
    int getPendingRefreshes() const noexcept        { return gate.getPending(); }

    /** The permission row's text: "asking for permission" or "not asking for permission". */
    void setPermissionState (bool asking) override;
    bool isAskingForPermission() const;

    /** Where the questions go; null restores the modal windows. */
    void setPrompts (SettingsPrompts* replacement)  { prompts = replacement != nullptr ? replacement : &modalPrompts; }

    // SettingsComponentListener
    void setSetting (juce::String key, juce::String value) override;
    void getSetting (juce::String key, juce::String& result) override;
    void removeSetting (juce::String key) override;
    void setStoreValue (juce::String store, juce::String key, juce::String value) override;
    void getStoreValue (juce::String store, juce::String key, juce::String& result) override;
    void removeStoreValue (juce::String store, juce::String key) override;
    void settingsButtonClicked (juce::String name) override;
    bool refuseInstallers() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The current property panel (null before the first rebuild). */
    juce::PropertyPanel* getPropertyPanel() const noexcept  { return propertyPanel; }

    /** The five palette colours it paints with (a missing entry is transparent black). */
    juce::Array<juce::Colour> palette;

    juce::Array<AppListener*> appListeners;
    juce::TextButton closeButton { "closeButton" };
    juce::ConcertinaPanel concertina;

protected:
    void timerCallback() override                   { refreshPanel (false); }

private:
    void buttonClicked (juce::Button*) override;
    void textPropertyComponentChanged (juce::TextPropertyComponent*) override;

    void rebuild();
    juce::PropertyComponent* makeRow (const SettingsTables::Row&);

    template <typename Call>
    void toApp (Call&& call)                        { ListenerArray::call (appListeners, call); }

    SettingsRefreshGate gate;
    SettingsModalPrompts modalPrompts;
    SettingsPrompts* prompts = &modalPrompts;

    juce::Array<juce::Component*> panels;
    juce::PropertyPanel* propertyPanel = nullptr;
    SettingsButtonPropertyComponent* permissionRow = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};
