#pragma once

#include <juce_core/juce_core.h>

/**
    The section stores: one small JSON object per file in the data folder,
    named after the section plus ".json", written whole as UTF-16 little-endian
    with a byte-order mark and CR LF line ends.

    Every operation is serialised by one lock for all stores, so a read-modify-
    write from the message thread and one from the "Pool" thread cannot lose
    each other's change. Only the four known sections exist: any other name is
    refused, so no store operation leaves the data folder.
*/
namespace JsonStore
{
    /** "allowed_folders", "allowed_apps", "global_var" or "spices", exactly. */
    bool isSection (const juce::String& section);

    /** The store file of a known section; a default File for any other name. */
    juce::File fileFor (const juce::File& dataFolder, const juce::String& section);

    /** JSON text to a value like juce::JSON::parse, but joining escaped surrogate
        pairs into one character; void on a syntax error. */
    juce::var parse (const juce::String& text);

    /** The exact file text of an object (before the UTF-16 encoding). */
    juce::String toText (const juce::var& object);

    /** Replaces the result with the section's keys and values when the file holds
        an object; leaves it untouched otherwise. */
    void getStore (const juce::File& dataFolder, const juce::String& section, juce::NamedValueSet& result);

    /** The text of one value; empty when the object lacks the key; untouched when
        the file is missing, empty or holds no object. */
    void getValue (const juce::File& dataFolder, const juce::String& section, const juce::String& key, juce::String& result);

    /** Sets one key to a JSON string (in place, or appended) and rewrites the file. */
    bool setValue (const juce::File& dataFolder, const juce::String& section, const juce::String& key, const juce::String& value);

    /** Removes one key and rewrites the file (also when nothing changed). */
    bool removeValue (const juce::File& dataFolder, const juce::String& section, const juce::String& key);

    /** The parsed file as it stands (any JSON kind); void when missing, empty or unparsable. */
    juce::var readRaw (const juce::File& dataFolder, const juce::String& section);
}
