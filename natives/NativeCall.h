#pragma once

#include <atomic>
#include <functional>
#include <juce_core/juce_core.h>

#include "core/AppListener.h"
#include "core/CoreJSListener.h"
#include "core/ValueComparison.h"
#include "natives/NativeValues.h"

class JobContext;
struct LevelEngineState;

/**
    The per-job context that every native handler works on. The script job
    owns one and fills it before its script starts; handlers run on the thread
    that runs the calling script code (normally the job's "Pool" thread).
*/
struct Helpers
{
    std::atomic<bool> online { false };             // read by the download natives
    juce::Array<CoreJSListener*> scriptListeners;   // holds the owning job
    juce::Array<AppListener*> appListeners;         // holds the application
    JobContext* job = nullptr;                      // the owning job
    LevelEngineState* level = nullptr;              // the owning job's level state (level natives)
    juce::var lastToolExitStatus { false };         // "cmdExitCode": the last tool's exit status

    /** The native "downloadFile" (natives/DownloadNatives.cpp). */
    juce::var DownloadFile (const juce::var::NativeFunctionArgs& args);

    // An extra stop test for natives that run without a job (tests, tools);
    // empty means "never". The job's own flags are read through job.
    std::function<bool()> shouldExit;

    /** True once the natives should give up long work: the job is asked to
        exit (cancel, shutdown) or aborted, script code of a form ran past its
        time limit, or shouldExit says so. */
    bool exitRequested() const;
};

/** The comparisons of one native call (or guarded built-in): the engine's ==,
    all of them within one budget of pairs of elements, given up once the
    natives should stop (Helpers::exitRequested). */
ValueComparison callComparison (Helpers& helpers);

/** comparison.equal (a, b). A comparison that a stop cut short has no honest
    answer: the script then ends as cancelled (endScriptAsCancelled). */
bool equalOrCancelled (ValueComparison& comparison, const juce::var& a, const juce::var& b);

/** Ends the calling script with the error "cancelled". For a native whose work
    a cancel cut short and that has no result a script could not mistake for a
    real one (an empty list, a failed match): it gives no value at all, and the
    engine reports the error as it reports its own. */
[[noreturn]] void endScriptAsCancelled();

/**
    A native call's arguments exactly as the bridge received them: position 0
    and 1 are the two bridge tokens, 2 the native's name, 3 and up the script's
    arguments. User argument k (1-based) sits at position 2 + k.
*/
namespace NativeArgs
{
    /** Number of script arguments the call carries. */
    inline int count (const juce::var::NativeFunctionArgs& a)   { return juce::jmax (0, a.numArguments - 3); }

    /** User argument k (1-based); an absent one reads as void. */
    inline juce::var get (const juce::var::NativeFunctionArgs& a, int k)
    {
        const int pos = 2 + k;
        return (k >= 1 && pos < a.numArguments) ? a.arguments[pos] : juce::var();
    }

    inline juce::String text (const juce::var::NativeFunctionArgs& a, int k)  { return get (a, k).toString(); }

    // The one number rule of the natives: doubles cut toward zero and
    // saturated, NaN as 0, texts by their leading decimal number, absent as 0.
    inline int integer (const juce::var::NativeFunctionArgs& a, int k)            { return NativeValues::toInt (get (a, k)); }
    inline juce::int64 integer64 (const juce::var::NativeFunctionArgs& a, int k)  { return NativeValues::toInt64 (get (a, k)); }
    inline double number (const juce::var::NativeFunctionArgs& a, int k)          { return NativeValues::toDouble (get (a, k)); }
}

/** A handler of one native: reads its arguments, does its work, answers a value. */
using NativeHandler = juce::var (*) (Helpers& helpers, const juce::var::NativeFunctionArgs& args);
