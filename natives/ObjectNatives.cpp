/*
 * Implements the object, JSON and array natives that scripts call. Each handler reads its
 * arguments with NativeArgs::get. When an argument is not the object or array it needs, the
 * handler answers false or hands back its first argument unchanged. JSON text is read through
 * withOverflowingNumbersRewritten and TextRules::readJson, and written through
 * juce::JSON::toString, with compaction for one-line output. The property natives address a
 * property by its position through propertiesAt. Equality tests go through callComparison and
 * equalOrCancelled, so a stopped job ends the script rather than giving a half-made answer. Most
 * array natives change the given array in place.
 */
#include "natives/ObjectNatives.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

#include "core/TextRules.h"
#include "natives/NativeValues.h"

namespace ObjectNatives
{
namespace
{
    using Args = juce::var::NativeFunctionArgs;
    using NativeArgs::get;

    //==============================================================================
    bool isWalkable (const juce::var& v)
    {
        // objectToString and mergeObject answer false for a value that fails this test, before
        // serialising or cloning it.
        return TextRules::isWalkableValue (v, maxNesting);
    }

    /** As juce::NamedValueSet::set: an equal value of the same kind changes nothing. */
    bool isSameValue (const juce::var& current, const juce::var& value, ValueComparison& comparison)
    {
        // Kinds are compared first, so 1 and 1.0, or 1 and "1", always count as a change.
        // equalOrCancelled throws and ends the script if a stop cuts the comparison short.
        return current.hasSameTypeAs (value) && equalOrCancelled (comparison, current, value);
    }

    //==============================================================================
    /* JUCE's JSON reader adds up the digits of a number in a 64-bit integer
       (and of an exponent in an int) without a check. Before it reads a text,
       every number whose digits would overflow there is rewritten as the
       double it stands for. */
    juce::String withOverflowingNumbersRewritten (const juce::String& json)
    {
        // The longest int64 in digits; texts of equal length with no leading zeros order as their
        // numbers do.
        static const std::string longestInteger = "9223372036854775807";

        const std::string text = json.toStdString();
        std::string out;
        size_t copiedUpTo = 0;
        char quote = 0;

        for (size_t i = 0; i < text.size(); ++i)
        {
            const char c = text[i];

            if (quote != 0)
            {
                // Inside a quoted text a backslash skips the next character, so an escaped quote
                // does not end the text; both quote kinds open one.
                if (c == '\\')
                    ++i;
                else if (c == quote)
                    quote = 0;

                continue;
            }

            if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c >= '0' && c <= '9')
            {
                size_t j = i;
                std::string integer;

                // Leading zeros are not collected, so "00000000000000000001" is not taken for a
                // long number.
                for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j)
                    if (! integer.empty() || text[j] != '0')
                        integer += text[j];

                if (j < text.size() && text[j] == '.')
                    for (++j; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) {}

                size_t exponentDigits = 0;

                if (j < text.size() && (text[j] == 'e' || text[j] == 'E'))
                {
                    size_t k = j + 1;

                    if (k < text.size() && (text[k] == '+' || text[k] == '-'))
                        ++k;

                    const size_t digitsStart = k;

                    for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k)
                        if (exponentDigits > 0 || text[k] != '0')
                            ++exponentDigits;

                    // The exponent is taken in only when a digit follows its sign; otherwise j
                    // stays on the 'e'.
                    if (k > digitsStart)
                        j = k;
                }

                const bool integerOverflows = integer.size() > longestInteger.size()
                                               || (integer.size() == longestInteger.size() && integer > longestInteger);

                // Counts significant exponent digits only, so "1e00005" is left alone. "-1e99999"
                // has five digits: leadingDouble gives infinity, it becomes "1e400", and the '-'
                // copied earlier makes it "-1e400".
                if (integerOverflows || exponentDigits > 4)
                {
                    const double value = NativeValues::leadingDouble (juce::String (text.substr (i, j - i)));
                    char number[64];

                    if (std::isinf (value))
                        std::snprintf (number, sizeof (number), "1e400");     // read back as infinity
                    else if (value == 0)
                        std::snprintf (number, sizeof (number), "0.0");
                    else
                        std::snprintf (number, sizeof (number), "%.17e", value);

                    out.append (text, copiedUpTo, i - copiedUpTo);
                    out += number;
                    copiedUpTo = j;
                }

