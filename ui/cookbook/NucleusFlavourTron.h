#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "core/AppListener.h"
#include "ui/cookbook/NucleusFlavourTronListener.h"

/**
    The recipe preview pane behind the file list: it keeps the selected
    recipe's texts and its asset request, and while the file list is empty it
    shows a translucent panel with the recipe's instructions, its description
    or a hint to pick a recipe. Message thread.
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

    void paint (juce::Graphics& g) override
    {
        if (! fileListEmpty)
            return;

        const int w = getWidth(), h = getHeight();
        g.setColour (palette[4].withAlpha ((juce::uint8) 0xb2));
        g.fillRect (130, 130, juce::jmax (w - 260, 0), juce::jmax (h - 260, 0));

        g.setColour (palette[0]);
        g.setFont (22.0f);
        const auto text = instructions.isNotEmpty() ? instructions
                        : description.isNotEmpty()  ? description
                                                    : juce::String ("Select a recipe from the top-left cookbook menu");
        g.drawFittedText (text, 145, 145, juce::jmax (w - 290, 0), juce::jmax (h - 290, 0),
                          juce::Justification::centred, 3, 1.0f);
    }

    /** The five palette colours it draws with (a missing entry is transparent black). */
    juce::Array<juce::Colour> palette;

    juce::Array<AppListener*> appListeners;
    juce::String chef, title, description, instructions, requestedAsset;
    bool hover = false;
    bool fileListEmpty = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NucleusFlavourTron)
};
