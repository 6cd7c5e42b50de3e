#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "core/AppListener.h"
#include "ui/cookbook/NucleusFlavourTronListener.h"

/**
    The recipe preview pane behind the file list: it keeps the selected
    recipe's texts and its asset request, and whether the pointer is over the
    window and the file list is empty. Message thread.
*/
class NucleusFlavourTron : public juce::Component,
                           public NucleusFlavourTronListener
{
public:
    NucleusFlavourTron()
    {
        setInterceptsMouseClicks (false, false);
    }

    void updateLayout() override                    { repaint(); }
    void queueRequest (juce::String asset) override { requestedAsset = asset; }
    void setInfo (juce::String c, juce::String t, juce::String d, juce::String i) override
    {
        chef = c;
        title = t;
        description = d;
        instructions = i;
        repaint();
    }

    juce::Array<AppListener*> appListeners;
    juce::String chef, title, description, instructions, requestedAsset;
    bool hover = false;
    bool fileListEmpty = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NucleusFlavourTron)
};
