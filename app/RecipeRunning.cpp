#include "app/CuvantrelApplication.h"

// Running a recipe's functions as script jobs, and cleaning the jobs up.

void CuvantrelApplication::runRecipeFunction (const juce::String&)
{
}

void CuvantrelApplication::cleanUpJobs (bool)
{
}
