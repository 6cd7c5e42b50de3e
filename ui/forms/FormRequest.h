#pragma once

#include <juce_core/juce_core.h>

/**
    The texts around a form dialog request: the description that a new dialog
    is built from (title label, message text, editor captions, the default
    "okay" button) and the call texts that carry events and timer calls into
    the script. Pure; any thread.
*/
namespace FormRequest
{
    /** The description of a new dialog for a request's title, message and form. The
        added items are parsed from joined texts without escaping (a "\n" in the text
        becomes a line break; a text that breaks the JSON gives no item). When nothing
        had to be inserted or left out the form object itself is returned (and gets
        the "okay" item). */
    juce::var prepareDialogForm (const juce::String& title, const juce::String& message, const juce::var& form);

    /** callback({ "name" : "<timer>", "ms" : <elapsed> }); */
    juce::String timerCallText (const juce::String& callbackName, const juce::String& timerName, juce::int64 elapsedMs);

    /** callback(<event as one-line JSON>); */
    juce::String eventCallText (const juce::String& callbackName, const juce::var& event);
}
