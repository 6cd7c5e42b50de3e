#pragma once

#include "natives/NativeCall.h"

/**
    The natives that hand something to the system, hash a file, or check the
    tool whitelist. Opening goes through SystemOpener, with argument lists
    only. Threads: the thread that runs the script; none waits for what it
    started (revealing a file waits briefly for the file manager's answer).
*/
namespace SystemNatives
{
    /** 1: a name in "allowed_apps" or a path; 2 on: parameters (an array gives one per element).
        An executable starts with the parameters as its arguments, when it is whitelisted by
        name or path or lies in the allowed "bin" folder; a folder or document opens with
        the desktop's handler. True when the system took it. */
    juce::var shellExecute (Helpers&, const juce::var::NativeFunctionArgs&);

    /** 1: an address, opened with the desktop's handler. */
    juce::var launchInDefaultBrowser (Helpers&, const juce::var::NativeFunctionArgs&);

    /** 1: a path as given: a file is shown selected, a folder opened, a missing item ignored; true. */
    juce::var revealPath (Helpers&, const juce::var::NativeFunctionArgs&);

    /** 1: a path: SHA-256 of the regular file's bytes as 64 lower-case hex digits; 64 zeros
        when it is no regular file or cannot be read. */
    juce::var getFileSHA256 (Helpers&, const juce::var::NativeFunctionArgs&);

    /** 1: tool names separated by commas: the first with no path in "allowed_apps"; false when
        none is missing. */
    juce::var checkDependencies (Helpers&, const juce::var::NativeFunctionArgs&);
}
