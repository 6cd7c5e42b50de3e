// Builds a form from arbitrary bytes and updates it in place with more, the
// way a script's dialog call and its callback do, then ends it. The input is
// the new form's JSON, a zero byte, and the update's JSON (also used as the
// request's message text, which is joined into JSON unescaped). Checks what
// the form promises: the content stays inside int, every control is a child
// of the content view, the result names every control, and ending the form
// leaves nothing behind.
#include "ui/forms/DialogComponent.h"
#include "core/TextRules.h"

#include <cstring>

namespace
{
    void require (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }

    juce::var parse (const juce::String& text)
    {
        return TextRules::readJson (text, { TextRules::maxJsonNesting, TextRules::SurrogatePairs::keepHalves,
                                            TextRules::JsonTop::objectOrArray }).value;
    }

    /** Answers no menu: a fuzz run never shows a window. */
    int noMenu (juce::Button&, juce::PopupMenu)    { return 0; }

    struct CallCounter : public CoreJSListener
    {
        void callScriptFunction (juce::String code, juce::var&) override    { require (code.startsWith ("cb(") && code.endsWith (");")); }
        void abortScript (const juce::String&) override {}
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never destroyed: the fuzzer may end the process from inside a run.
    static auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (gui);

    // JUCE's JSON parser recurses per level; inputs stay small enough for any stack.
    if (size > 8192)
        return 0;

    const auto* bytes = reinterpret_cast<const char*> (data);
    const auto* split = static_cast<const char*> (std::memchr (bytes, 0, size));
    const size_t firstSize = split != nullptr ? (size_t) (split - bytes) : size;

    const auto first = juce::String::fromUTF8 (bytes, (int) firstSize);
    const auto second = split != nullptr ? juce::String::fromUTF8 (split + 1, (int) (size - firstSize - 1)) : juce::String();

    CallCounter job;
    juce::int64 now = 0;
    DialogComponent dialog;
    dialog.stopTimer();
    dialog.clock = [&now] { return now; };
    dialog.showMenu = noMenu;
    dialog.setScriptJob (&job);

    if (! dialog.requestDialog ("title", second, {}, parse (first), "cb"))
        return 0;

    dialog.timerCallback();
    require (dialog.isDialogShown());

    // Every control the builder made is clicked or changed once, as a user would.
    for (auto* b : dialog.buttons)
        dialog.buttonClicked (b);
    for (auto* t : dialog.toggleButtons)
        t->setToggleState (! t->getToggleState(), juce::sendNotificationSync);
    for (auto* s : dialog.sliders)
        s->setValue (s->getMaximum(), juce::sendNotificationSync);

    now += 1000;
    juce::var ignored;
    dialog.requestDialog ({}, {}, {}, parse (second), {});
    dialog.buildForm (true);
    dialog.poll (false);

    const auto content = dialog.getContentBounds();
    require (content.getWidth() >= 0 && content.getHeight() >= 0);

    int controls = dialog.labels.size() + dialog.buttons.size() + dialog.comboBoxes.size() + dialog.sliders.size()
                 + dialog.toggleButtons.size() + dialog.textEditors.size() + dialog.fileSelectors.size();
    require (dialog.componentsView.getNumChildComponents() == controls);
    require (dialog.buttonReturns.size() == dialog.buttons.size());
    require (dialog.fileSelectorProps.size() == dialog.fileSelectors.size());

    const auto result = dialog.snapshot().build();
    require (result.getDynamicObject() != nullptr && result.getDynamicObject()->hasProperty ("returns"));
    for (auto* s : dialog.sliders)
        require (result.getDynamicObject()->hasProperty (s->getName()) && s->getMinimum() < s->getMaximum());

    dialog.poll (true);
    require (! dialog.isDialogShown() && dialog.isRequestDone());
    require (dialog.componentsView.getNumChildComponents() == 0);
    return 0;
}
