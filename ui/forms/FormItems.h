#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    How the form dialog reads the items of a form description: the item types,
    the value rules (missing, string only, converted as juce::var converts) and
    the per-type keys that map to control settings. Pure functions of the
    description; nothing here needs a window. Any thread.
*/
namespace FormItems
{
    enum class Type { none, button, togglebox, label, combobox, slider, texteditor, fileselect, returnValue, timer, cmd };

    /** A form keeps at most this many controls; items that would add more are left out. */
    constexpr int maxControls = 2000;

    /** A combo box keeps at most this many entries; the rest are left out. */
    constexpr int maxComboEntries = 10000;

    /** A text editor holding more characters than this does not wrap words (JUCE's
        wrapping of one long word takes time that grows with its square). */
    constexpr int maxWrappedChars = 10000;

    /** A text editor keeps at most this many characters, however they came (the
        description, an update, typing or a paste); the rest is left out. JUCE draws
        a line's glyphs at fixed-point positions that overflow past about eight
        million pixels, lays the whole text out again at every change, and counts
        the characters of one word in 16 bits (a longer word breaks its caret,
        selection and count). */
    constexpr int maxEditorChars = 65535;

    /** The text of a label, button, toggle box or tooltip keeps at most this many characters. */
    constexpr int maxShownChars = 10000;

    /** A combo box entry, a button menu entry and a file selector's label keep at
        most this many characters (a list measures every entry it shows). */
    constexpr int maxEntryChars = 1000;

    /** A file selector's path has at most this many characters, the system's longest
        path; a longer one is left out whole, as a cut path would name another file. */
    constexpr int maxPathChars = 4096;

    /** The first `limit` characters of a text; `cut` is set when more were left out.
        Linear in the kept part. */
    juce::String cutText (const juce::String& text, int limit, bool& cut);

    /** Whether items of this type make a control (spacers, "return", "timer" and "cmd" do not). */
    bool isControl (Type type);

    /** The item type named by a "type" text, ignoring case; anything unknown is none (a spacer). */
    Type typeFromText (const juce::String& text);

    /** A key is missing when it is absent or JSON null. */
    bool has (const juce::var& item, const juce::Identifier& key);

    /** The value's int: doubles truncated and held to the int range (non-finite reads as 0). */
    int toInt (const juce::var& value);
    juce::int64 toInt64 (const juce::var& value);

    /** The value's double; non-finite values read as 0. */
    double toDouble (const juce::var& value);

    /** True and the key's value when present. */
    bool readBool (const juce::var& item, const juce::Identifier& key, bool& out);

    /** True and the text when the key holds a JSON string (string-only keys ignore other values). */
    bool readStringOnly (const juce::var& item, const juce::Identifier& key, juce::String& out);

    /** Label "just": "l..." left, "r..." right, anything else centred (case-sensitive). */
    juce::Justification justificationFor (const juce::String& just);

    /** Slider "style"; any other text gives the increment/decrement buttons. */
    juce::Slider::SliderStyle sliderStyleFor (const juce::String& style);

    struct TextBox
    {
        juce::Slider::TextEntryBoxPosition position = juce::Slider::NoTextBox;
        bool readOnly = true;
    };

    /** Slider "textpos": "t" above, "b" below (editable), "l" left, "r" right (read-only), else none. */
    TextBox textBoxFor (const juce::String& textpos);

    /** A value as the text a control shows: objects and arrays as one-line JSON (empty
        when too deep or self-containing to write), anything else as juce::var converts it. */
    juce::String toText (const juce::var& value);

    struct ComboItems
    {
        juce::StringArray entries;
        int leftOut = 0;            // entries past the limit
        bool entryCut = false;      // an entry was longer than maxEntryChars
    };

    /** Combo box "items": an array's elements as text, or a text split at every comma.
        Keeps the first `limit` entries and counts the others. Linear in the input. */
    ComboItems comboItems (const juce::var& items, int limit = maxComboEntries);

    /** The entry a pass selects: "index" when 0 or more, else the last entry equal to
        "default", else 0. May lie beyond the list (then nothing is selected). */
    int comboSelection (const juce::StringArray& entries, const juce::var& item);

    struct SliderRange
    {
        double minimum = 0, maximum = 1, interval = 0;
        int decimals = 0;
    };

    /** Slider "range". A minimum not below the maximum moves the maximum to max + interval;
        when that is still not above the minimum (no interval, or min far above max) the
        range is widened by one, so the slider never gets an empty range. */
    SliderRange sliderRange (const juce::var& range);

    /** The file selector's construction properties, in the order they are stored. */
    const juce::Array<juce::Identifier>& fileSelectorKeys();

    /** A selector path as a file: empty text is no file, a relative path is taken from the working folder. */
    juce::File fileFromPath (const juce::String& path);
}
