/*
 * Ties together the data folder, settings.xml and the JSON section stores. The constructor derives
 * the folder and the portable and offline flags from the program path, then creates the folder.
 * Setting calls go to AppSettings, and section calls go to JsonStore with the data folder.
 * onStoreWritten fires when a write or removal reports a change or targets a known section.
 * setUpAllowedFolders fills empty defaults first, then creates the folders as stored.
 */
#include "app/AppStores.h"

#include "app/DataFolder.h"
#include "core/JsonStore.h"

AppStores::AppStores (const juce::File& applicationFile)
    : AppStores (applicationFile, DataFolder::locationFor (applicationFile))
{
}

AppStores::AppStores (const juce::File& applicationFile, const juce::File& dataFolder)
    : folder (dataFolder),
      portable (DataFolder::pathContains (applicationFile.getFullPathName(), "portable")),
      offline (DataFolder::pathContains (applicationFile.getFullPathName(), "offline")),
      settings (dataFolder.getChildFile ("settings.xml"))
{
    // Called for its side effect: the data folder exists once construction ends.
    getDataFolderPath();
}

juce::String AppStores::getDataFolderPath() const
{
    // The check runs on every call, so a data folder removed while running is made again.
    if (! folder.exists())
        folder.createDirectory();

    return folder.getFullPathName();
}

void AppStores::setUpAllowedFolders()
{
    // The "home" default is Documents; it is not in the list of folders created below.
    initAllowedFolders ("allowed_folders", "home",
                        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
    // Each default is a subfolder of the data folder, for example "<data>/output".
    for (auto* name : { "recipes", "content", "bin", "output", "temp" })
        initAllowedFolders ("allowed_folders", name, getDataFolder().getChildFile (name).getFullPathName());

    // The folders created are the ones stored, which the user may have changed.
    for (auto* name : { "recipes", "content", "bin", "output", "temp" })
    {
        juce::String path;
        getStoreValue ("allowed_folders", name, path);
        // A relative or empty stored path is skipped rather than created.
        if (juce::File::isAbsolutePath (path))
            juce::File (path).createDirectory();
    }
}

void AppStores::initAllowedFolders (const juce::String& section, const juce::String& key, const juce::String& defaultValue)
{
    juce::String stored;
    getStoreValue (section, key, stored);
    // Only empty text is replaced, so a value the user set is kept.
    if (stored.isEmpty())
        setStoreValue (section, key, defaultValue);
}

void AppStores::getSetting (const juce::String& key, juce::String& result)      { result = settings.get (key); }
void AppStores::setSetting (const juce::String& key, const juce::String& value) { settings.set (key, value); }
void AppStores::removeSetting (const juce::String& key)                         { settings.remove (key); }

void AppStores::getStore (const juce::String& store, juce::NamedValueSet& result) const
{
    JsonStore::getStore (getDataFolder(), store, result);
}

void AppStores::getStoreValue (const juce::String& store, const juce::String& key, juce::String& result) const
{
    JsonStore::getValue (getDataFolder(), store, key, result);
}

void AppStores::setStoreValue (const juce::String& store, const juce::String& key, const juce::String& value)
{
    // The callback fires when JsonStore::setValue returns true, or for any store that isSection
    // accepts, whatever setValue returned.
    if ((JsonStore::setValue (getDataFolder(), store, key, value) || JsonStore::isSection (store)) && onStoreWritten)
        onStoreWritten();
}

void AppStores::removeStoreValue (const juce::String& store, const juce::String& key)
{
    // The same rule as setStoreValue applies to removals.
    if ((JsonStore::removeValue (getDataFolder(), store, key) || JsonStore::isSection (store)) && onStoreWritten)
        onStoreWritten();
}

void AppStores::getAllowedApps (juce::var& result) const
{
    // The "allowed_apps" store is returned as read, without the per-key lookup used above.
    result = JsonStore::readRaw (getDataFolder(), "allowed_apps");
}
