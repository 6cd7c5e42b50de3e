#pragma once

#include "engine/RecipePrompts.h"

/** Records the boxes and questions of recipe selection and import, and
    answers the questions from a script ("yes" confirms; no answer declines). */
struct ScriptedPrompts : public RecipePrompts
{
    juce::StringArray shown;
    juce::StringArray answers;

    void showMessageBox (Icon, const juce::String& title, const juce::String& text) override
    {
        shown.add ("box [" + title + "] " + text);
    }

    bool askQuestion (Icon, const juce::String& title, const juce::String& text, const juce::String&) override
    {
        shown.add ("ask [" + title + "] " + text);
        auto yes = answers[0] == "yes";
        answers.remove (0);
        return yes;
    }
};
