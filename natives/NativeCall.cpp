#include "natives/NativeCall.h"
#include "natives/JobContext.h"

bool Helpers::exitRequested() const
{
    if (job != nullptr && (job->isExitRequested() || job->isAborted()))
        return true;

    return shouldExit != nullptr && shouldExit();
}
