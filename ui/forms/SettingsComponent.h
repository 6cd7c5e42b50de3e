#pragma once

#include <atomic>
#include <juce_gui_basics/juce_gui_basics.h>
#include "core/AppListener.h"

/**
    The settings panel that covers the main window in its settings mode.
    refreshPanel only counts a request and may be called from any thread; the
    rest runs on the message thread.
*/
class SettingsComponent : public juce::Component
{
public:
    SettingsComponent() = default;

    /** Asks for a rebuild from the stores; only counts the request. Any thread. */
    void refreshPanel (bool)                        { ++pendingRefreshes; }
    int getPendingRefreshes() const noexcept        { return pendingRefreshes.load(); }

    /** Whether the system-control button reads "asking for permission". */
    void setPermissionState (bool asking)           { askingForPermission = asking; }
    bool isAskingForPermission() const noexcept     { return askingForPermission; }

    juce::Array<AppListener*> appListeners;

private:
    std::atomic<int> pendingRefreshes { 0 };
    bool askingForPermission = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};
