/*
 * Copies and reads audio tags through TagLib's property maps. Every open is guarded by
 * fitsUnderCap, so TagLib never sees a file whose tag structures measure over maxTagBytes. copy
 * checks the cap, opens the source, and writes its whole property map into the destination,
 * reporting each way it can stop as a CopyResult. The props overload also stores that result by
 * name. read returns the first value of each property.
 */
#include "level/AudioTags.h"
#include "level/TagSizeCheck.h"

#include <fileref.h>
#include <tfile.h>
#include <tpropertymap.h>

namespace AudioTags
{
namespace
{
    // TagLib strings are taken through UTF-8 (toCString(true)), so non-Latin tag text reaches
    // juce::String intact.
    juce::String text (const TagLib::String& s)    { return juce::String::fromUTF8 (s.toCString (true)); }
}

bool fitsUnderCap (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return true;    // nothing a tag reader could read either
    // The extension is passed without its dot: for song.flac the measure gets "flac". Tags
    // measuring exactly maxTagBytes still pass.
    return TagSizeCheck::tagBytes (in, maxTagBytes, file.getFileExtension().fromFirstOccurrenceOf (".", false, false)) <= maxTagBytes;
}

CopyResult copy (const juce::File& from, const juce::File& to)
{
    if (! fitsUnderCap (from))
        return CopyResult::leftOut;

    // The false tells TagLib not to read audio properties; only the tag map is needed here.
    TagLib::FileRef in (from.getFullPathName().toRawUTF8(), false);
    if (in.isNull() || in.file() == nullptr)
        return CopyResult::nothing;    // a format TagLib does not know carries nothing it could copy

    const auto properties = in.file()->properties();
    if (properties.isEmpty())
        return CopyResult::nothing;

    TagLib::FileRef out (to.getFullPathName().toRawUTF8(), false);
    if (out.isNull() || out.file() == nullptr)
        return CopyResult::notSaved;

    out.file()->setProperties (properties);
    return out.save() ? CopyResult::copied : CopyResult::notSaved;
}

CopyResult copy (const juce::File& from, const juce::File& to, const juce::var& props)
{
    const auto result = copy (from, to);
    // When props holds no object, the outcome is only returned.
    if (auto* object = props.getDynamicObject())
        object->setProperty ("Output_Tags", result == CopyResult::copied  ? "copied"
                                          : result == CopyResult::nothing ? "none"
                                          : result == CopyResult::leftOut ? "left out" : "not saved");
    return result;
}

juce::StringPairArray read (const juce::File& file)
{
    juce::StringPairArray tags;
    if (! fitsUnderCap (file))
        return tags;

    TagLib::FileRef ref (file.getFullPathName().toRawUTF8(), false);
    if (ref.isNull() || ref.file() == nullptr)
        return tags;

    // Each property keeps only its first value, and a property with an empty value list is
    // skipped, so a file with several artists reports just the first.
    for (const auto& entry : ref.file()->properties())
        if (! entry.second.isEmpty())
            tags.set (text (entry.first), text (entry.second.front()));
    return tags;
}
}
