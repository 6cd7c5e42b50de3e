#pragma once

#include <functional>
#include <juce_core/juce_core.h>

#include "app/AppSettings.h"

/**
    What the application keeps in its data folder: the folder itself, the
    settings file and the section stores, and the two facts read from the
    program's own path ("portable" places the data folder beside the program,
    "offline" keeps the program from going online).

    The folder and both facts are worked out once, at construction, on the
    message thread before any other thread exists; afterwards they are only
    read, so every operation may be called from any thread (the settings file
    and the section stores have their own locks).
*/
class AppStores
{
public:
    /** The stores of the data folder that belongs to the program at applicationPath. */
    explicit AppStores (const juce::File& applicationFile);

    /** The stores of the given data folder, with the facts of the given program path. */
    AppStores (const juce::File& applicationFile, const juce::File& dataFolder);

    bool isPortable() const noexcept        { return portable; }
    bool isOffline() const noexcept         { return offline; }

    /** The data folder's full path, created when nothing exists there. */
    juce::String getDataFolderPath() const;
    juce::File getDataFolder() const        { return juce::File (getDataFolderPath()); }

    /** Writes the default entries of "allowed_folders" where their text is empty, then
        creates the stored "recipes", "content", "bin", "output" and "temp" folders. */
    void setUpAllowedFolders();

    /** Writes the default when the stored text of the key is empty. */
    void initAllowedFolders (const juce::String& section, const juce::String& key, const juce::String& defaultValue);

    // Settings (settings.xml)
    void getSetting (const juce::String& key, juce::String& result);
    void setSetting (const juce::String& key, const juce::String& value);
    void removeSetting (const juce::String& key);

    /** Saves pending settings from a thread that must not wait (AppSettings::saveSnapshot). */
    bool saveSettingsSnapshot (int lockTimeoutMs)  { return settings.saveSnapshot (lockTimeoutMs); }

    // Section stores
    void getStore (const juce::String& store, juce::NamedValueSet& result) const;
    void getStoreValue (const juce::String& store, const juce::String& key, juce::String& result) const;
    void setStoreValue (const juce::String& store, const juce::String& key, const juce::String& value);
    void removeStoreValue (const juce::String& store, const juce::String& key);
    void getAllowedApps (juce::var& result) const;

    /** Called after each write to a known section (the settings panel rebuilds itself). */
    std::function<void()> onStoreWritten;

private:
    const juce::File folder;
    const bool portable;
    const bool offline;
    AppSettings settings;
};
