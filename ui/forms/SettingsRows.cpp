/*
 * Implements the four row types. Each row reports through its own listener array with
 * ListenerArray::call and asks its questions through its SettingsRowContext, whose confirm answers
 * false when there are no prompts. Every handler first opens a HandlerScope on the context's gate,
 * so a rebuild requested during a modal prompt waits until the handler returns. Text and file rows
 * share removeAfterConfirmation. A file row routes its browse button to its own browse, which
 * stores the new path through filenameComponentChanged. Children sit at fixed x offsets, with the
 * first 200 pixels left for the label.
 */
#include "ui/forms/SettingsRows.h"

#include "core/ListenerArray.h"
#include "core/platform/SystemOpener.h"
#include "ui/forms/SettingsTables.h"

namespace
{
    // The key is the row's name. On OK every listener is asked to remove that key from storeName;
    // on Cancel, or with no prompts, nothing is sent, and the row itself is never removed here.
    void removeAfterConfirmation (juce::PropertyComponent& row, const SettingsRowContext& context,
                                  const juce::Array<SettingsComponentListener*>& listeners, const juce::String& storeName)
    {
        const auto key = row.getName();
        if (context.confirm ("cuvantrel.app", "Remove '" + key + "'?"))
            ListenerArray::call (listeners, [&] (SettingsComponentListener& l) { l.removeStoreValue (storeName, key); });
    }
}

//==============================================================================
SettingsButtonPropertyComponent::SettingsButtonPropertyComponent (const juce::String& name, const juce::String& text)
    : juce::ButtonPropertyComponent (name, false), buttonText (text)
{
    // The base's refresh reads getButtonText, which returns buttonText, so this call must come
    // after the initializer list has set buttonText.
    refresh();
}

void SettingsButtonPropertyComponent::resized()
{
    // Child 0 is the base's button. A text starting with "INTERNAL_", such as the "add new" rows'
    // text, gets a 70-pixel button, and any other text gets 250 pixels.
    if (auto* child = getChildComponent (0))
        child->setBounds (200, 0, buttonText.startsWith ("INTERNAL_") ? 70 : 250, getHeight());
}

void SettingsButtonPropertyComponent::buttonClicked()
{
    // Held for the whole call, so modal work done by a listener cannot set off a rebuild that
    // deletes this row while it is still running.
    const SettingsRefreshGate::HandlerScope running (context.gate);
    const auto name = getName();
    ListenerArray::call (listeners, [&] (SettingsComponentListener& l) { l.settingsButtonClicked (name); });
}

//==============================================================================
InstallerPropertyComponent::InstallerPropertyComponent (const juce::String& title, const juce::String& tool)
    : juce::PropertyComponent (title), toolName (tool)
{
    // Each button's text is the name given by its member initializer, so the three buttons read
    // "Install", "Uninstall" and "Update".
    for (auto* b : { &installButton, &uninstallButton, &updateButton })
    {
        b->setButtonText (b->getName());
        addAndMakeVisible (*b);
        b->addListener (this);
    }
}

InstallerPropertyComponent::~InstallerPropertyComponent()
{
    for (auto* b : { &installButton, &uninstallButton, &updateButton })
        b->removeListener (this);
}

void InstallerPropertyComponent::resized()
{
    const auto h = getHeight();
    // Three 100-pixel buttons side by side starting at x=200: Install covers 200–300, Uninstall
    // 300–400 and Update 400–500.
    installButton.setBounds (200, 0, 100, h);
    uninstallButton.setBounds (300, 0, 100, h);
    updateButton.setBounds (400, 0, 100, h);
}

void InstallerPropertyComponent::setInstalled (bool installed)
{
    installButton.setEnabled (! installed);
    uninstallButton.setEnabled (installed);
    updateButton.setEnabled (installed);
}

void InstallerPropertyComponent::ask (const juce::String& verb, const juce::String& command)
{
    // The dialog's title is the row's name, that is, the installer's title. On OK the command
    // string goes to the listeners as a button click, so the panel handles it like any named
    // button.
    if (context.confirm (getName(), verb + " '" + toolName + "'?"))
        ListenerArray::call (listeners, [&] (SettingsComponentListener& l) { l.settingsButtonClicked (command); });
}

void InstallerPropertyComponent::buttonClicked (juce::Button* button)
{
    const SettingsRefreshGate::HandlerScope running (context.gate);

    // While a recipe runs the installers do nothing: the user is told so before any
    // question, and the buttons stay as they are.
    bool refused = false;
    // Once one listener refuses, the || skips the remaining listeners' refuseInstallers, so only
    // one of them tells the user.
    ListenerArray::call (listeners, [&] (SettingsComponentListener& l) { refused = refused || l.refuseInstallers(); });
    if (refused)
        return;

    // The buttons change state whatever the answer; the next rebuild sets them from the store.
    if (button == &installButton)
    {
        ask ("Install", "INTERNAL_Install_" + toolName);
        setInstalled (true);
    }
    else if (button == &uninstallButton)
    {
        ask ("Uninstall", "INTERNAL_Uninstall_" + toolName);
        setInstalled (false);
    }
    else if (button == &updateButton)
    {
        // Update leaves the enabled states unchanged.
        ask ("Update", "INTERNAL_Update_" + toolName);
    }
}

//==============================================================================
VarPropertyComponent::VarPropertyComponent (const juce::String& store, const juce::String& name, const juce::String& text,
                                            int maxChars, bool editable)
    : juce::TextPropertyComponent (juce::Value (juce::var (text)), name, maxChars, false, editable),
      storeName (store)
{
    removeButton.setButtonText ("X");
    addAndMakeVisible (removeButton);
    removeButton.addListener (this);
}

