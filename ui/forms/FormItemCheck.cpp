/*
 * Checks one form item against per-type tables of expected value kinds and collects one readable
 * line per mismatch. problems picks the keys from the type the builder settled on, and check looks
 * up each key with FormItems::has, so absent or null keys never count. fits decides whether a
 * value is of the right kind, and line formats the message. The number fields inside "bounds" and
 * "range" are checked only once the outer value has passed as an object.
 */
#include "ui/forms/FormItemCheck.h"

namespace FormItemCheck
{
namespace
{
    using FormItems::Type;

    // The kinds a key accepts: text takes strings, numbers and booleans alike, and anything takes
    // every value.
    enum class Kind { boolean, number, string, text, object, textOrArray, anything };

    struct Key
    {
        const char* name;
        Kind kind;
    };

    const char* kindName (Kind kind)
    {
        switch (kind)
        {
            case Kind::boolean:      return "a boolean";
            case Kind::number:       return "a number";
            case Kind::string:       return "a string";
            case Kind::text:         return "a text";
            case Kind::object:       return "an object";
            case Kind::textOrArray:  return "a text or an array";
            // Never reaches a message, since fits accepts every value for anything.
            case Kind::anything:     break;
        }
        return "anything";
    }

    // Booleans are tested before numbers. Binary data is the case left over, because void and
    // undefined values are screened out by FormItems::has before any message is made.
    const char* valueName (const juce::var& v)
    {
        if (v.isBool())                                    return "a boolean";
        if (v.isInt() || v.isInt64() || v.isDouble())      return "a number";
        if (v.isString())                                  return "a string";
        if (v.isArray())                                   return "an array";
        if (v.isObject())                                  return "an object";
        if (v.isMethod())                                  return "a function";
        return "a binary value";
    }

    bool isNumber (const juce::var& v)      { return v.isInt() || v.isInt64() || v.isDouble(); }

    // Example: "visible": 1 fits boolean, and "label": 5 fails string but would fit text; an array
    // fits textOrArray but not text.
    bool fits (const juce::var& v, Kind kind)
    {
        switch (kind)
        {
            // Numbers are read as true and false the usual way; scripts often write 0 and 1.
            case Kind::boolean:      return v.isBool() || isNumber (v);
            case Kind::number:       return isNumber (v);
            case Kind::string:       return v.isString();
            case Kind::text:         return v.isString() || isNumber (v) || v.isBool();
            // Arrays are not dynamic objects, so "bounds": [0, 0, 10, 10] is reported.
            case Kind::object:       return v.getDynamicObject() != nullptr;
            case Kind::textOrArray:  return v.isArray() || fits (v, Kind::text);
            case Kind::anything:     break;
        }
        return true;
    }

    // Keys every control item has; the per-type tables follow.
    const std::vector<Key> commonKeys { { "bounds", Kind::object }, { "visible", Kind::boolean },
                                        { "enabled", Kind::boolean }, { "grabfocus", Kind::boolean },
                                        { "silent", Kind::boolean } };

