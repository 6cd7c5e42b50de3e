/*
 * Opens the settings file as a JUCE PropertiesFile on first use, under openLock, and offers get,
 * set, remove and save on it. saveSnapshot is for callers that must not block. It takes openLock,
 * then the properties file's own lock, each with a timeout, but holds the file's lock only while
 * copying the values. The XML is written outside that lock to a temporary file that replaces the
 * target.
 */
#include "app/AppSettings.h"

AppSettings::AppSettings (juce::File f) : settingsFile (std::move (f)) {}

AppSettings::~AppSettings() = default;   // the properties file saves pending changes as it goes

juce::PropertiesFile::Options AppSettings::options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = JUCE_APPLICATION_NAME_STRING;
    o.filenameSuffix = "xml";
    o.folderName = JUCE_APPLICATION_NAME_STRING;
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    // A change is written by the properties file's own timer 3000 ms later.
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    // No process lock is used, so nothing guards against another process writing the same file.
    o.processLock = nullptr;
    return o;
}

juce::PropertiesFile& AppSettings::file()
{
    const juce::ScopedLock sl (openLock);

    // The lock keeps two threads from both creating the properties file.
    if (properties == nullptr)
        properties = std::make_unique<juce::PropertiesFile> (settingsFile, options());

    return *properties;
}

juce::String AppSettings::get (const juce::String& key)
{
    return file().getValue (key, {});
}

void AppSettings::set (const juce::String& key, const juce::String& value)
{
    // An empty key is ignored.
    if (key.isNotEmpty())
        file().setValue (key, value);
}

void AppSettings::remove (const juce::String& key)
{
    file().removeValue (key);
}

void AppSettings::save()
{
    file().saveIfNeeded();
}

namespace
{
    // A lock that gives up: polls tryEnter until the time is up.
    bool enterWithin (const juce::CriticalSection& lock, int timeoutMs)
    {
        // Example: a timeout of 50 polls every 2 ms for about 50 ms. A negative timeout counts as
        // 0, allowing a single attempt.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
        while (! lock.tryEnter())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            juce::Thread::sleep (2);
        }
        return true;
    }
}

bool AppSettings::saveSnapshot (int lockTimeoutMs)
{
    if (! enterWithin (openLock, lockTimeoutMs))
        return false;

    // If the file was never opened, nothing is pending, which counts as success.
    const bool ok = properties == nullptr || writeSnapshot (*properties, lockTimeoutMs);
    openLock.exit();
    return ok;
}

bool AppSettings::writeSnapshot (juce::PropertiesFile& file, int lockTimeoutMs)
{
    auto& lock = file.getLock();
    if (! enterWithin (lock, lockTimeoutMs))
        return false;

    // Only the pending flag and a copy of the values are taken under the lock, so other threads
    // wait for the copy but not the disk write.
    const bool pending = file.needsToBeSaved();
    const auto values = file.getAllProperties();
    lock.exit();

    if (! pending)
        return true;

    // The PROPERTIES/VALUE layout with name and val attributes matches what the storeAsXML format
    // reads back.
    juce::XmlElement doc ("PROPERTIES");
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", values.getAllKeys()[i]);
        e->setAttribute ("val", values.getAllValues()[i]);
    }

    juce::TemporaryFile temp (file.getFile());
    // The properties file is not told about this write, so it still counts its changes as pending.
    return doc.writeTo (temp.getFile()) && temp.overwriteTargetFileWithTemporary();
}
