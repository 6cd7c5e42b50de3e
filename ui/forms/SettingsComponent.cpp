/*
 * Builds and hosts the settings panel. The constructor requests a rebuild and starts a one-second
 * timer. On each tick the gate decides whether a rebuild is due, and rebuild then swaps in a new
 * property panel built from SettingsTables, keeping the sections' open state. Row handlers and the
 * close button report back through the listener methods, which forward to the AppListeners or run
 * SettingsActions.
 */
#include "ui/forms/SettingsComponent.h"

#include "ui/forms/SettingsActions.h"

SettingsComponent::SettingsComponent()
{
    setAlwaysOnTop (true);
    addAndMakeVisible (concertina);

    addAndMakeVisible (closeButton);
    closeButton.setButtonText (juce::translate ("close"));
    closeButton.addListener (this);
    // The close button shows dark red when on and a brighter shade otherwise.
    closeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff8b0000));
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff8b0000).brighter (0.4f));

    setSize (600, 400);

    // The first tick builds the panel, shown or not.
    gate.request();
    startTimer (1000);
}

SettingsComponent::~SettingsComponent()
{
    // The timer stops first so that no tick rebuilds while members are being destroyed.
    stopTimer();
    closeButton.removeListener (this);

    // The concertina took ownership of each panel, so removing a panel also deletes it.
    for (auto* p : panels)
        concertina.removePanel (p);
}

//==============================================================================
void SettingsComponent::refreshPanel (bool requestOnly)
{
    if (requestOnly)
        gate.request();
    else if (gate.takeRebuild())
        rebuild();
}

void SettingsComponent::rebuild()
{
    std::unique_ptr<juce::XmlElement> openness;
    // The openness is read before the old panel is removed and deleted.
    if (propertyPanel != nullptr)
        openness = propertyPanel->getOpennessState();

    // The permission row belongs to the panel that is about to be deleted.
    permissionRow = nullptr;
    for (auto* p : panels)
        concertina.removePanel (p);
    panels.clear();

    propertyPanel = new juce::PropertyPanel ("Preferences");
    panels.add (propertyPanel);

    for (auto& section : SettingsTables::build (appListeners))
    {
        juce::Array<juce::PropertyComponent*> rows;
        for (auto& row : section.rows)
            rows.add (makeRow (row));

        // The property panel takes ownership of the rows, and each section opens with the spacing
        // its table gives.
        propertyPanel->addSection (section.title, rows, true, -1, section.spacing);
    }

    concertina.addPanel (-1, propertyPanel, true);
    concertina.setMaximumPanelSize (propertyPanel, propertyPanel->getTotalContentHeight());

    const auto sectionCount = propertyPanel->getSectionNames().size();
    // Only the first section stays open on the first build, and on later rebuilds the saved
    // openness overrides this.
    for (int i = 1; i < sectionCount; ++i)
        propertyPanel->setSectionOpen (i, false);

    if (openness != nullptr)
        propertyPanel->restoreOpennessState (*openness);
}

juce::PropertyComponent* SettingsComponent::makeRow (const SettingsTables::Row& row)
{
    // Every row gets the prompts that are current at this rebuild, together with the shared gate.
    const SettingsRowContext context { prompts, &gate };
    juce::PropertyComponent* made = nullptr;

    switch (row.kind)
    {
        case SettingsTables::Row::Kind::button:
        {
            auto* r = new SettingsButtonPropertyComponent (row.name, row.buttonText);
            ListenerArray::add (r->listeners, static_cast<SettingsComponentListener*> (this));
            r->context = context;
            // Only the row with the permission name is remembered, for setPermissionState.
            if (row.name == SettingsTables::permissionRowName)
                permissionRow = r;
            made = r;
            break;
        }

        case SettingsTables::Row::Kind::installer:
        {
            auto* r = new InstallerPropertyComponent (row.name, row.toolName);
            ListenerArray::add (r->listeners, static_cast<SettingsComponentListener*> (this));
            r->context = context;
            r->setInstalled (row.installed);
            made = r;
            break;
        }

        case SettingsTables::Row::Kind::text:
        {
            auto* r = new VarPropertyComponent (row.store, row.name, row.text, row.maxChars, row.editable);
            ListenerArray::add (r->listeners, static_cast<SettingsComponentListener*> (this));
            r->context = context;
            // Global variable rows also report their edits to textPropertyComponentChanged.
            if (row.store == "global_var")
                r->addListener (this);
            made = r;
            break;
        }

        case SettingsTables::Row::Kind::file:
        {
            const auto file = row.path.isNotEmpty() ? juce::File (row.path) : juce::File();
            auto* r = new FilenamePropertyComponent (row.store, row.name, file, row.selectsFolders, "*.*;", {}, "empty");
            ListenerArray::add (r->listeners, static_cast<SettingsComponentListener*> (this));
            r->context = context;
            made = r;
            break;
        }
    }

    made->setPreferredHeight (36);
    return made;
}

