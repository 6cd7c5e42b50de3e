/*
 * Builds the dialog description and the script call texts. prepareDialogForm works in three steps.
 * It copies the form's object items, putting a generated caption label before each labelled text
 * editor. It wraps the result with a header label and a read-only message editor when the form has
 * no label. Finally it adds an okay button when the form has none.
 */
#include "ui/forms/FormRequest.h"
#include "core/TextRules.h"

namespace FormRequest
{
namespace
{
    juce::var parseJoined (const juce::String& before, const juce::String& inserted, const juce::String& after)
    {
        // Nesting is limited, lone surrogate halves are kept, and only an object or an array is
        // accepted at the top level.
        return TextRules::readJson (before + inserted + after, { TextRules::maxJsonNesting, TextRules::SurrogatePairs::keepHalves,
                                                                 TextRules::JsonTop::objectOrArray }).value;
    }

    bool isObject (const juce::var& v)     { return v.getDynamicObject() != nullptr; }
}

juce::var prepareDialogForm (const juce::String& title, const juce::String& message, const juce::var& form)
{
    juce::var dialogForm = form;
    bool hadLabel = false, hadButton = false;

    if (auto* source = form.getDynamicObject())
    {
        juce::var second (new juce::DynamicObject());
        auto* target = second.getDynamicObject();

        for (auto& property : source->getProperties())
        {
            // Items that are not objects are not copied, and skipping one is enough to make the
            // copy smaller than the form.
            if (! isObject (property.value))
                continue;

            const auto type = property.value.getProperty ("type", {}).toString();
            hadLabel = hadLabel || type == "label";
            hadButton = hadButton || type == "button";

            // Example: an editor "name" with a label gets "name_label" set just before it, so the
            // caption comes first in property order.
            if (type == "textedit" && property.value.getDynamicObject()->hasProperty ("label"))
                target->setProperty (property.name.toString() + "_label",
                                     parseJoined ("{ \"type\" : \"label\", \"label\" : \"",
                                                  property.value.getProperty ("label", {}).toString(),
                                                  "\", \"multiline\" : true, \"wordwrap\" : true }"));

            target->setProperty (property.name, property.value);
        }

        // The copy is used only when its size differs. A form item whose name equals a generated
        // caption key replaces that caption and can leave the sizes equal, in which case the form
        // itself is used.
        if (target->getProperties().size() != source->getProperties().size())
            dialogForm = second;
    }

    if (! isObject (dialogForm))
        dialogForm = new juce::DynamicObject();

    if (! hadLabel && (title.isNotEmpty() || message.isNotEmpty()))
    {
        juce::var third (new juce::DynamicObject());
        auto* target = third.getDynamicObject();

        if (title.isNotEmpty())
            target->setProperty ("header_", parseJoined ("{ \"type\" : \"label\", \"label\" : \"", title, "\" }"));

        if (message.isNotEmpty())
            target->setProperty ("message_",
                                 parseJoined ("{ \"type\" : \"textedit\", \"readonly\" : true, \"multiline\" : true, "
                                              "\"bounds\" : { \"h\" : 80 }, \"text\" : \"", message, "\" }"));

        // header_ and message_ come first, and a form item with one of those names is dropped in
        // favour of the inserted one.
        for (auto& property : dialogForm.getDynamicObject()->getProperties())
            if (! target->hasProperty (property.name))
                target->setProperty (property.name, property.value);

        dialogForm = third;
    }

    // Only buttons the form itself carried count here. This object is the caller's own form object
    // when no copy was made.
    if (! hadButton)
        dialogForm.getDynamicObject()->setProperty ("okay",
            parseJoined ("{ \"type\" : \"button\", \"label\" : \"okay\", \"returns\" : 1 }", {}, {}));

    return dialogForm;
}

juce::String timerCallText (const juce::String& callbackName, const juce::String& timerName, juce::int64 elapsedMs)
{
    // The name is the script's own item key; escaped, it can only ever be a string.
    return callbackName + "({ \"name\" : \"" + juce::JSON::escapeString (timerName) + "\", \"ms\" : " + juce::String (elapsedMs) + " });";
}

// The event is written on one line with at most 15 decimal places.
juce::String eventCallText (const juce::String& callbackName, const juce::var& event)
{
    return callbackName + "(" + juce::JSON::toString (event, true, 15) + ");";
}
}
