/*
 * Forwards script calls that read, write or delete a named value in one settings section to the
 * helpers' app listeners through ListenerArray::call, taking argument 1 as the key and argument 2
 * as the value. The public natives differ only in the section text they pass to the three shared
 * helpers get, set and remove.
 */
#include "natives/StoreNatives.h"
#include "core/ListenerArray.h"

namespace
{
    // Starts from an empty text that the listeners may fill, so a name no listener knows reaches
    // the script as the empty text.
    juce::var get (Helpers& helpers, const char* section, const juce::var::NativeFunctionArgs& args)
    {
        const auto name = NativeArgs::text (args, 1);
        juce::String value;
        ListenerArray::call (helpers.appListeners, [&] (AppListener& l) { l.getStoreValue (section, name, value); });
        return value;
    }

    // Answers true whatever the listeners do, because setStoreValue reports nothing back.
    juce::var set (Helpers& helpers, const char* section, const juce::var::NativeFunctionArgs& args)
    {
        const auto name = NativeArgs::text (args, 1);
        const auto value = NativeArgs::text (args, 2);
        ListenerArray::call (helpers.appListeners, [&] (AppListener& l) { l.setStoreValue (section, name, value); });
        return true;
    }

    // Answers true like set, whether or not the name existed.
    juce::var remove (Helpers& helpers, const char* section, const juce::var::NativeFunctionArgs& args)
    {
        const auto name = NativeArgs::text (args, 1);
        ListenerArray::call (helpers.appListeners, [&] (AppListener& l) { l.removeStoreValue (section, name); });
        return true;
    }
}

namespace StoreNatives
{
juce::var getGlobalVar (Helpers& h, const juce::var::NativeFunctionArgs& a)        { return get (h, "global_var", a); }
juce::var setGlobalVar (Helpers& h, const juce::var::NativeFunctionArgs& a)        { return set (h, "global_var", a); }
juce::var removeGlobalVar (Helpers& h, const juce::var::NativeFunctionArgs& a)     { return remove (h, "global_var", a); }

juce::var getAllowedApps (Helpers& h, const juce::var::NativeFunctionArgs& a)
{
    auto path = get (h, "allowed_apps", a);
    // The empty text left by an unknown name becomes void, so a script can test for an unset tool
    // instead of comparing against an empty path.
    return path.isString() && path.toString().isEmpty() ? juce::var() : path;
}

juce::var setAllowedApps (Helpers& h, const juce::var::NativeFunctionArgs& a)      { return set (h, "allowed_apps", a); }
juce::var removeAllowedApps (Helpers& h, const juce::var::NativeFunctionArgs& a)   { return remove (h, "allowed_apps", a); }

juce::var getAllowedFolders (Helpers& h, const juce::var::NativeFunctionArgs& a)   { return get (h, "allowed_folders", a); }
juce::var setAllowedFolders (Helpers& h, const juce::var::NativeFunctionArgs& a)   { return set (h, "allowed_folders", a); }
juce::var removeAllowedFolders (Helpers& h, const juce::var::NativeFunctionArgs& a) { return remove (h, "allowed_folders", a); }
}
