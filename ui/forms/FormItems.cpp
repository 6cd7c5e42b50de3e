/*
 * Implements the item reading rules. Type names are matched without regard to case, and has treats
 * absent, void and undefined values alike as missing. The number conversions turn non-finite
 * values into 0 and hold results inside the target range. cutText and comboItems walk text by
 * character pointer, so their cost follows what they read rather than the whole text. The slider,
 * combo and file selector helpers fall back to defaults instead of failing.
 */
#include "ui/forms/FormItems.h"
#include "core/TextRules.h"

#include <cmath>
#include <limits>

namespace FormItems
{
bool isControl (Type type)
{
    return type != Type::none && type != Type::returnValue && type != Type::timer && type != Type::cmd;
}

Type typeFromText (const juce::String& text)
{
    // Only the type name is lowered; the label, slider style and text box texts are matched with
    // case kept.
    const auto t = text.toLowerCase();

    if (t == "button")                          return Type::button;
    if (t == "togglebox")                       return Type::togglebox;
    if (t == "label" || t == "text")            return Type::label;
    if (t == "combobox")                        return Type::combobox;
    if (t == "slider")                          return Type::slider;
    if (t == "textedit" || t == "texteditor")   return Type::texteditor;
    if (t == "fileselect")                      return Type::fileselect;
    if (t == "return")                          return Type::returnValue;
    if (t == "timer")                           return Type::timer;
    if (t == "cmd")                             return Type::cmd;
    return Type::none;
}

bool has (const juce::var& item, const juce::Identifier& key)
{
    auto* object = item.getDynamicObject();
    if (object == nullptr)
        return false;

    // getVarPointer gives null for an absent key, and JSON null reads as a void var, so both count
    // as missing.
    auto* value = object->getProperties().getVarPointer (key);
    return value != nullptr && ! value->isVoid() && ! value->isUndefined();
}

juce::int64 toInt64 (const juce::var& value)
{
    if (value.isDouble())
    {
        const double d = (double) value;
        if (! std::isfinite (d))
            return 0;
        // Held inside the range a double can name exactly before the cast.
        return (juce::int64) juce::jlimit (-9.0e18, 9.0e18, d);
    }

    if (value.isString())
        return toInt64 (value.toString().getDoubleValue());

    return (juce::int64) value;
}

int toInt (const juce::var& value)
{
    if (value.isInt())
        return (int) value;

    // Example: 3e9 becomes 3000000000 as int64 and is then held to 2147483647.
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), toInt64 (value));
}

double toDouble (const juce::var& value)
{
    const double d = (double) value;
    return std::isfinite (d) ? d : 0.0;
}

bool readBool (const juce::var& item, const juce::Identifier& key, bool& out)
{
    if (! has (item, key))
        return false;

    out = (bool) item.getProperty (key, {});
    return true;
}

bool readStringOnly (const juce::var& item, const juce::Identifier& key, juce::String& out)
{
    if (! has (item, key))
        return false;

    const auto value = item.getProperty (key, {});
    // A present value that is not a string is refused and leaves out untouched; it is not
    // converted.
    if (! value.isString())
        return false;

    out = value.toString();
    return true;
}

juce::Justification justificationFor (const juce::String& just)
{
    if (just.startsWith ("l"))
        return juce::Justification::left;
    if (just.startsWith ("r"))
        return juce::Justification::right;
    return juce::Justification::centred;
}

juce::Slider::SliderStyle sliderStyleFor (const juce::String& style)
{
    if (style == "slider_h")    return juce::Slider::LinearHorizontal;
    if (style == "slider_v")    return juce::Slider::LinearVertical;
    if (style == "bar_h")       return juce::Slider::LinearBar;
    if (style == "bar_v")       return juce::Slider::LinearBarVertical;
    if (style == "rotary")      return juce::Slider::Rotary;
    if (style == "rotary_HD")   return juce::Slider::RotaryHorizontalDrag;
    if (style == "rotary_VD")   return juce::Slider::RotaryVerticalDrag;
    if (style == "rotary_HVD")  return juce::Slider::RotaryHorizontalVerticalDrag;
    return juce::Slider::IncDecButtons;
}

TextBox textBoxFor (const juce::String& textpos)
{
    // The boxes above and below are editable; the left and right boxes are read-only.
    if (textpos == "t")  return { juce::Slider::TextBoxAbove, false };
    if (textpos == "b")  return { juce::Slider::TextBoxBelow, false };
    if (textpos == "l")  return { juce::Slider::TextBoxLeft, true };
    if (textpos == "r")  return { juce::Slider::TextBoxRight, true };
    return { juce::Slider::NoTextBox, true };
}

