/*
 * Turns the snapshot into one result object keyed by name: "returns" first, then the buttons, then
 * each control list in turn.
 */
#include "ui/forms/FormResult.h"

juce::var FormResult::build() const
{
    juce::var result (new juce::DynamicObject());
    auto* object = result.getDynamicObject();

    object->setProperty ("returns", returnValue);

    for (auto& button : buttons)
    {
        if (button.hasMenu)
            object->setProperty (button.name, button.returns);
        else
            object->setProperty (button.name, returnValue == button.returns ? 1 : 0);
    }

    for (auto* list : { &toggles, &comboBoxes, &sliders, &textEditors, &fileSelectors })
        for (auto& entry : *list)
            object->setProperty (entry.first, entry.second);

    return result;
}
