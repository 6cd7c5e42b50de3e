#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/forms/SettingsPrompts.h"

/**
    The settings panel's questions as modal alert windows and JUCE's own file
    browser (never a desktop helper program), each run in a nested modal loop;
    message boxes do not wait. Message thread.
*/
class SettingsModalPrompts : public SettingsPrompts
{
public:
    juce::String promptForName (const juce::String& message, const juce::String& defaultText) override;
    bool confirm (const juce::String& title, const juce::String& message) override;
    bool askForSpice (juce::String& chefName, juce::String& spice) override;
    bool chooseFolder (const juce::String& title, const juce::File& start, juce::File& chosen) override;
    bool chooseFile (const juce::String& title, const juce::File& start, juce::File& chosen) override;
    void showMessage (Icon, const juce::String& title, const juce::String& message) override;
    void setBusy (bool busy) override;
};
