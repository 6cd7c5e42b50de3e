#pragma once

#include "core/ListenerArray.h"
#include "ui/forms/DialogComponentListener.h"
#include "ui/main/InterfaceUserListener.h"

/**
    The application's ways to the user interface: the main content component
    (uiListeners) and the form dialog (dialogListeners). Both are filled on the
    message thread by the application's start-up and emptied by its shutdown,
    never while a job runs, so the walks take no lock. Every call walks the
    entries from the last to the first.
*/
struct AppViews
{
    juce::Array<InterfaceUserListener*> uiListeners;
    juce::Array<DialogComponentListener*> dialogListeners;

    template <typename Callback>
    void toUi (Callback&& callback) const           { ListenerArray::call (uiListeners, std::forward<Callback> (callback)); }

    template <typename Callback>
    void toDialogs (Callback&& callback) const      { ListenerArray::call (dialogListeners, std::forward<Callback> (callback)); }
};