juce::String toText (const juce::var& value)
{
    if (value.isObject() || value.isArray())
        return TextRules::isWalkableValue (value) ? juce::JSON::toString (value, true) : juce::String();

    return value.toString();
}

juce::String cutText (const juce::String& text, int limit, bool& cut)
{
    // Walked by pointer and only as far as the limit: a long text is never counted whole.
    auto p = text.getCharPointer();
    // Example: limit 3 with "ab" reads the terminator on the third step and returns the text
    // whole; with "abcd", p stops at 'd'.
    for (int i = 0; i < limit; ++i)
        if (p.getAndAdvance() == 0)
            return text;

    // A text exactly limit characters long ends here, so nothing is cut.
    if (p.isEmpty())
        return text;

    // cut is only ever set, never cleared, so comboItems can gather it across all of its entries.
    cut = true;
    return juce::String (text.getCharPointer(), p);
}

ComboItems comboItems (const juce::var& items, int limit)
{
    ComboItems result;

    if (auto* array = items.getArray())
    {
        // Example: an array of 12000 elements keeps 10000 entries and counts leftOut as 2000.
        const int kept = juce::jmin (limit, array->size());
        result.entries.ensureStorageAllocated (kept);
        for (int i = 0; i < kept; ++i)
            result.entries.add (cutText (toText (array->getReference (i)), maxEntryChars, result.entryCut));
        result.leftOut = array->size() - kept;
        return result;
    }

    // Split at every comma: no trimming, no quotes, empty pieces kept. Walked by pointer,
    // since indexing a UTF-8 string counts from its start every time.
    const auto text = toText (items);
    auto start = text.getCharPointer();

    // Example: "a,,b" gives "a", "" and "b", and an empty text gives one empty entry.
    for (auto p = start;; ++p)
    {
        const auto c = *p;
        if (c != ',' && c != 0)
            continue;

        // Pieces past the limit are only counted; no string is built for them.
        if (result.entries.size() < limit)
            result.entries.add (cutText (juce::String (start, p), maxEntryChars, result.entryCut));
        else
            ++result.leftOut;

        if (c == 0)
            return result;
        start = p + 1;
    }
}

int comboSelection (const juce::StringArray& entries, const juce::var& item)
{
    static const juce::Identifier index ("index"), defaultKey ("default");

    if (has (item, index))
    {
        // A negative index falls through to "default"; an index past the end is returned as it is.
        const int i = toInt (item.getProperty (index, {}));
        if (i >= 0)
            return i;
    }

    if (has (item, defaultKey))
    {
        const auto wanted = item.getProperty (defaultKey, {}).toString();
        // The search runs backwards, so the last equal entry wins.
        for (int i = entries.size(); --i >= 0;)
            if (entries[i] == wanted)
                return i;
    }

    return 0;
}

SliderRange sliderRange (const juce::var& range)
{
    SliderRange r;
    r.minimum = toDouble (range.getProperty ("min", {}));
    r.maximum = toDouble (range.getProperty ("max", {}));
    // A negative interval becomes 0, and decimals are held to the range 0 to 100.
    r.interval = juce::jmax (0.0, toDouble (range.getProperty ("interval", {})));
    r.decimals = juce::jlimit (0, 100, toInt (range.getProperty ("decimals", {})));

    // Example: min 5, max 5, interval 0.5 gives max 5.5; min 10, max 2, interval 1 gives 3, which
    // is still below, so max becomes 11. At 1e300, adding 1 changes nothing, so nextafter takes
    // the next double up.
    if (! (r.minimum < r.maximum))
    {
        r.maximum = r.maximum + r.interval;
        if (! (r.minimum < r.maximum))
            r.maximum = r.minimum + (r.interval > 0 ? r.interval : 1.0);
        if (! (r.minimum < r.maximum))
            r.maximum = std::nextafter (r.minimum, std::numeric_limits<double>::infinity());
    }
    return r;
}

const juce::Array<juce::Identifier>& fileSelectorKeys()
{
    static const juce::Array<juce::Identifier> keys { "dir", "saving", "wildcard", "suffix", "label", "editable" };
    return keys;
}

juce::File fileFromPath (const juce::String& path)
{
    if (path.isEmpty())
        return {};
    if (juce::File::isAbsolutePath (path))
        return juce::File (path);
    // The result depends on the process's working folder at the time of the call.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
}
