#include "natives/NativeCall.h"
#include "engine/CoreJS.h"

bool Helpers::exitRequested() const
{
    if (job != nullptr && (job->shouldExit() || job->isAborted()))
        return true;

    return shouldExit != nullptr && shouldExit();
}