//==============================================================================
void SettingsComponent::setPermissionState (bool asking)
{
    if (permissionRow == nullptr)
        return;

    // refresh redraws the row with the new text.
    permissionRow->buttonText = SettingsTables::permissionText (asking);
    permissionRow->refresh();
}

bool SettingsComponent::isAskingForPermission() const
{
    return permissionRow != nullptr && permissionRow->buttonText == SettingsTables::permissionText (true);
}

void SettingsComponent::setSetting (juce::String key, juce::String value)
{
    toApp ([&] (AppListener& l) { l.setSetting (key, value); });
}

void SettingsComponent::getSetting (juce::String key, juce::String& result)
{
    toApp ([&] (AppListener& l) { l.getSetting (key, result); });
}

void SettingsComponent::removeSetting (juce::String key)
{
    toApp ([&] (AppListener& l) { l.removeSetting (key); });
}

void SettingsComponent::setStoreValue (juce::String store, juce::String key, juce::String value)
{
    toApp ([&] (AppListener& l) { l.setStoreValue (store, key, value); });
}

void SettingsComponent::getStoreValue (juce::String store, juce::String key, juce::String& result)
{
    toApp ([&] (AppListener& l) { l.getStoreValue (store, key, result); });
}

void SettingsComponent::removeStoreValue (juce::String store, juce::String key)
{
    toApp ([&] (AppListener& l) { l.removeStoreValue (store, key); });
    // Only a removal requests a rebuild here; the set calls leave the panel as it is.
    gate.request();
}

void SettingsComponent::settingsButtonClicked (juce::String name)
{
    const SettingsRefreshGate::HandlerScope running (&gate);
    // A fresh SettingsActions is made for each click, and its rebuild requests wait until this
    // scope ends and a later tick arrives.
    SettingsActions (appListeners, *prompts, [this] { gate.request(); }).run (name);
}

bool SettingsComponent::refuseInstallers()
{
    return SettingsActions (appListeners, *prompts, [this] { gate.request(); }).refuseInstallersWhileBusy();
}

void SettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
        toApp ([] (AppListener& l) { l.setMode (0, true); });
}

void SettingsComponent::textPropertyComponentChanged (juce::TextPropertyComponent* row)
{
    const SettingsRefreshGate::HandlerScope running (&gate);

    const auto* section = row->getParentComponent();
    const auto key = row->getName();
    const auto text = row->getText();

    // Only rows inside the section named "Global variables" write to the global_var store.
    if (section != nullptr && section->getName() == "Global variables")
        toApp ([&] (AppListener& l) { l.setStoreValue ("global_var", key, text); });
}

//==============================================================================
void SettingsComponent::paint (juce::Graphics& g)
{
    // palette[3] is used only when the palette has at least four entries.
    g.fillAll (palette.size() > 3 ? palette[3] : juce::Colour());
}

void SettingsComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Example at 600 by 400: the concertina spans 10, 30, 580, 300, and the close button sits at
    // 250, 350, centred in the 70 pixels below it.
    concertina.setBounds (10, 30, juce::jmax (0, w - 20), juce::jmax (0, h - 100));

    const auto b = concertina.getBottom();
    closeButton.setBounds ((w - 100) / 2, b + (juce::jmax (0, h - b) - 30) / 2, 100, 30);
}
