#include "level/AudioTags.h"

#include <fileref.h>
#include <tfile.h>
#include <tpropertymap.h>

namespace AudioTags
{
namespace
{
    juce::String text (const TagLib::String& s)    { return juce::String::fromUTF8 (s.toCString (true)); }
}

bool copy (const juce::File& from, const juce::File& to)
{
    TagLib::FileRef in (from.getFullPathName().toRawUTF8(), false);
    if (in.isNull() || in.file() == nullptr)
        return true;    // a format TagLib does not know carries nothing it could copy

    const auto properties = in.file()->properties();
    if (properties.isEmpty())
        return true;

    TagLib::FileRef out (to.getFullPathName().toRawUTF8(), false);
    if (out.isNull() || out.file() == nullptr)
        return false;

    out.file()->setProperties (properties);
    return out.save();
}

juce::StringPairArray read (const juce::File& file)
{
    juce::StringPairArray tags;
    TagLib::FileRef ref (file.getFullPathName().toRawUTF8(), false);
    if (ref.isNull() || ref.file() == nullptr)
        return tags;

    for (const auto& entry : ref.file()->properties())
        if (! entry.second.isEmpty())
            tags.set (text (entry.first), text (entry.second.front()));
    return tags;
}
}
