#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "core/AppListener.h"

/**
    The main window's form dialog area: a viewport over the view that holds the
    form's controls. The main window places the dialog from the size of that
    view (componentsView). Message thread.
*/
class DialogComponent : public juce::Component
{
public:
    DialogComponent()
    {
        viewport.setViewedComponent (&componentsView, false);
        addAndMakeVisible (viewport);
    }

    ~DialogComponent() override
    {
        viewport.setViewedComponent (nullptr, false);
    }

    /** The size of the form's content view (what the viewport scrolls). */
    juce::Rectangle<int> getContentBounds() const   { return componentsView.getLocalBounds(); }

    void resized() override                          { viewport.setBounds (getLocalBounds()); }

    juce::Array<AppListener*> appListeners;
    juce::Component componentsView;

private:
    juce::Viewport viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogComponent)
};
