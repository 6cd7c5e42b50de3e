#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "core/AppListener.h"
#include "ui/cookbook/SidePanelHeaderListener.h"
#include "ui/cookbook/SidePanelListListener.h"

/**
    The cookbook side panel's content: the list of recipes. It answers for the
    installer recipes it lists (none here). Message thread.
*/
class SidePanelList : public juce::Component,
                      public SidePanelListListener
{
public:
    SidePanelList() = default;

    void setFilterText (juce::String text) override                         { filterText = text; }
    void rebuildList() override                                             { repaint(); }
    void openRecipeAtRow (int) override {}
    void selectRecipeByFile (juce::String path) override                    { selectedRecipe = path; }
    void getInstallerRecipes (juce::StringArray& paths, juce::StringArray& tools, juce::StringArray& titles) override
    {
        paths = installerPaths;
        tools = installerTools;
        titles = installerTitles;
    }
    void selectRecipeByUuid (juce::String) override {}
    void reselectCurrentRecipe() override {}

    juce::Array<AppListener*> appListeners;
    juce::Array<SidePanelHeaderListener*> headerListeners;
    juce::String filterText, selectedRecipe;
    juce::StringArray installerPaths, installerTools, installerTitles;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidePanelList)
};
