#pragma once

#include <juce_core/juce_core.h>

/**
    The object a finished form hands to the script that waited for it. Built from
    a snapshot of the controls' values, so it needs no window. Any thread.
*/
struct FormResult
{
    struct Button
    {
        juce::String name;
        juce::var returns;           // the button's own "returns" value (void when none)
        bool hasMenu = false;
    };

    juce::var returnValue;          // the value that ended the form (void: aborted or quitting)
    juce::Array<Button> buttons;
    juce::Array<std::pair<juce::String, juce::var>> toggles, comboBoxes, sliders, textEditors, fileSelectors;

    /** "returns" first, then every button, toggle box, combo box, slider, text editor and
        file selector under its name, in list order; a repeated name keeps its first place
        and takes the later value. A button with a menu reports its own return value;
        any other reports 1 when the closing value equals its return value
        (returnValue == returns, in that order: juce::var equality is not symmetric). */
    juce::var build() const;
};