VarPropertyComponent::~VarPropertyComponent()
{
    removeButton.removeListener (this);
}

void VarPropertyComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Child 0 is the base's text area. With a width of 600 it covers 200–550 and the remove button
    // covers 550–600.
    if (auto* text = getChildComponent (0))
        text->setBounds (200, 0, w - 250, h);
    removeButton.setBounds (w - 50, 0, 50, h);
}

void VarPropertyComponent::buttonClicked (juce::Button* button)
{
    const SettingsRefreshGate::HandlerScope running (context.gate);
    // Clicks from any button other than the remove button are ignored.
    if (button == &removeButton)
        removeAfterConfirmation (*this, context, listeners, storeName);
}

//==============================================================================
FilenamePropertyComponent::Chooser::Chooser (FilenamePropertyComponent& o, const juce::File& file, bool isDirectory,
                                             const juce::String& filePatterns, const juce::String& suffix,
                                             const juce::String& textWhenNothingSelected)
    : juce::FilenameComponent ("File", file, false, isDirectory, false, filePatterns, suffix, textWhenNothingSelected),
      owner (o)
{
    // The base made its browse button before this class existed.
    lookAndFeelChanged();
}

// The base rebuilds its browse button when the look and feel changes, so the click handler has to
// be attached again after each rebuild.
void FilenamePropertyComponent::Chooser::lookAndFeelChanged()
{
    juce::FilenameComponent::lookAndFeelChanged();

    // The base's own chooser would be the desktop's; the row's goes through its prompts.
    if (auto* browse = getBrowseButton())
        browse->onClick = [this] { owner.browse(); };
}

juce::Button* FilenamePropertyComponent::Chooser::getBrowseButton() const
{
    // The first Button child is taken as the browse button; if there is none, nothing is attached.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            return button;
    return nullptr;
}

FilenamePropertyComponent::FilenamePropertyComponent (const juce::String& store, const juce::String& name, const juce::File& file,
                                                      bool isDirectory, const juce::String& wildcard,
                                                      const juce::String& enforcedSuffix, const juce::String& textWhenNothingSelected)
    : juce::PropertyComponent (name),
      filenameComponent (*this, file, isDirectory, wildcard, enforcedSuffix, textWhenNothingSelected),
      storeName (store),
      selectsFolders (isDirectory)
{
    addAndMakeVisible (filenameComponent);
    filenameComponent.addListener (this);

    removeButton.setButtonText ("X");
    removeButton.setTooltip ("Remove");
    showButton.setButtonText ("show");
    showButton.setTooltip ("Show in file explorer");

    for (auto* b : { &removeButton, &showButton })
    {
        addAndMakeVisible (*b);
        b->addListener (this);
    }
}

FilenamePropertyComponent::~FilenamePropertyComponent()
{
    filenameComponent.removeListener (this);
    removeButton.removeListener (this);
    showButton.removeListener (this);
}

void FilenamePropertyComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // With a width of 600 the chooser covers 200–500, "show" covers 500–550 and "X" covers
    // 550–600.
    filenameComponent.setBounds (200, 0, w - 300, h);
    showButton.setBounds (w - 100, 0, 50, h);
    removeButton.setBounds (w - 50, 0, 50, h);
}

void FilenamePropertyComponent::browse()
{
    // Held across the modal chooser, and still held during the synchronous store that follows it.
    const SettingsRefreshGate::HandlerScope running (context.gate);
    // Without prompts the browse button does nothing.
    if (context.prompts == nullptr)
        return;

    const auto start = filenameComponent.getCurrentFile();
    juce::File chosen;
    const bool picked = selectsFolders
        ? context.prompts->chooseFolder ("Choose a new directory", start, chosen)
        : context.prompts->chooseFile ("Choose a new file", start, chosen);

    // The synchronous notification runs filenameComponentChanged before this call returns, so the
    // new path is stored at once; false keeps the file out of the recent list.
    if (picked && chosen != juce::File())
        filenameComponent.setCurrentFile (chosen, false, juce::sendNotificationSync);
}

void FilenamePropertyComponent::filenameComponentChanged (juce::FilenameComponent*)
{
    const SettingsRefreshGate::HandlerScope running (context.gate);
    const auto key = getName();
    // The full path is what gets stored, under the row's name in storeName.
    const auto path = filenameComponent.getCurrentFile().getFullPathName();
    ListenerArray::call (listeners, [&] (SettingsComponentListener& l) { l.setStoreValue (storeName, key, path); });
}

void FilenamePropertyComponent::buttonClicked (juce::Button* button)
{
    const SettingsRefreshGate::HandlerScope running (context.gate);

    if (button == &removeButton)
    {
        removeAfterConfirmation (*this, context, listeners, storeName);
        return;
    }

    if (button != &showButton)
        return;

    // The stored value counts, not the file shown.
    juce::String path;
    const auto key = getName();
    // The path starts empty and the listeners fill it from the store.
    ListenerArray::call (listeners, [&] (SettingsComponentListener& l) { l.getStoreValue (storeName, key, path); });

    const auto target = SettingsTables::storedFile (path);
    // Nothing happens when the stored text is empty, is not an absolute path, or names nothing
    // that exists.
    if (path.isEmpty() || ! target.exists())
        return;

    // A folder is opened; a file is revealed in its folder.
    if (target.isDirectory())
        SystemOpener::getInstance().openDocument (target.getFullPathName());
    else
        SystemOpener::getInstance().revealFile (target);
}