                // Moves past the whole number, whether or not it was rewritten, so its later
                // digits are not scanned as a new number.
                i = j - 1;
            }
        }

        // With no rewrite the given text comes back as it is.
        if (copiedUpTo == 0)
            return json;

        out.append (text, copiedUpTo, std::string::npos);
        return juce::String::fromUTF8 (out.data(), (int) out.size());
    }

    /** Drops the white space between JSON tokens, keeping string literals as they are. */
    juce::String withoutWhitespaceBetweenTokens (const juce::String& json)
    {
        const std::string text = json.toStdString();
        std::string out;
        out.reserve (text.size());
        bool inString = false;

        for (size_t i = 0; i < text.size(); ++i)
        {
            const char c = text[i];

            if (inString)
            {
                out += c;

                // An escape pair is copied whole, so \" inside a text does not end it. Only double
                // quotes are tracked, as the writer it follows uses no other.
                if (c == '\\' && i + 1 < text.size())
                    out += text[++i];
                else if (c == '"')
                    inString = false;
            }
            else if (c == '"')
            {
                inString = true;
                out += c;
            }
            else if (! NativeValues::isWhitespace ((juce::juce_wchar) (unsigned char) c))
            {
                out += c;
            }
        }

        return juce::String::fromUTF8 (out.data(), (int) out.size());
    }

    //==============================================================================
    juce::DynamicObject* objectOf (const juce::var& v)  { return v.getDynamicObject(); }

    /** The object's property set when the index names one of its properties. */
    juce::NamedValueSet* propertiesAt (const juce::var& object, const juce::var& index, int& position)
    {
        auto* o = objectOf (object);

        if (o == nullptr)
            return nullptr;

        // The index is read with toInt, so "2" reads as 2 and 1.9 as 1. A negative index or one at
        // or beyond the number of properties answers null.
        position = NativeValues::toInt (index);
        auto& properties = o->getProperties();
        return juce::isPositiveAndBelow (position, properties.size()) ? &properties : nullptr;
    }

    int indexArgument (const Args& args, int k, int whenMissing)
    {
        const auto v = get (args, k);
        // Void or undefined takes the default; anything else is read with toInt.
        return NativeValues::isMissing (v) ? whenMissing : NativeValues::toInt (v);
    }

    bool isComparable (const juce::var& v)
    {
        return v.isVoid() || v.isBool() || v.isInt() || v.isInt64() || v.isDouble() || v.isString();
    }

    /* JUCE's less-than on vars (texts by code points, everything else by its
       number), made safe to sort with: NaN sorts after every number and
       values that cannot be compared go last, so that an array of numbers
       always has a consistent order. A mix of texts and numbers has none; the
       sort used never leaves the array whatever the relation. */
    bool sortsBefore (const juce::var& a, const juce::var& b)
    {
        const bool ca = isComparable (a), cb = isComparable (b);

        // Two incomparable values are equivalent, and comparable values sort before incomparable
        // ones.
        if (! ca || ! cb)
            return ca && ! cb;

        if (a.isString() && b.isString())
            return a.toString().compare (b.toString()) < 0;

        // A text against a number compares by the text's leading number: "10abc" sorts after 9.
        const double x = NativeValues::toDouble (a), y = NativeValues::toDouble (b);

        // NaN sorts after every number, and two NaNs are equivalent.
        if (std::isnan (x) || std::isnan (y))
            return ! std::isnan (x) && std::isnan (y);

        return x < y;
    }
}

//==============================================================================
juce::var stringToObject (Helpers&, const Args& args)
{
    return TextRules::readJson (withOverflowingNumbersRewritten (NativeArgs::text (args, 1)),
                                { maxNesting, TextRules::SurrogatePairs::keepHalves, TextRules::JsonTop::anyValue }).value;
}

juce::var objectToString (Helpers&, const Args& args)
{
    const auto value = get (args, 1);
    const bool oneLine = (bool) get (args, 2);
    const auto decimalsArgument = get (args, 3);
    // The default applies only to a void argument; undefined reads as 0 decimals.
    const int decimals = decimalsArgument.isVoid() ? 15 : NativeValues::toInt (decimalsArgument);

    if (! isWalkable (value))
        return false;

    const auto text = juce::JSON::toString (value, oneLine, decimals);
    // Compaction applies only to one-line output; the multi-line text is returned as the writer
    // made it.
    return oneLine ? withoutWhitespaceBetweenTokens (text) : text;
}

