#pragma once

#include "core/AppListener.h"

/**
    The built-in signing keys: recipes signed with one of them are the maker's
    own, and the built-in recipe package accepts only these.

    The keys are the setting "builtInSpices" (key texts joined by ","), read
    through AppListener::getSetting; an empty or missing setting means the
    default below. They are never kept in the `spices` store, and no script
    native writes settings, so scripts cannot change them.

    Thread: any; reads the settings through the listeners given.
*/
struct BuiltInKeys
{
    static constexpr const char* settingKey = "builtInSpices";

    /** The default key texts, joined by ",". */
    static const char* const defaultSpices;

    /** The key text list from the setting, or the default when it is empty. */
    static juce::StringArray get (const juce::Array<AppListener*>& listeners);
};
