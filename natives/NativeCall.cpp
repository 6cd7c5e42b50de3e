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
