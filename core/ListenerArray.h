#pragma once

#include <juce_core/juce_core.h>

// Every array of listener pointers follows one convention: a pointer is held
// at most once, and a call walks the entries from the last to the first,
// re-reading the size after each call, so a listener may remove itself (or
// others) during the call without being called twice.
namespace ListenerArray
{
    template <typename Listener>
    void add (juce::Array<Listener*>& array, Listener* listener)
    {
        if (listener != nullptr)
            array.addIfNotAlreadyThere (listener);
    }

    template <typename Listener>
    void remove (juce::Array<Listener*>& array, Listener* listener)
    {
        array.removeAllInstancesOf (listener);
    }

    template <typename Listener, typename Callback>
    void call (const juce::Array<Listener*>& array, Callback&& callback)
    {
        for (int i = array.size() - 1; i >= 0;)
        {
            if (auto* l = array[i])
                callback (*l);

            i = juce::jmin (i, array.size()) - 1;
        }
    }
}
