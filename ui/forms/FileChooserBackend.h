#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Answers one file chooser: shows a panel with a title, a start file or
    folder, wildcard patterns ("*.wav;*.aif") and juce::FileBrowserComponent
    flags, and returns the chosen items in the panel's order, or nothing when
    the user cancels. Message thread; it returns when the panel is closed.

    Tests answer the choosers with a backend of their own.
*/
class FileChooserBackend
{
public:
    virtual ~FileChooserBackend() = default;

    virtual juce::Array<juce::File> choose (const juce::String& title, const juce::File& start,
                                            const juce::String& patterns, int flags) = 0;
};

/**
    JUCE's own file browser in a modal dialog box. Never the desktop's helper
    programs: through them JUCE cannot pick files and folders together, splits
    the answer at ":" and quotes, and changes the whole process's working folder.
*/
class JuceFileChooserBackend : public FileChooserBackend
{
public:
    juce::Array<juce::File> choose (const juce::String& title, const juce::File& start,
                                    const juce::String& patterns, int flags) override
    {
        juce::FileChooser chooser (title, start, patterns, false, false, nullptr);

        if (! chooser.showDialog (flags, nullptr))
            return {};

        return chooser.getResults();
    }
};