    // The tables are function-local statics, built once on first use. none, returnValue and cmd
    // have no keys of their own and get the empty list.
    const std::vector<Key>& keysOf (Type type)
    {
        static const std::vector<Key> none;
        static const std::vector<Key> button { { "label", Kind::string }, { "returns", Kind::anything },
                                               { "is_okay", Kind::boolean }, { "is_cancel", Kind::boolean },
                                               { "menu", Kind::object } };
        static const std::vector<Key> togglebox { { "label", Kind::string }, { "toggle", Kind::boolean } };
        static const std::vector<Key> label { { "label", Kind::string }, { "just", Kind::string } };
        static const std::vector<Key> combobox { { "items", Kind::textOrArray }, { "default", Kind::text },
                                                 { "index", Kind::number } };
        static const std::vector<Key> slider { { "range", Kind::object }, { "value", Kind::number },
                                               { "style", Kind::string }, { "textpos", Kind::string } };
        // An editor's text may be any value: objects and arrays show as their JSON text.
        static const std::vector<Key> texteditor { { "multiline", Kind::boolean }, { "wordwrap", Kind::boolean },
                                                   { "text", Kind::anything }, { "default", Kind::anything },
                                                   { "label", Kind::string }, { "readonly", Kind::boolean } };
        static const std::vector<Key> fileselect { { "path", Kind::string }, { "dir", Kind::boolean },
                                                   { "saving", Kind::boolean }, { "wildcard", Kind::text },
                                                   { "suffix", Kind::text }, { "label", Kind::text },
                                                   { "editable", Kind::boolean } };
        static const std::vector<Key> timer { { "ms", Kind::number } };

        switch (type)
        {
            case Type::button:      return button;
            case Type::togglebox:   return togglebox;
            case Type::label:       return label;
            case Type::combobox:    return combobox;
            case Type::slider:      return slider;
            case Type::texteditor:  return texteditor;
            case Type::fileselect:  return fileselect;
            case Type::timer:       return timer;
            case Type::none:
            case Type::returnValue:
            case Type::cmd:         break;
        }
        return none;
    }

    /** The keys inside an object-valued key that are read as numbers. */
    std::vector<const char*> numberFieldsOf (const juce::String& key)
    {
        if (key == "bounds")    return { "x", "y", "w", "h" };
        if (key == "range")     return { "min", "max", "interval", "decimals" };
        return {};
    }

    juce::String line (const juce::String& name, const juce::String& key, Kind wanted, const juce::var& value)
    {
        // Example: name "ok", key "label", a string wanted, value 5 gives: form item "ok": "label"
        // should be a string, not a number.
        return "form item " + juce::JSON::toString (name) + ": \"" + key + "\" should be " + kindName (wanted)
               + ", not " + valueName (value);
    }

    void check (juce::StringArray& out, const juce::String& name, const juce::var& item, const Key& key)
    {
        const auto value = item.getProperty (key.name, {});
        // A key that is absent, void or undefined is skipped entirely.
        if (! FormItems::has (item, key.name))
            return;

        if (! fits (value, key.kind))
        {
            out.add (line (name, key.name, key.kind, value));
            // A value of the wrong outer kind stops here, so its fields are not checked as well.
            return;
        }

        // Example: "bounds": {"x": "10"} adds a line naming "bounds.x" as a string where a number
        // should be; missing or null fields are skipped.
        if (value.getDynamicObject() != nullptr)
            for (auto* field : numberFieldsOf (key.name))
                if (FormItems::has (value, field) && ! isNumber (value.getProperty (field, {})))
                    out.add (line (name, juce::String (key.name) + "." + field, Kind::number, value.getProperty (field, {})));
    }
}

juce::StringArray problems (const juce::String& name, const juce::var& item, const juce::String& typeText, Type type)
{
    juce::StringArray out;

    // Only a non-empty type text that matches nothing is reported; an item with no type becomes a
    // spacer without complaint.
    if (type == Type::none && typeText.isNotEmpty())
        out.add ("form item " + juce::JSON::toString (name) + ": unknown type " + juce::JSON::toString (typeText));

    // These types skip the common keys. Only timer has keys of its own ("ms"), so cmd and return
    // items never produce a line.
    if (type == Type::cmd || type == Type::returnValue || type == Type::timer)
    {
        for (auto& key : keysOf (type))
            check (out, name, item, key);
        return out;
    }

    // Spacers keep their place and visibility; controls read every common key.
    for (auto& key : commonKeys)
        if (type != Type::none || juce::String (key.name) == "bounds" || juce::String (key.name) == "visible")
            check (out, name, item, key);

    // Type keys follow the common ones, so a control's common-key lines come first; for a spacer
    // this adds nothing.
    for (auto& key : keysOf (type))
        check (out, name, item, key);

    return out;
}
}
