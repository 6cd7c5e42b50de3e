#include "app/CuvantrelApplication.h"

// Recipe selection and import.

void CuvantrelApplication::setRecipe (const juce::String& recipePath, bool)
{
    currentRecipePath = recipePath;
}

void CuvantrelApplication::getRecipePath (juce::String& result)
{
    result = currentRecipePath;
}

void CuvantrelApplication::importRecipeFile (const juce::String&, bool& handled)
{
    handled = false;
}
