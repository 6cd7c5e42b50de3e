/*
 * Passes script arguments to AppListener operations on the main window's file list, item cache,
 * per-file properties and main message, through callApp over the helpers' appListeners. Getters
 * return an answer that a listener writes by reference: false for lists, empty text for a
 * property. Setters return true whether or not a listener took the call.
 */
#include "natives/FileListNatives.h"
#include "core/ListenerArray.h"

namespace FileListNatives
{
namespace
{
    template <typename Callback>
    void callApp (Helpers& helpers, Callback&& callback)
    {
        ListenerArray::call (helpers.appListeners, std::forward<Callback> (callback));
    }
}

juce::var getFiles (Helpers& helpers, const juce::var::NativeFunctionArgs&)
{
    // false reaches the script when no listener fills in the list.
    juce::var result (false);
    callApp (helpers, [&] (AppListener& l) { l.getFiles (result); });
    return result;
}

juce::var setFiles (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto files = NativeArgs::get (args, 1);
    callApp (helpers, [&] (AppListener& l) { l.setFiles (files); });
    // true only tells that the call was made, not that a listener applied it.
    return true;
}

juce::var getItems (Helpers& helpers, const juce::var::NativeFunctionArgs&)
{
    juce::var result (false);
    callApp (helpers, [&] (AppListener& l) { l.getItems (result); });
    return result;
}

juce::var setItems (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto items = NativeArgs::get (args, 1);
    callApp (helpers, [&] (AppListener& l) { l.setItems (items); });
    return true;
}

juce::var setMainMessage (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto text = NativeArgs::text (args, 1);
    callApp (helpers, [&] (AppListener& l) { l.setMainMessage (text); });
    return true;
}

juce::var getFileProperty (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto path = NativeArgs::text (args, 1);
    // A property is addressed by the path together with the integer in argument 2, and both are
    // passed on unchanged.
    const int index = NativeArgs::integer (args, 2);
    const auto key = NativeArgs::text (args, 3);

    // Stays empty when no listener answers, so a missing property and no listener read the same.
    juce::String value;
    callApp (helpers, [&] (AppListener& l) { l.getFileProperty (path, index, key, value); });
    return value;
}

juce::var setFileProperty (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto path = NativeArgs::text (args, 1);
    const int index = NativeArgs::integer (args, 2);
    const auto key = NativeArgs::text (args, 3);
    const auto value = NativeArgs::text (args, 4);   // numbers and bools are stored as their text

    callApp (helpers, [&] (AppListener& l) { l.setFileProperty (path, index, key, value); });
    return true;
}

juce::var removeFileProperty (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto path = NativeArgs::text (args, 1);
    const int index = NativeArgs::integer (args, 2);
    const auto key = NativeArgs::text (args, 3);

    callApp (helpers, [&] (AppListener& l) { l.removeFileProperty (path, index, key); });
    return true;
}
}
