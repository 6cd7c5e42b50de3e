#pragma once

#include "natives/NativeCall.h"

/**
    The natives that show a form dialog or a file chooser and wait for the
    user, and the one that builds a simple form without showing anything.

    dialog and the four choosers call one AppListener operation on every entry
    of the job's appListeners (last first) and block the calling thread until
    the message thread has an answer; the values they hand over by reference
    start as the native's own answer (false for a result value, empty for a
    chosen path), so with no listener that is what the script gets. They run
    on the thread of the calling script code: the "Pool" thread, or the message
    thread for script code that a form event runs (the dialog then updates the
    open form in place and the choosers show their panel directly).

    getFormDialog reaches no listener: it works with or without a window.
*/
namespace DialogNatives
{
    juce::var dialog (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var openFileDialog (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var saveFileDialog (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var openFolderDialog (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var openFilesFoldersDialog (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getFormDialog (Helpers&, const juce::var::NativeFunctionArgs&);

    /** The form getFormDialog builds: a left-justified header text, an okay button
        and, when cancelText is not empty, a cancel button on the same row. */
    juce::var simpleForm (const juce::String& header, const juce::String& okayText,
                          const juce::String& cancelText, int width);
}
