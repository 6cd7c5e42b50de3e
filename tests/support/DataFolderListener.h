#pragma once

#include "core/AppListener.h"
#include "core/JsonStore.h"

/**
    An AppListener on a real, temporary data folder: the section stores are
    the real store files (JsonStore), the log is collected, and form dialogs
    are answered with a preset result while the forms are recorded. Safe to
    call from any thread, as the application is.
*/
struct DataFolderListener : public AppListener
{
    DataFolderListener()    { folder.createDirectory(); }
    ~DataFolderListener() override  { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("data");

    void getDataFolder (juce::String& result) override      { result = folder.getFullPathName(); }

    void getStore (const juce::String& s, juce::NamedValueSet& r) override                      { JsonStore::getStore (folder, s, r); }
    void getStoreValue (const juce::String& s, const juce::String& k, juce::String& r) override { JsonStore::getValue (folder, s, k, r); }
    void setStoreValue (const juce::String& s, const juce::String& k, const juce::String& v) override { JsonStore::setValue (folder, s, k, v); }
    void removeStoreValue (const juce::String& s, const juce::String& k) override               { JsonStore::removeValue (folder, s, k); }

    void writeToLog (const juce::String& text) override
    {
        const juce::ScopedLock sl (lock);
        logLines.add (text);
    }

    void showDialog (const juce::String& title, const juce::String& message, const juce::String& icon,
                     const juce::var& form, const juce::String& callbackName, juce::var& result) override
    {
        const juce::ScopedLock sl (lock);
        dialogs.add (title + "|" + message + "|" + icon + "|" + callbackName);
        forms.add (form);
        result = dialogAnswer;
    }

    juce::StringArray log() const
    {
        const juce::ScopedLock sl (lock);
        return logLines;
    }

    juce::String storeValue (const juce::String& section, const juce::String& key)
    {
        juce::String v;
        JsonStore::getValue (folder, section, key, v);
        return v;
    }

    juce::CriticalSection lock;
    juce::StringArray logLines, dialogs;
    juce::Array<juce::var> forms;
    juce::var dialogAnswer;
};
