#pragma once

#include "natives/NativeCall.h"

/**
    The natives that read and change three settings sections through the
    application's AppListener: "global_var" (user variables), "allowed_apps"
    (tool name to executable path) and "allowed_folders" (folder name to
    path). Values pass as texts; set and remove always answer true (the
    store reports nothing). A call with too few arguments answers false and
    touches nothing. Threads: the thread that runs the script.
*/
namespace StoreNatives
{
    juce::var getGlobalVar (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var setGlobalVar (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var removeGlobalVar (Helpers&, const juce::var::NativeFunctionArgs&);

    /** The tool's path; void when the name is missing or its path is empty. */
    juce::var getAllowedApps (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var setAllowedApps (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var removeAllowedApps (Helpers&, const juce::var::NativeFunctionArgs&);

    juce::var getAllowedFolders (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var setAllowedFolders (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var removeAllowedFolders (Helpers&, const juce::var::NativeFunctionArgs&);
}
