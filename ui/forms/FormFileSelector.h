#pragma once

#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The form's file selector: a juce::FilenameComponent whose browse button opens
    JUCE's own file browser (never a desktop helper program, which cannot pick
    folders and files alike and changes the process's working folder). The
    browser runs without a modal loop; a choice sets the file with a change
    notification, as a typed path does. Message thread.
*/
class FormFileSelector : public juce::FilenameComponent
{
public:
    FormFileSelector (const juce::String& name, const juce::File& file, bool editable, bool isDirectory,
                      bool isForSaving, const juce::String& wildcard, const juce::String& suffix,
                      const juce::String& textWhenNothingSelected);
    ~FormFileSelector() override;

    void lookAndFeelChanged() override;

    /** The flags the browse button hands to the browser. */
    int browserFlags() const noexcept;

private:
    void connectBrowseButton();
    void browse();

    bool directory, saving;
    juce::String patterns;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormFileSelector)
};
