/*
 * Keeps each known section as one JSON object in its own file inside the data folder. Reads and
 * read-modify-write cycles go through the anonymous helpers, which take one process-wide lock
 * before touching a file, so the helpers named Unlocked must only run with that lock held. fileFor
 * is the single gate from a section name to a path, and every operation that touches a file checks
 * its result before locking. Writes replace the whole file with the re-serialised object.
 */
#include "core/JsonStore.h"
#include "core/TextRules.h"

namespace JsonStore
{
namespace
{
    juce::CriticalSection& storeLock()
    {
        // A function-local static is built once on first use, so all sections and threads share
        // this one lock.
        static juce::CriticalSection lock;
        return lock;
    }

    juce::var readObjectUnlocked (const juce::File& file)
    {
        const auto text = file.loadFileAsString();
        // A missing file also loads as empty text, so it reads as void, like an empty file.
        if (text.isEmpty())
            return {};

        auto value = parse (text);
        // A file holding valid JSON that is not an object, such as an array, reads as void too.
        return value.getDynamicObject() != nullptr ? value : juce::var();
    }

    bool writeUnlocked (const juce::File& file, const juce::var& object)
    {
        // The arguments ask for Unicode text with its header bytes and CR LF line ends.
        return file.replaceWithText (toText (object), true, true, "\r\n");
    }

    // The section's object, or void for an unknown section or a file without one.
    juce::var readObject (const juce::File& dataFolder, const juce::String& section)
    {
        const auto file = fileFor (dataFolder, section);
        if (file == juce::File())
            return {};

        const juce::ScopedLock sl (storeLock());
        // The folder is created even on a plain read, while the lock is held.
        dataFolder.createDirectory();
        return readObjectUnlocked (file);
    }

    template <typename Change>
    bool modify (const juce::File& dataFolder, const juce::String& section, Change&& change)
    {
        const auto file = fileFor (dataFolder, section);
        if (file == juce::File())
            return false;

        const juce::ScopedLock sl (storeLock());
        dataFolder.createDirectory();

        auto object = readObjectUnlocked (file);
        // A missing, empty or non-object file is replaced by a fresh object, so writing to a store
        // holding an array drops that array.
        if (object.getDynamicObject() == nullptr)
            object = juce::var (new juce::DynamicObject());

        change (*object.getDynamicObject());
        return writeUnlocked (file, object);
    }
}

bool isSection (const juce::String& section)
{
    return section == "allowed_folders" || section == "allowed_apps"
        || section == "global_var" || section == "spices";
}

juce::File fileFor (const juce::File& dataFolder, const juce::String& section)
{
    if (! isSection (section))
        return {};

    return dataFolder.getChildFile (section + ".json");
}

juce::var parse (const juce::String& text)
{
    return TextRules::readJson (text, { TextRules::maxJsonNesting, TextRules::SurrogatePairs::join,
                                        TextRules::JsonTop::objectOrArray }).value;
}

juce::String toText (const juce::var& object)
{
    // This gives multi-line output with numbers kept to at most 15 decimal places.
    return juce::JSON::toString (object, false, 15);
}

void getStore (const juce::File& dataFolder, const juce::String& section, juce::NamedValueSet& result)
{
    const auto object = readObject (dataFolder, section);
    if (auto* o = object.getDynamicObject())
        result = o->getProperties();
}

void getValue (const juce::File& dataFolder, const juce::String& section, const juce::String& key, juce::String& result)
{
    const auto object = readObject (dataFolder, section);
    if (auto* o = object.getDynamicObject())
        result = (key.isNotEmpty() && o->hasProperty (key)) ? o->getProperty (key).toString() : juce::String();
}

bool setValue (const juce::File& dataFolder, const juce::String& section, const juce::String& key, const juce::String& value)
{
    // An empty key is refused before any file is read or written.
    if (key.isEmpty())
        return false;

    return modify (dataFolder, section, [&] (juce::DynamicObject& o) { o.setProperty (key, value); });
}

bool removeValue (const juce::File& dataFolder, const juce::String& section, const juce::String& key)
{
    return modify (dataFolder, section, [&] (juce::DynamicObject& o)
    {
        // With an empty key nothing is removed, yet the file is still rewritten.
        if (key.isNotEmpty())
            o.removeProperty (key);
    });
}

juce::var readRaw (const juce::File& dataFolder, const juce::String& section)
{
    const auto file = fileFor (dataFolder, section);
    if (file == juce::File())
        return {};

    // Unlike readObject, this neither creates the folder nor rejects arrays or other non-object
    // JSON.
    const juce::ScopedLock sl (storeLock());
    const auto text = file.loadFileAsString();
    return text.isEmpty() ? juce::var() : parse (text);
}
}
