#include "app/CuvantrelApplication.h"

// The application timer, every 50 ms on the message thread.
void CuvantrelApplication::timerCallback()
{
    if (consumeQuitSignal())
    {
        systemRequestedQuit();
        return;
    }

    cleanUpJobs (false);
}
