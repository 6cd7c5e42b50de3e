#pragma once

#include <juce_core/juce_core.h>

/**
    The message boxes and questions of recipe selection and import. The
    application shows them as alert windows; tests answer them from a script.
    Called on the message thread.
*/
class RecipePrompts
{
public:
    enum class Icon { warning, info };

    virtual ~RecipePrompts() = default;

    /** A box that only informs; it does not wait for the user. */
    virtual void showMessageBox (Icon icon, const juce::String& title, const juce::String& text) = 0;

    /** A modal question; true when the user confirmed. An empty confirmButton
        means the default buttons. */
    virtual bool askQuestion (Icon icon, const juce::String& title, const juce::String& text,
                              const juce::String& confirmButton) = 0;
};
