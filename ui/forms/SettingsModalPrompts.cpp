/*
 * Implements the settings prompts with JUCE alert windows run in nested modal loops, each with an
 * OK button that returns 1 and a Cancel button that returns 0, so a nonzero result from
 * runModalLoop means OK. The file and folder choosers go through JuceFileChooserBackend, and a
 * default File counts as cancelled. Message boxes are shown asynchronously and return at once, and
 * setBusy switches the wait cursor.
 */
#include "ui/forms/SettingsModalPrompts.h"

#include "ui/forms/FileChooserBackend.h"

namespace
{
    void addOkayAndCancel (juce::AlertWindow& w)
    {
        // Return triggers OK (1) and escape triggers Cancel (0); every caller here tests
        // runModalLoop's result against 0.
        w.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        w.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }

    bool choose (const juce::String& title, const juce::File& start, int flags, juce::File& chosen)
    {
        // Only the first file of the backend's answer is taken; when it equals a default File,
        // nothing was chosen and the result is false.
        chosen = JuceFileChooserBackend().choose (title, start, {}, flags)[0];
        return chosen != juce::File();
    }
}

juce::String SettingsModalPrompts::promptForName (const juce::String& message, const juce::String& defaultText)
{
    juce::AlertWindow w ("cuvantrel.app", message, juce::MessageBoxIconType::QuestionIcon);
    w.addTextEditor ("VarName", defaultText, "Name:");
    addOkayAndCancel (w);
    // The editor is read by the name it was added under; Cancel gives an empty string, which is
    // the same answer as OK with nothing typed.
    return w.runModalLoop() != 0 ? w.getTextEditorContents ("VarName") : juce::String();
}

bool SettingsModalPrompts::confirm (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow w (title, message, juce::MessageBoxIconType::QuestionIcon);
    addOkayAndCancel (w);
    return w.runModalLoop() != 0;
}

bool SettingsModalPrompts::askForSpice (juce::String& chefName, juce::String& spice)
{
    juce::AlertWindow w ("cuvantrel.app", "Enter spice details", juce::MessageBoxIconType::QuestionIcon);
    w.addTextEditor ("name", {}, "Chef Name:");
    w.addTextEditor ("spice", {}, "Spice base64:");
    w.addTextBlock ("This program is very powerful and using wrong instructions may damage your machine !");
    w.addTextBlock ("Only add spices of chefs you trust !");
    addOkayAndCancel (w);

    // On Cancel both out-parameters keep whatever the caller passed in.
    if (w.runModalLoop() == 0)
        return false;

    chefName = w.getTextEditorContents ("name");
    spice = w.getTextEditorContents ("spice");
    return true;
}

bool SettingsModalPrompts::chooseFolder (const juce::String& title, const juce::File& start, juce::File& chosen)
{
    return choose (title, start, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories, chosen);
}

bool SettingsModalPrompts::chooseFile (const juce::String& title, const juce::File& start, juce::File& chosen)
{
    return choose (title, start, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, chosen);
}

void SettingsModalPrompts::showMessage (Icon icon, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon
                                                                  : juce::MessageBoxIconType::InfoIcon,
                                            title, message, "OK");
}

void SettingsModalPrompts::setBusy (bool busy)
{
    if (busy)
        juce::MouseCursor::showWaitCursor();
    else
        juce::MouseCursor::hideWaitCursor();
}
