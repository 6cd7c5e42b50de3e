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
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::PropertiesFile& AppSettings::file()
{
    const juce::ScopedLock sl (openLock);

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
