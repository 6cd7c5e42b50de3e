#include "natives/NativeCall.h"
#include "natives/JobContext.h"

bool Helpers::exitRequested() const
{
    if (job != nullptr && (job->isExitRequested() || job->isAborted() || job->isCallPastDeadline()))
        return true;

    return shouldExit != nullptr && shouldExit();
}

void endScriptAsCancelled()
{
    // A thrown text ends the script with it as the error, as the engine's own errors do.
    throw juce::String ("cancelled");
}

ValueComparison callComparison (Helpers& helpers)
{
    return ValueComparison ([&helpers] { return helpers.exitRequested(); });
}

bool equalOrCancelled (ValueComparison& comparison, const juce::var& a, const juce::var& b)
{
    const bool equal = comparison.equal (a, b);

    if (comparison.wasStopped())
        endScriptAsCancelled();

    return equal;
}
