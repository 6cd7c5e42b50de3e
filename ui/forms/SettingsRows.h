#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/forms/SettingsComponentListener.h"
#include "ui/forms/SettingsPrompts.h"
#include "ui/forms/SettingsRefreshGate.h"

/**
    The rows of the settings panel: a button that names an action, the
    Install/Uninstall/Update buttons of one tool installer, the text of one
    store entry, and the folder or file of one store entry. A row's name is
    its label and the key of the entry it shows. Rows never touch the
    application: they report to their listeners (the panel), called from the
    last to the first. Their questions go through prompts, and each handler
    holds the gate's handler mark while it runs, so the panel does not rebuild
    (and delete the row) under it. Message thread.
*/
struct SettingsRowContext
{
    SettingsPrompts* prompts = nullptr;     // no prompts: every question counts as cancelled
    SettingsRefreshGate* gate = nullptr;

    bool confirm (const juce::String& title, const juce::String& message) const
    {
        return prompts != nullptr && prompts->confirm (title, message);
    }
};

//==============================================================================
class SettingsButtonPropertyComponent : public juce::ButtonPropertyComponent
{
public:
    SettingsButtonPropertyComponent (const juce::String& name, const juce::String& buttonText);

    void resized() override;
    void buttonClicked() override;
    juce::String getButtonText() const override     { return buttonText; }

    juce::String buttonText;
    juce::Array<SettingsComponentListener*> listeners;
    SettingsRowContext context;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsButtonPropertyComponent)
};

//==============================================================================
class InstallerPropertyComponent : public juce::PropertyComponent,
                                   private juce::Button::Listener
{
public:
    InstallerPropertyComponent (const juce::String& title, const juce::String& toolName);
    ~InstallerPropertyComponent() override;

    void resized() override;
    void refresh() override {}

    /** Install disabled and the other two enabled when installed, else the reverse. */
    void setInstalled (bool installed);

    juce::TextButton installButton { "Install" }, uninstallButton { "Uninstall" }, updateButton { "Update" };
    const juce::String toolName;
    juce::Array<SettingsComponentListener*> listeners;
    SettingsRowContext context;

private:
    void buttonClicked (juce::Button*) override;
    void ask (const juce::String& verb, const juce::String& command);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstallerPropertyComponent)
};

//==============================================================================
class VarPropertyComponent : public juce::TextPropertyComponent,
                             private juce::Button::Listener
{
public:
    VarPropertyComponent (const juce::String& storeName, const juce::String& name, const juce::String& text,
                          int maxChars, bool editable);
    ~VarPropertyComponent() override;

    void resized() override;

    juce::TextButton removeButton { "FilePropRemove" };
    const juce::String storeName;
    juce::Array<SettingsComponentListener*> listeners;
    SettingsRowContext context;

private:
    void buttonClicked (juce::Button*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarPropertyComponent)
};

//==============================================================================
class FilenamePropertyComponent : public juce::PropertyComponent,
                                  private juce::FilenameComponentListener,
                                  private juce::Button::Listener
{
public:
    FilenamePropertyComponent (const juce::String& storeName, const juce::String& name, const juce::File& file,
                               bool isDirectory, const juce::String& wildcard, const juce::String& enforcedSuffix,
                               const juce::String& textWhenNothingSelected);
    ~FilenamePropertyComponent() override;

    void resized() override;
    void refresh() override {}

    /** The browse button's work: the row's chooser, then the new file stored at once. */
    void browse();

    /** The filename component, with its browse button opening the row's chooser. */
    class Chooser : public juce::FilenameComponent
    {
    public:
        Chooser (FilenamePropertyComponent& owner, const juce::File& file, bool isDirectory, const juce::String& wildcard,
                 const juce::String& enforcedSuffix, const juce::String& textWhenNothingSelected);

        void lookAndFeelChanged() override;
        juce::Button* getBrowseButton() const;

    private:
        FilenamePropertyComponent& owner;
    };

    Chooser filenameComponent;
    juce::TextButton removeButton { "FilePropRemove" }, showButton { "FilePropShow" };
    const juce::String storeName;
    const bool selectsFolders;
    juce::Array<SettingsComponentListener*> listeners;
    SettingsRowContext context;

private:
    void filenameComponentChanged (juce::FilenameComponent*) override;
    void buttonClicked (juce::Button*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilenamePropertyComponent)
};
