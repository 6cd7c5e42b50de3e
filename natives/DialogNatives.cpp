/*
 * Turns script arguments into the operands of AppListener dialog and chooser operations, and
 * returns whatever the listeners leave in a by-reference answer. Each native reads its arguments
 * into locals, then runs callApp with a lambda that captures them by reference, so the answer
 * lands in a local before the native returns. The answer starts as false or as an empty path, and
 * that is what comes back when no listener sets it. getFormDialog and simpleForm only build a form
 * object.
 */
#include "natives/DialogNatives.h"
#include "core/ListenerArray.h"

namespace DialogNatives
{
namespace
{
    template <typename Callback>
    void callApp (Helpers& helpers, Callback&& callback)
    {
        ListenerArray::call (helpers.appListeners, std::forward<Callback> (callback));
    }

    // A missing or undefined callback name is passed empty, so the dialog's default applies.
    juce::String callbackName (const juce::var::NativeFunctionArgs& args, int k)
    {
        const auto v = NativeArgs::get (args, k);
        return NativeValues::isMissing (v) ? juce::String() : v.toString();
    }

    // Builds a var that holds a new DynamicObject with the given properties. The var takes
    // reference-counted ownership, so nothing is deleted here. Nested calls give nested objects,
    // as in simpleForm's bounds.
    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();

        for (auto& [key, value] : properties)
            o->setProperty (key, value);

        return juce::var (o);
    }

    struct ChooserArgs
    {
        juce::String title, startFolder, patterns;
    };

    // Arguments 1, 2 and 3 of every chooser except openFolderDialog, which reads no patterns.
    ChooserArgs chooserArgs (const juce::var::NativeFunctionArgs& args)
    {
        return { NativeArgs::text (args, 1), NativeArgs::text (args, 2), NativeArgs::text (args, 3) };
    }
}

juce::var dialog (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    juce::String title, message, icon, callback;
    juce::var form;

    // Title form: (title, message, icon, form, callback); otherwise (form, callback).
    if (NativeArgs::get (args, 2).isString() && NativeArgs::get (args, 3).isString())
    {
        // Example: ("Title", "Text", "info", form, "done") takes this branch. (form, "done") does
        // not, because argument 3 is then not a string, so argument 1 is read as the form.
        title = NativeArgs::text (args, 1);
        message = NativeArgs::text (args, 2);
        icon = NativeArgs::text (args, 3);
        form = NativeArgs::get (args, 4);
        callback = callbackName (args, 5);
    }
    else
    {
        form = NativeArgs::get (args, 1);
        callback = callbackName (args, 2);
    }

    juce::var result (false);
    // The lambda captures result by reference, so whatever a listener writes into it is what this
    // native returns.
    callApp (helpers, [&] (AppListener& l) { l.showDialog (title, message, icon, form, callback, result); });
    return result;
}

juce::var openFileDialog (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto a = chooserArgs (args);
    juce::String chosen;
    callApp (helpers, [&] (AppListener& l) { l.openFileDialog (a.title, a.startFolder, a.patterns, chosen); });
    return chosen;
}

juce::var saveFileDialog (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto a = chooserArgs (args);
    juce::String chosen;
    callApp (helpers, [&] (AppListener& l) { l.saveFileDialog (a.title, a.startFolder, a.patterns, chosen); });
    return chosen;
}

juce::var openFolderDialog (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto title = NativeArgs::text (args, 1);
    const auto startFolder = NativeArgs::text (args, 2);   // optional: absent reads as empty
    juce::String chosen;
    callApp (helpers, [&] (AppListener& l) { l.openFolderDialog (title, startFolder, chosen); });
    return chosen;
}

juce::var openFilesFoldersDialog (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto a = chooserArgs (args);
    juce::var result (false);
    callApp (helpers, [&] (AppListener& l) { l.openFilesFoldersDialog (a.title, a.startFolder, a.patterns, result); });
    return result;
}

juce::var getFormDialog (Helpers&, const juce::var::NativeFunctionArgs& args)
{
    // Only an undefined argument picks the default: okay text "okay", no cancel button (empty
    // text) and width 450.
    const auto okay = NativeArgs::get (args, 2);
    const auto cancel = NativeArgs::get (args, 3);
    const auto width = NativeArgs::get (args, 4);

    return simpleForm (NativeArgs::text (args, 1),
                       okay.isUndefined() ? juce::String ("okay") : okay.toString(),
                       cancel.isUndefined() ? juce::String() : cancel.toString(),
                       width.isUndefined() ? 450 : NativeValues::toInt (width));
}

juce::var simpleForm (const juce::String& header, const juce::String& okayText, const juce::String& cancelText,
                      int width)
{
    const bool withCancel = cancelText.isNotEmpty();
    // Example with width 450 and a cancel text: the okay button gets x 5 and w 220, the cancel
    // button x 225 and w 220. With width 451 the integer division gives the okay row 225, while
    // the cancel button's x becomes 225.5.
    const int okayRowWidth = withCancel ? width / 2 : width;

    auto form = object ({
        { "header", object ({ { "type", "text" }, { "label", header }, { "just", "l" },
                              { "bounds", object ({ { "x", 5 }, { "h", 150 }, { "w", width } }) } }) },
        { "button1", object ({ { "is_okay", true }, { "type", "button" }, { "grabfocus", true },
                               { "label", okayText }, { "returns", 1 },
                               { "bounds", object ({ { "x", 5 }, { "w", okayRowWidth - 5 } }) } }) },
    });

    // getDynamicObject is not null here, because object() stores a DynamicObject.
    if (withCancel)
        form.getDynamicObject()->setProperty ("button2",
            object ({ { "is_cancel", true }, { "type", "button" }, { "label", cancelText }, { "returns", 0 },
                      { "bounds", object ({ { "y", -1 }, { "x", width * 0.5 }, { "w", width * 0.5 - 5.0 } }) } }));

    return form;
}
}
