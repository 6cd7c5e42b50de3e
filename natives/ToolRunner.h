#pragma once

#include <functional>
#include <juce_core/juce_core.h>

#include "core/AppListener.h"
#include "core/CoreJSListener.h"
#include "core/platform/ToolProcess.h"
#include "natives/NativeCall.h"

/** Timing of the tool runner's poll loop (milliseconds). */
struct ToolRunTiming
{
    int roundMs = 1000;             // each round lasts at least this long
    int finalCallDelayMs = 500;     // the last call comes this long after the end
    int outputBoundMs = 500;        // output still read after the end (a grandchild may hold the pipe)
    int stopGraceMs = 3000;         // SIGTERM to SIGKILL at cancel or shutdown
};

/**
    What the tool runner works on of the running job: the application's
    listeners (stores, log, form, data folder), the job's own listener (the
    recipe's cmd_callback), its output ring, its table of known tool
    fingerprints and its stop request.
*/
struct ToolRunContext
{
    juce::Array<AppListener*> appListeners;
    juce::Array<CoreJSListener*> scriptListeners;
    ToolOutputRing ring;
    juce::HashMap<juce::String, juce::String>& toolFingerprints;
    std::function<bool()> shouldExit;
    ToolRunTiming timing {};

    // Written by the runner: the ended tool's exit status (the signal number when a
    // signal ended it), as its "exitcode" log line gives it; void when no tool ran.
    juce::var exitStatus;
};

/**
    The native "cmd": runs a whitelisted external tool for a script and
    answers its whole output as text, or false when the tool was not started.

    Argument 3 of the call is the tool's call name, looked up exactly in
    "allowed_apps" ("chmod" in any case is /bin/chmod); an absolute path that
    is not a whitelisted name runs only when it is a whitelisted path or lies
    inside the allowed "bin" folder. Arguments from 4 on are the tool's
    arguments, an array giving one per element. A tool whose fingerprint
    differs from the one known for its path asks the user first.

    While the tool runs, cmd_callback(name, text) gets its new output once a
    round (a second); its answer's "terminate" > 0 sends SIGTERM and its "input"
    goes to the tool's standard input. When the job is asked to stop, the
    tool is stopped (SIGTERM, then SIGKILL after a bound).

    Thread: the job's "Pool" thread; the form blocks it while it is shown.
*/
void runExternalTool (juce::var& result, ToolRunContext& job, const juce::var::NativeFunctionArgs& args);

/** Rewrites cmd_hashes.table in the data folder from the job's fingerprints. */
void writeToolSignatureTable (ToolRunContext& job);

namespace ToolRunner
{
    /** Whether an executable named by its path (not by a whitelisted name) may run: when
        "allowed_apps" holds that path, or it lies inside the allowed "bin" folder. */
    bool isAllowedToolPath (const juce::Array<AppListener*>& appListeners, const juce::File& file,
                            const juce::NamedValueSet& apps);

    /** The handler of "cmd" in the script API table: false without a job. */
    juce::var cmdNative (Helpers& helpers, const juce::var::NativeFunctionArgs& args);

    /** The handler of "cmdExitCode": the exit status of the last tool "cmd" ran in
        this job (0 for success), or false when no tool was started by the last call. */
    juce::var cmdExitCodeNative (Helpers& helpers, const juce::var::NativeFunctionArgs& args);

    /** The text that calls cmd_callback with the call name and a chunk of output, both
        escaped (backslashes doubled, then quotes escaped) so they stay string literals. */
    juce::String callbackText (const juce::String& callName, const juce::String& chunk);

    /** The form that asks whether a changed tool may run, built as objects. */
    juce::var changedToolForm (const juce::String& callName);

    /** The native's text for the tool's output: its text when it is valid UTF-8 up to the
        first zero byte, else those bytes written with C++ escape sequences. */
    juce::String outputText (const juce::MemoryBlock& output);
}
