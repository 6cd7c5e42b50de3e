#pragma once

#include "natives/NativeCall.h"

/**
    The natives that read and change the main window's file list, its per-file
    properties, the item cache and the main message. Each calls one AppListener
    operation on every entry of the job's appListeners (last first) and runs on
    the thread of the calling script code: the "Pool" thread, or the message
    thread for script code that a form event runs. Paths are passed on as the
    script gave them. A call with too few arguments answers false and reaches
    no listener.
*/
namespace FileListNatives
{
    juce::var getFiles (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var setFiles (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getItems (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var setItems (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var setMainMessage (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getFileProperty (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var setFileProperty (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var removeFileProperty (Helpers&, const juce::var::NativeFunctionArgs&);
}
