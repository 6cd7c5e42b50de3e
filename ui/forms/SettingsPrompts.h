#pragma once

#include <juce_core/juce_core.h>

/**
    The questions the settings panel and its rows put to the user: name
    prompts, confirmations, the spice dialog, file and folder choosers and
    message boxes. The panel uses the modal implementation (SettingsModalPrompts);
    tests answer from a script. Message thread.
*/
class SettingsPrompts
{
public:
    virtual ~SettingsPrompts() = default;

    enum class Icon { info, warning };

    /** A modal prompt for one name; the typed text after "OK", else empty. */
    virtual juce::String promptForName (const juce::String& message, const juce::String& defaultText) = 0;

    /** A modal OK/Cancel question; true for "OK". */
    virtual bool confirm (const juce::String& title, const juce::String& message) = 0;

    /** The modal spice dialog; true for "OK", with the two texts as typed. */
    virtual bool askForSpice (juce::String& chefName, juce::String& spice) = 0;

    /** A modal chooser for one folder (or one existing file); false when cancelled. */
    virtual bool chooseFolder (const juce::String& title, const juce::File& start, juce::File& chosen) = 0;
    virtual bool chooseFile (const juce::String& title, const juce::File& start, juce::File& chosen) = 0;

    /** A message box that does not wait. */
    virtual void showMessage (Icon, const juce::String& title, const juce::String& message) = 0;

    /** Brackets work that blocks the message thread (the search for executables). */
    virtual void setBusy (bool) {}
};
