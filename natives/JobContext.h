#pragma once

#include <juce_core/juce_core.h>

struct Helpers;
struct ToolRunContext;

/**
    What the natives need of the script job that calls them: its stop state,
    the permission checks the dispatcher makes before a gated native runs, the
    job's native hook and what the "cmd" native runs a tool with. The script
    job implements it; the natives reach their job only through it.

    Every operation runs on the thread that runs the calling script code
    (normally the job's "Pool" thread).
*/
class JobContext
{
public:
    virtual ~JobContext() = default;

    /** True once the job is asked to end (cancel, shutdown). */
    virtual bool isExitRequested() const = 0;

    /** True once the script was aborted or stopped; stays true for the rest of the run. */
    virtual bool isAborted() const noexcept = 0;

    /** True while script code runs on the message thread (a form's event or timer
        call) past its time limit: natives whose work grows with their input give up. */
    virtual bool isCallPastDeadline() const noexcept           { return false; }

    /** The natives' context of this job (the one the bridge's calls work on). */
    virtual Helpers& nativeHelpers() = 0;

    /** Asks what the native (by its table name) needs answered before it runs, with the
        helpers of the call; false, with the native's refusal in refusal, when it may not run. */
    virtual bool allowsNative (Helpers& helpers, const juce::String& nativeName,
                               const juce::var::NativeFunctionArgs& args, juce::var& refusal) = 0;

    /** The debug and the system permission checks of this run; true when granted. */
    virtual bool checkDebugPermission (const juce::String& cmdname, const juce::String& question) = 0;
    virtual bool checkSystemPermission (const juce::String& cmdname, const juce::String& question) = 0;

    /** The job's native hook: true when it answered the call (its value in result). */
    virtual bool runNativeHook (const juce::var::NativeFunctionArgs& args, juce::var& result) = 0;

    /** What "cmd" runs a tool with: the job's listeners, output ring, known tool
        fingerprints and stop request. */
    virtual ToolRunContext toolRunContext() = 0;
};