juce::var removeProperty (Helpers&, const Args& args)
{
    const auto object = get (args, 1);

    if (auto* o = objectOf (object))
    {
        // The object itself comes back, whether or not it had the name, so the script sees the
        // change in the object it passed.
        o->removeProperty (NativeArgs::text (args, 2));
        return object;
    }

    return false;
}

juce::var mergeObject (Helpers&, const Args& args)
{
    const auto first = get (args, 1);
    const auto second = get (args, 2);

    // Both arguments must be objects and pass isWalkable; anything else answers false.
    if (objectOf (first) == nullptr || objectOf (second) == nullptr || ! isWalkable (first) || ! isWalkable (second))
        return false;

    const auto merged = first.clone();
    const auto additions = second.clone();
    auto* target = objectOf (merged);

    // Only names missing from the first object are added, so its own values win: {a:1,b:2} with
    // {b:3,c:4} gives {a:1,b:2,c:4}. The first argument's object gains nothing, since the
    // additions go into its clone.
    for (auto& property : objectOf (additions)->getProperties())
        if (! target->hasProperty (property.name))
            target->setProperty (property.name, property.value);

    return merged;
}

juce::var getObjectKeyIndex (Helpers&, const Args& args)
{
    // indexOf answers -1 for a missing name, while a non-object answers false.
    if (auto* o = objectOf (get (args, 1)))
        return o->getProperties().indexOf (NativeArgs::text (args, 2));

    return false;
}

juce::var getObjectKey (Helpers&, const Args& args)
{
    int index = 0;

    if (auto* properties = propertiesAt (get (args, 1), get (args, 2), index))
        return properties->getName (index).toString();

    return false;
}

juce::var getObjectValue (Helpers&, const Args& args)
{
    int index = 0;

    if (auto* properties = propertiesAt (get (args, 1), get (args, 2), index))
        return properties->getValueAt (index);

    return false;
}

juce::var setObjectKey (Helpers& helpers, const Args& args)
{
    const auto object = get (args, 1);
    int index = 0;

    if (auto* properties = propertiesAt (object, get (args, 2), index))
    {
        // The property moves to the end under its new name; a property that
        // already has that name takes the value in its own place instead.
        const auto value = properties->getValueAt (index);
        const auto oldName = properties->getName (index);
        const juce::Identifier newName (NativeArgs::text (args, 3));

        // Compared before anything changes, since a comparison cut short ends the script.
        auto comparison = callComparison (helpers);
        // With {a:1,b:2,c:3}, renaming position 0 to "x" gives {b:2,c:3,x:1}. Renaming it to "c"
        // gives {b:2,c:1}, with c keeping its place.
        const auto* existing = newName != oldName ? properties->getVarPointer (newName) : nullptr;
        const bool keepExisting = existing != nullptr && isSameValue (*existing, value, comparison);

        // When the new name equals the old one, existing is null and the property is set again
        // after removal, so it moves to the end: renaming position 0 of {a,b} to "a" gives {b,a}.
        properties->remove (oldName);

        if (auto* slot = properties->getVarPointer (newName))
        {
            if (! keepExisting)
                *slot = value;
        }
        else
        {
            properties->set (newName, value);
        }

        return object;
    }

    return false;
}

juce::var setObjectValue (Helpers& helpers, const Args& args)
{
    int index = 0;

    if (auto* properties = propertiesAt (get (args, 1), get (args, 2), index))
    {
        const auto value = get (args, 3);
        auto& current = *properties->getVarPointerAt (index);
        auto comparison = callComparison (helpers);

        // Answers false when nothing was written and true when the value changed; 1 written over
        // 1.0 counts as a change.
        if (isSameValue (current, value, comparison))
            return false;

        current = value;
        return true;
    }

    return false;
}

juce::var getObjectSize (Helpers&, const Args& args)
{
    if (auto* o = objectOf (get (args, 1)))
        return o->getProperties().size();

    return false;
}

