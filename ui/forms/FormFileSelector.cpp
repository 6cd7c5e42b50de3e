/*
 * Connects the FilenameComponent's browse button to JUCE's own file browser, launched without a
 * modal loop. The constructor and each look-and-feel change give every Button child a handler that
 * calls browse. browse keeps the chooser in a member so it lives until its callback runs, and the
 * callback sets the file with a change notification.
 */
#include "ui/forms/FormFileSelector.h"

FormFileSelector::FormFileSelector (const juce::String& name, const juce::File& file, bool editable, bool isDirectory,
                                    bool isForSaving, const juce::String& filePatterns, const juce::String& suffix,
                                    const juce::String& textWhenNothingSelected)
    : juce::FilenameComponent (name, file, editable, isDirectory, isForSaving, filePatterns, suffix, textWhenNothingSelected),
      directory (isDirectory), saving (isForSaving), patterns (filePatterns)
{
    connectBrowseButton();
}

FormFileSelector::~FormFileSelector() = default;

void FormFileSelector::lookAndFeelChanged()
{
    juce::FilenameComponent::lookAndFeelChanged();
    // Runs after the base's own handling, so the handler is placed on whichever button exists now.
    connectBrowseButton();
}

int FormFileSelector::browserFlags() const noexcept
{
    using B = juce::FileBrowserComponent;
    if (directory)
        return B::openMode | B::canSelectDirectories;
    return B::canSelectFiles | (saving ? B::saveMode | B::warnAboutOverwriting : B::openMode);
}

void FormFileSelector::connectBrowseButton()
{
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->onClick = [this] { browse(); };
}

void FormFileSelector::browse()
{
    chooser = std::make_unique<juce::FileChooser> (directory ? juce::String ("Choose a folder") : juce::String ("Choose a file"),
                                                   getLocationToBrowse(), patterns, false);

    juce::Component::SafePointer<FormFileSelector> self (this);
    chooser->launchAsync (browserFlags(), [self] (const juce::FileChooser& c)
    {
        // An empty result means the browser was cancelled; a null SafePointer means the selector
        // was deleted while the browser was open.
        if (self == nullptr || c.getResult() == juce::File())
            return;
        self->setCurrentFile (c.getResult(), true);
    });
}
