#include "core/JsonStore.h"

namespace JsonStore
{
namespace
{
    juce::CriticalSection& storeLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    int hexValue (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::getHexDigitValue (c);
    }

    // Reads four hex digits after "\u" at text[i]; -1 when it is not such an escape.
    int readEscapedUnit (const juce::String& text, int i)
    {
        if (i + 5 >= text.length())
            return -1;
        if (text[i] != '\\' || text[i + 1] != 'u')
            return -1;

        int v = 0;
        for (int k = 2; k < 6; ++k)
        {
            const int d = hexValue (text[i + k]);
            if (d < 0)
                return -1;
            v = (v << 4) | d;
        }
        return v;
    }

    // JUCE's parser turns each \u escape into its own character, so a pair
    // written for a character above U+FFFF would come back as two invalid
    // halves. Joining the pairs first keeps such values intact.
    juce::String joinSurrogatePairs (const juce::String& text)
    {
        if (! text.containsIgnoreCase ("\\ud"))
            return text;

        juce::String out;
        out.preallocateBytes ((size_t) text.getNumBytesAsUTF8());
        const int n = text.length();

        for (int i = 0; i < n;)
        {
            const auto c = text[i];
            if (c != '\\' || i + 1 >= n)
            {
                out << juce::String::charToString (c);
                ++i;
                continue;
            }

            const int high = readEscapedUnit (text, i);
            if (high >= 0xd800 && high <= 0xdbff)
            {
                const int low = readEscapedUnit (text, i + 6);
                if (low >= 0xdc00 && low <= 0xdfff)
                {
                    const auto joined = (juce::juce_wchar) (0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00));
                    out << juce::String::charToString (joined);
                    i += 12;
                    continue;
                }
            }

            // Any other escape is copied whole, so "\\" never starts a new one.
            out << juce::String::charToString (c) << juce::String::charToString (text[i + 1]);
            i += 2;
        }
        return out;
    }

    juce::var readObjectUnlocked (const juce::File& file)
    {
        const auto text = file.loadFileAsString();
        if (text.isEmpty())
            return {};

        auto value = parse (text);
        return value.getDynamicObject() != nullptr ? value : juce::var();
    }

    bool writeUnlocked (const juce::File& file, const juce::var& object)
    {
        return file.replaceWithText (toText (object), true, true, "\r\n");
    }

    // The section's object, or void for an unknown section or a file without one.
    juce::var readObject (const juce::File& dataFolder, const juce::String& section)
    {
        const auto file = fileFor (dataFolder, section);
        if (file == juce::File())
            return {};

        const juce::ScopedLock sl (storeLock());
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
    juce::var result;
    if (juce::JSON::parse (joinSurrogatePairs (text), result).failed())
        return {};
    return result;
}

juce::String toText (const juce::var& object)
{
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
    if (key.isEmpty())
        return false;

    return modify (dataFolder, section, [&] (juce::DynamicObject& o) { o.setProperty (key, value); });
}

bool removeValue (const juce::File& dataFolder, const juce::String& section, const juce::String& key)
{
    return modify (dataFolder, section, [&] (juce::DynamicObject& o)
    {
        if (key.isNotEmpty())
            o.removeProperty (key);
    });
}

juce::var readRaw (const juce::File& dataFolder, const juce::String& section)
{
    const auto file = fileFor (dataFolder, section);
    if (file == juce::File())
        return {};

    const juce::ScopedLock sl (storeLock());
    const auto text = file.loadFileAsString();
    return text.isEmpty() ? juce::var() : parse (text);
}
}