juce::var toFixed (Helpers&, const Args& args)
{
    // The number passes through single precision on purpose: "0.1" with ten
    // decimals is "0.1000000015".
    const double parsed = NativeValues::leadingDouble (NativeArgs::text (args, 1));
    // The range is tested before the cast, because converting a double outside the float range is
    // undefined behaviour; "1e39" becomes infinity.
    const float value = std::isnan (parsed) ? std::numeric_limits<float>::quiet_NaN()
                      : parsed > FLT_MAX    ? std::numeric_limits<float>::infinity()
                      : parsed < -FLT_MAX   ? -std::numeric_limits<float>::infinity()
                                            : (float) parsed;
    // A count of 0 or below leaves the stream's default six significant digits, so
    // toFixed("3.14159", 0) answers "3.14159".
    const int decimals = juce::jmin (NativeValues::toInt (get (args, 2)), maxDecimals);

    // As juce::String (float, decimals), without its fixed 48-character buffer.
    std::ostringstream out;
    out.imbue (std::locale::classic());

    if (decimals > 0)
    {
        out.setf (std::ios_base::fixed);
        out.precision (decimals);
    }

    out << (double) value;
    return juce::String (out.str());
}

//==============================================================================
juce::var concatArray (Helpers&, const Args& args)
{
    const auto first = get (args, 1);
    auto* target = first.getArray();
    auto* source = get (args, 2).getArray();

    if (target != nullptr && source != nullptr)
    {
        const juce::Array<juce::var> additions (*source);   // the same array may be given twice
        // target is changed in place; with a non-array argument nothing changes, and the first
        // argument comes back as given.
        target->addArray (additions);
    }

    return first;
}

juce::var copywithinArray (Helpers&, const Args& args)
{
    const auto first = get (args, 1);

    if (auto* array = first.getArray())
    {
        const int length = array->size();
        const int target = NativeValues::toInt (get (args, 2));
        const int start = juce::jmax (0, indexArgument (args, 3, 0));
        const int end = juce::jmin (length, indexArgument (args, 4, length - 1));

        // Never outside the array: a negative target copies nothing, and the
        // copy stops at the array's end.
        if (target >= 0 && target < length && end > start)
        {
            // The count is capped so that the writes stop at the array's end: [1,2,3,4,5] with
            // target 0, start 3 and end 5 copies [4,5], giving [4,5,3,4,5].
            const int count = juce::jmin (end - start, length - target);
            // The source values are copied before any write, so overlapping ranges read the
            // originals: target 1, start 0 and end 3 on [1,2,3,4] gives [1,1,2,3].
            const juce::Array<juce::var> values (array->getRawDataPointer() + start, count);

            for (int i = 0; i < count; ++i)
                array->set (target + i, values.getReference (i));
        }
    }

    return first;
}

juce::var fillArray (Helpers&, const Args& args)
{
    const auto first = get (args, 1);

    if (auto* array = first.getArray())
    {
        const auto value = get (args, 2);
        const int start = juce::jmax (0, indexArgument (args, 3, 0));
        // A negative start reads as 0, the end is capped at the size, and a start at or past the
        // end writes nothing.
        const int end = juce::jmin (array->size(), indexArgument (args, 4, array->size()));

        for (int i = start; i < end; ++i)
            array->set (i, value);
    }

    return first;
}

juce::var lastindexofArray (Helpers& helpers, const Args& args)
{
    auto* array = get (args, 1).getArray();

    if (array == nullptr || array->isEmpty())
        return -1;

    const auto item = get (args, 2);
    const int last = array->size() - 1;
    int start = indexArgument (args, 3, last);

    // A missing, negative or too-large start searches from the last element: [1,2,1] with item 1
    // and start 1 checks position 1, then answers 0.
    if (start < 0 || start > last)
        start = last;

    auto comparison = callComparison (helpers);

    // The engine's == decides each match, and a stop during a comparison ends the script.
    for (int i = start; i >= 0; --i)
        if (equalOrCancelled (comparison, array->getReference (i), item))
            return i;

    return -1;
}

juce::var reverseArray (Helpers&, const Args& args)
{
    const auto first = get (args, 1);
    auto* array = first.getArray();

    if (array == nullptr)
        return first;

    juce::Array<juce::var> reversed;
    reversed.ensureStorageAllocated (array->size());

    for (int i = array->size(); --i >= 0;)
        reversed.add (array->getReference (i));

    // A new array in reverse order comes back, and the argument stays as it was.
    return reversed;
}

juce::var sortArray (Helpers&, const Args& args)
{
    const auto first = get (args, 1);
    auto* array = first.getArray();

    if (array == nullptr)
        return first;

    // A merge sort stays inside the array even where the order is inconsistent.
    if (array->size() > 1)
        std::stable_sort (array->begin(), array->end(), sortsBefore);

    // The argument itself is sorted in place, and a copy of it is returned.
    return juce::Array<juce::var> (*array);
}
}
