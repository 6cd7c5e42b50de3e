#pragma once

#include "ui/forms/FormItems.h"

/**
    Finds the mistakes in one form item that the builder would otherwise pass
    over in silence: a "type" that names no item type, and a key of the item's
    type whose value is of the wrong kind (text for a number, a number for a
    string-only key, anything but an object for "bounds"...). The form is still
    built as the reading rules say; these lines only tell the recipe's author.
    Pure; any thread.
*/
namespace FormItemCheck
{
    /** One line per mistake, each naming the item and the key. `typeText` is the item's
        own "type" text, `type` the type the builder settled on (an update may find it
        from an existing control of the item's name). */
    juce::StringArray problems (const juce::String& name, const juce::var& item,
                                const juce::String& typeText, FormItems::Type type);
}
