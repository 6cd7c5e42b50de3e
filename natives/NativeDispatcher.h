#pragma once

#include "natives/NativeCall.h"

class JobContext;

/**
    The one road from a script to native code. The bridge of a job calls
    nativeCallEntry with the whole argument list (two bridge tokens, the native's
    name, the script's arguments); the dispatcher finds the native by name,
    ignoring case, answers a call with too few arguments with the native's fixed
    value, asks the permission question of a gated native, and runs the handler
    synchronously on the calling thread (the job's "Pool" thread, or the message
    thread for script code that a form event runs). It keeps no state.
*/

/** The bridge's entry: void without a job, else the value of dispatchNativeCall. */
void nativeCallEntry (juce::var& result, JobContext* job, const juce::var::NativeFunctionArgs& args);

/** Dispatches one call of a job's script; an unknown name or a call without a name answers void. */
juce::var dispatchNativeCall (JobContext& job, const juce::var::NativeFunctionArgs& args);

/** Runs the natives from "echo" to "cmdExitCode"; false (result untouched) when none takes the name. */
bool dispatchHelperCall (Helpers& helpers, const juce::var::NativeFunctionArgs& args, juce::var& result);

/** The natives that live in the dispatcher itself. */
namespace DispatcherNatives
{
    juce::var echo (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var setProgress (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var quit (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var abort (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var sleepMs (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getCurrentEpoch (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var epochToISO8601 (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var isCanceled (Helpers&, const juce::var::NativeFunctionArgs&);
}
