#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The settings holder: settings.xml in the data folder, a JUCE properties
    file opened on first use and saved 3000 ms after a change and when the
    holder goes. Callable from any thread; the properties file has its own lock.
*/
class AppSettings
{
public:
    explicit AppSettings (juce::File settingsFile);
    ~AppSettings();

    juce::String get (const juce::String& key);
    void set (const juce::String& key, const juce::String& value);
    void remove (const juce::String& key);

    /** Writes pending changes now. */
    void save();

    /** Writes pending changes from a thread that must not wait long: each lock
        is waited for at most lockTimeoutMs, the values are copied under it and
        written to a file beside settings.xml that is then renamed over it.
        True when nothing was pending or the file was written. */
    bool saveSnapshot (int lockTimeoutMs);

    /** saveSnapshot's work on one properties file. */
    static bool writeSnapshot (juce::PropertiesFile& file, int lockTimeoutMs);

    /** The options the file is opened with. */
    static juce::PropertiesFile::Options options();

private:
    juce::PropertiesFile& file();

    juce::File settingsFile;
    juce::CriticalSection openLock;
    std::unique_ptr<juce::PropertiesFile> properties;
};
