/*
 * Declares the operations the cookbook's recipe list offers for filtering, rebuilding, opening and
 * selecting recipes and for gathering installer recipes, as pure virtual methods that
 * SidePanelList implements.
 */
#pragma once

#include <juce_core/juce_core.h>

/** The operations of the cookbook's recipe list. Message thread. */
class SidePanelListListener
{
public:
    virtual ~SidePanelListListener() = default;

    virtual void setFilterText (juce::String text) = 0;
    virtual void rebuildList() = 0;
    virtual void openRecipeAtRow (int row) = 0;
    virtual void selectRecipeByFile (juce::String path) = 0;
    virtual void getInstallerRecipes (juce::StringArray& paths, juce::StringArray& tools, juce::StringArray& titles) = 0;
    virtual void selectRecipeByUuid (juce::String uuid) = 0;
    virtual void reselectCurrentRecipe() = 0;
};
