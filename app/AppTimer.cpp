#include "app/CuvantrelApplication.h"
#include "core/ListenerArray.h"
#include "app/RecipePackage.h"

// The application timer, every 50 ms on the message thread: one-off start-up
// work on the first call, then the clean-up of finished jobs.
void CuvantrelApplication::timerCallback()
{
    if (consumeQuitSignal())
    {
        systemRequestedQuit();
        return;
    }

    if (showCookbookPending)
    {
        showCookbookPending = false;

        juce::String text;
        getCommandLine (text);
        if (! text.contains (".recipe"))
            ListenerArray::call (uiListeners, [] (InterfaceUserListener& l) { l.showCookbook(); });
    }

    if (installPackagePending)
    {
        installPackagePending = false;
        RecipePackage::install (*this, recipeParserListeners, recipePackage);
    }

    cleanUpJobs (false);
}
