/*
 * Shows a form that a script describes as an object of named items, and reports what happens in it
 * back to the script. A caller thread hands the form over through dialog or requestDialog under
 * requestLock, clears requestDone and waits, while a 100 ms message-thread timer does the work:
 * each tick polls the open form, builds a requested form, applies a pending update, and serves the
 * file choosers. buildForm creates or updates controls by name; their listener callbacks push
 * events into a fixed FIFO, and poll later delivers those events and timer periods to the script
 * job as call texts. A return value, an abort or a finish makes poll snapshot the controls into
 * dialogResult, tear the form down and set requestDone, which releases the waiting caller. The
 * atomic flags (requestDone, buildRequested, updateRequested, abortRequested, dialogShown,
 * timerRunning) are what the two threads share beside the lock.
 */
#include "ui/forms/DialogComponent.h"

#include <chrono>
#include "core/ListenerArray.h"
#include "ui/forms/FormFileSelector.h"
#include "ui/forms/FormItemCheck.h"
#include "ui/forms/FormRequest.h"
#include "ui/look/SVLookAndFeel.h"

using FormItems::Type;

namespace
{
    // Keys read from each item object of a form description.
    const juce::Identifier typeKey ("type"), labelKey ("label"), visibleKey ("visible"), enabledKey ("enabled"),
        grabfocusKey ("grabfocus"), silentKey ("silent"), returnsKey ("returns"), isOkayKey ("is_okay"),
        isCancelKey ("is_cancel"), menuKey ("menu"), toggleKey ("toggle"), justKey ("just"), itemsKey ("items"),
        rangeKey ("range"), valueKey ("value"), styleKey ("style"), textposKey ("textpos"), multilineKey ("multiline"),
        wordwrapKey ("wordwrap"), textKey ("text"), defaultKey ("default"), readonlyKey ("readonly"),
        pathKey ("path"), dirKey ("dir"), savingKey ("saving"), wildcardKey ("wildcard"), suffixKey ("suffix"),
        editableKey ("editable"), msKey ("ms"), clearScreenKey ("clear_screen");

    /** The selector's full path; no text is no path (JUCE would name the working folder). */
    juce::String selectorPath (const juce::FilenameComponent& selector)
    {
        return selector.getCurrentFileText().isEmpty() ? juce::String() : selector.getCurrentFile().getFullPathName();
    }

    /** An item's "path", when it has one that is not too long for the system; `leftOut`
        is set for a longer one. */
    bool readSelectorPath (const juce::var& item, juce::String& path, bool& leftOut)
    {
        // Only a string "path" counts; leftOut is only ever set, never cleared, so one flag can
        // gather every too-long path of a form into one report.
        if (! FormItems::readStringOnly (item, pathKey, path))
            return false;
        if (path.length() <= FormItems::maxPathChars)
            return true;
        leftOut = true;
        return false;
    }

    // A monotonic clock for the form timer: the constructor installs it as `clock`, so changes of
    // the wall clock do not shift timer periods.
    juce::int64 steadyMilliseconds()
    {
        using namespace std::chrono;
        return (juce::int64) duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
    }

    // Kept in the editor's own properties: the wrap the item asked for, and the wrap last passed
    // to setMultiLine.
    const juce::Identifier wordWrapWantedProperty ("wordWrapWanted"), wordWrapAppliedProperty ("wordWrapApplied");

    /** Word wrap as the item asked for it, unless the editor holds (or is about to hold)
        more than FormItems::maxWrappedChars characters. JUCE keeps its wrap flag to
        itself, so the flag applied is kept beside the one asked for. */
    void applyWordWrap (juce::TextEditor& editor, int numChars)
    {
        auto& properties = editor.getProperties();
        // Example: an item asking for wrap in a multi-line editor about to hold more than
        // maxWrappedChars gets wrap false, while one within the limit gets true again.
        const bool wrap = (bool) properties[wordWrapWantedProperty] && editor.isMultiLine()
                          && numChars <= FormItems::maxWrappedChars;

        // setMultiLine is called only on a change, and keeps the editor's multi-line state while
        // it changes the wrap alone.
        if (wrap != (bool) properties[wordWrapAppliedProperty])
        {
            properties.set (wordWrapAppliedProperty, wrap);
            editor.setMultiLine (editor.isMultiLine(), wrap);
        }
    }

    /** Keeps typed and pasted text within FormItems::maxEditorChars, and ends the
        wrapping before it takes an editor past FormItems::maxWrappedChars. */
    struct EditorLimitFilter : public juce::TextEditor::InputFilter
    {
        // The callback is run each time input is cut; the constructor passes one that reports the
        // editor limit, which report logs once per form.
        explicit EditorLimitFilter (std::function<void()> cutReport) : onCut (std::move (cutReport)) {}

        juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override
        {
            // Characters that stay once the selection is replaced: 100 characters with 10
            // highlighted keep 90, so new input may add maxEditorChars minus 90; an editor already
            // at or past the limit takes nothing.
            const int kept = editor.getTotalNumChars() - editor.getHighlightedRegion().getLength();
            bool cut = false;
            auto text = FormItems::cutText (newInput, juce::jmax (0, FormItems::maxEditorChars - kept), cut);
            if (cut && onCut != nullptr)
                onCut();

            const int after = kept + text.length();
            // The wrap is dropped before the text goes in, judged by the length the editor will
            // have, so a long text is never laid out wrapped.
            if (after > FormItems::maxWrappedChars)
                applyWordWrap (editor, after);
            return text;
        }

        std::function<void()> onCut;
    };

    juce::String entryText (const juce::Identifier& name)
    {
        bool cut = false;
        // A menu entry's text is its property name, cut to FormItems::maxEntryChars.
        return FormItems::cutText (name.toString(), FormItems::maxEntryChars, cut);
    }

    /** The popup of a button's "menu" object: items, and one level of submenus. */
    juce::PopupMenu menuFromObject (const juce::var& menu)
    {
        juce::PopupMenu popup;

        // The caller makes sure the menu is an object; each property's value, as an integer,
        // becomes the item's result ID.
        for (auto& entry : menu.getDynamicObject()->getProperties())
        {
            // An object value becomes a submenu whose properties become its items; anything nested
            // inside those is read as an item's ID, not followed further.
            if (auto* sub = entry.value.getDynamicObject())
            {
                juce::PopupMenu subMenu;
                for (auto& item : sub->getProperties())
                    subMenu.addItem (FormItems::toInt (item.value), entryText (item.name), true, false);
                popup.addSubMenu (entryText (entry.name), subMenu);
            }
            else
            {
                popup.addItem (FormItems::toInt (entry.value), entryText (entry.name), true, false);
            }
        }
        return popup;
    }
}

//==============================================================================
DialogComponent::DialogComponent()
    : choosers (requestDone, [this] { return isTimerRunning(); })
{
    // The timer, the clock and the menu are set up here; the choosers share requestDone and are
    // told whether the tick still runs.
    setName ("DialogComponent");

    clock = steadyMilliseconds;
    // The modal menu call is kept behind a function object so buttonClicked has one place that
    // runs the modal loop; JUCE returns 0 when the menu is dismissed.
    showMenu = [] (juce::Button& button, juce::PopupMenu menu)
    {
        return menu.showMenu (juce::PopupMenu::Options().withTargetComponent (&button));
    };

    viewport.setName ({});
    viewport.setScrollBarsShown (true, true, true, true);
    addAndMakeVisible (viewport);
    // The viewport does not own the view; the view is a member and is detached again in the
    // destructor.
    viewport.setViewedComponent (&componentsView, false);

    // One filter serves every text editor; editors are given it without ownership, so it must
    // outlive them.
    editorFilter = std::make_unique<EditorLimitFilter> ([this] { report (editorCutLine()); });

    setSize (600, 400);
    // The flag is set before the timer starts, so a caller that asks for a form at once finds the
    // tick marked as running.
    timerRunning.exchange (true);
    startTimer (100);
}

DialogComponent::~DialogComponent()
{
    // Stopping first clears timerRunning, so a caller waiting in dialog stops waiting and receives
    // no result rather than hanging.
    stopTimer();
    // The controls go before the viewport lets go of the view that holds them.
    clearControls();
    viewport.setViewedComponent (nullptr, false);
}

//==============================================================================
void DialogComponent::paint (juce::Graphics& g)
{
    // Palette entries of the application's look-and-feel; under any other look-and-feel both
    // colours are transparent and nothing is painted.
    auto entry = [this] (int index)
    {
        if (auto* lf = dynamic_cast<SVLookAndFeel*> (&getLookAndFeel()))
            return lf->paletteColour (index);
        return juce::Colour (0x00000000);
    };

    g.fillAll (entry (3));
    g.setColour (entry (1));
    g.drawRect (getLocalBounds(), 1);
}

void DialogComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int cw = componentsView.getWidth(), ch = componentsView.getHeight();

    // The viewport takes the content's size, plus a scroll bar where the other dimension
    // overflows, clamped to this component and centred. Example: 600×400 with content 500×600:
    // height overflows, so width is 500 plus the bar, height 400, y 0.
    const int width = juce::jmin (w, cw + (h < ch ? viewport.getScrollBarThickness() : 0));
    const int height = juce::jmin (h, ch + (w < cw ? viewport.getScrollBarThickness() : 0));
    viewport.setBounds ((w - width) / 2, (h - height) / 2, width, height);
}

//==============================================================================
void DialogComponent::dialog (const juce::String& newTitle, const juce::String& newMessage, const juce::String& newIcon,
                              const juce::var& form, const juce::String& newCallbackName, juce::var& result)
{
    // The message thread cannot wait for its own timer: a new form asked there is not shown.
    if (requestDone.load() && juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // Only the texts are stored: no form is built, and result is left as the caller passed it.
        const juce::ScopedLock sl (requestLock);
        title = newTitle;
        message = newMessage;
        icon = newIcon;
        return;
    }

    // False while a form is still open: the form was kept as an update to that form and this call
    // returns at once with no result.
    if (! requestDialog (newTitle, newMessage, newIcon, form, newCallbackName))
        return;

    // Waits in 50 ms steps until poll has finished the form or the tick is stopped; in the latter
    // case dialogResult is still the empty value requestDialog set.
    while (! requestDone.load() && isTimerRunning())
        juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + 50);

    const juce::ScopedLock sl (requestLock);
    // The name is cleared so the next request can set its own: requestDialog only fills an empty
    // name.
    callbackName.clear();
    result = dialogResult;
}

bool DialogComponent::requestDialog (const juce::String& newTitle, const juce::String& newMessage, const juce::String& newIcon,
                                     const juce::var& form, const juce::String& newCallbackName)
{
    {
        const juce::ScopedLock sl (requestLock);
        title = newTitle;
        message = newMessage;
        icon = newIcon;

        // An open form keeps its callback: an update's name is not taken, and a request without
        // one gets "dialog_callback".
        if (callbackName.isEmpty())
            callbackName = newCallbackName.isNotEmpty() ? newCallbackName : juce::String ("dialog_callback");

        // An open form takes the new description as an update; a later one overwrites an earlier
        // one still pending, so only the newest is applied.
        if (! requestDone.load())
        {
            updateForm = form;
            updateRequested.exchange (true);
            return false;
        }

        // dialogForm is what the next tick's buildForm reads.
        dialogForm = FormRequest::prepareDialogForm (newTitle, newMessage, form);

        // A caller released before its form ends (the timer stopped) gets no result, never
        // the previous form's: an earlier "okay" must not answer a later question.
        dialogResult = juce::var();
    }

    // An abort from now on ends this form, also one that comes before the tick that builds it.
    abortRequested.exchange (false);
    // The build is asked for before requestDone is cleared, which is done last.
    buildRequested.exchange (true);
    requestDone.exchange (false);
    return true;
}

void DialogComponent::openFileDialog (const juce::String& t, const juce::String& start, const juce::String& patterns, juce::String& chosen)
{
    // Each chooser call goes through choosers, which the timer tick serves on the message thread;
    // the file dialog calls below work the same way.
    choosers.openFile (t, start, patterns, chosen);
}

void DialogComponent::saveFileDialog (const juce::String& t, const juce::String& start, const juce::String& patterns, juce::String& chosen)
{
    choosers.saveFile (t, start, patterns, chosen);
}

void DialogComponent::openFolderDialog (const juce::String& t, const juce::String& start, juce::String& chosen)
{
    choosers.openFolder (t, start, chosen);
}

void DialogComponent::openFilesFoldersDialog (const juce::String& t, const juce::String& start, const juce::String& patterns, juce::var& result)
{
    choosers.openFilesFolders (t, start, patterns, result);
}

void DialogComponent::stopTimer()
{
    // Cleared before JUCE's timer stops, so anyone checking the flag sees the tick as stopped from
    // now on.
    timerRunning.exchange (false);
    juce::Timer::stopTimer();
}

void DialogComponent::abortDialog()
{
    // Only a flag: the next poll ends the form with a result built from its controls, and
    // requestDialog clears it for a new form.
    abortRequested.exchange (true);
}

void DialogComponent::setScriptJob (CoreJSListener* job)
{
    // One script job at a time: any earlier job is dropped before the new one is added.
    scriptListeners.clear();
    ListenerArray::add (scriptListeners, job);
}

void DialogComponent::removeScriptJob (CoreJSListener* job)
{
    ListenerArray::remove (scriptListeners, job);
}

//==============================================================================
void DialogComponent::timerCallback()
{
    // A modal loop inside a tick (a chooser shown from a callback) or inside a button's
    // menu must not run the next tick: it could end the form under the caller's feet.
    if (inTimer || menuShowing)
        return;

    // Set for this tick only and restored on every way out.
    const juce::ScopedValueSetter<bool> busy (inTimer, true);

    // The open form is polled first, so one that has ended is torn down before a new form is built
    // in the same tick.
    poll (false);

    if (buildRequested.exchange (false))
    {
        buildForm (false);

        // An abort that came before this build found no form shown; the form is now shown, so it
        // ends in this same tick.
        if (abortRequested.load())
            poll (false);
    }

    // After the build, so an update that arrived before the form was built is laid on top of it in
    // this tick.
    if (updateRequested.exchange (false))
        buildForm (true);

    choosers.serve();
}

void DialogComponent::poll (bool finish)
{
    // No form shown: nothing to finish and no events or timer periods to deliver.
    if (! dialogShown.load())
        return;

    // The form ends on a return value (from a button with "returns" or a returnValue item), on an
    // abort, or when finish is asked.
    if (! returnValue.isVoid() || abortRequested.load() || finish)
    {
        // The controls are read before they are cleared, so the result holds their last state.
        dialogResult = snapshot().build();
        returnValue = juce::var();
        abortRequested.exchange (false);
        dialogShown.exchange (false);
        // Pending events of the ended form are dropped, and the slots let go of their values.
        eventFifo.reset();
        for (auto& slot : eventQueue)
            slot = juce::var();

        clearControls();
        componentsView.setSize (50, 50);
        hideDialogView();

        // Last, so the waiting call sees a finished form and the next request a clean one.
        requestDone.exchange (true);
        return;
    }

    juce::String callback;
    {
        // Copied under the lock, since requestDialog writes the name from the caller's thread.
        const juce::ScopedLock sl (requestLock);
        callback = callbackName;
    }

    // A tick of -1 means no timer or one that was stopped. Example: interval 200, elapsed 650
    // gives 3 periods; a tick at 1 delivers one call and jumps to 3, so missed periods come as one
    // call with the elapsed time.
    if (timerTick >= 0 && timerInterval > 0)
    {
        const auto elapsed = clock() - timerStart;
        const auto periods = elapsed / timerInterval;

        if (timerTick < periods)
        {
            timerTick = periods;

            // After a stopped call the window takes its input before anything more runs.
            if (! deliver (FormRequest::timerCallText (callback, timerName, elapsed)))
                return;
        }
    }

    // Events are delivered in the order they came, until the queue is empty or the form has ended;
    // a stopped call leaves the rest for later ticks.
    while (eventFifo.getNumReady() > 0 && dialogShown.load())
    {
        juce::var event;
        {
            // Read one slot at a time; the value is moved out, which leaves the slot empty.
            const auto scope = eventFifo.read (1);
            if (scope.blockSize1 > 0)
                event = std::move (eventQueue[scope.startIndex1]);
        }
        if (! deliver (FormRequest::eventCallText (callback, event)))
            return;
    }
}

bool DialogComponent::deliver (const juce::String& callText)
{
    // Every script listener is called; the call counts as stopped if any of them reports its last
    // call stopped.
    bool stopped = false;
    ListenerArray::call (scriptListeners, [&] (CoreJSListener& l)
    {
        juce::var ignored;
        l.callScriptFunction (callText, ignored);
        stopped = stopped || l.wasLastCallStopped();
    });

    // A timer whose call ran into the time limit would run into it again at once,
    // and the window would answer nothing in between. The update pending now,
    // which the stopped call may have queued, must not start it again.
    if (stopped)
        timerHeld = updateRequested.load();

    if (stopped && timerTick >= 0)
    {
        // The timer is switched off and logged once; a later form or update with a timer item
        // starts it again.
        timerTick = -1;
        ListenerArray::call (appListeners, [this] (AppListener& l)
        {
            l.writeToLog ("form: the timer " + timerName + " was stopped, since script code of its form was stopped");
        });
    }
    return ! stopped;
}

void DialogComponent::pushEvent (const juce::var& event)
{
    // With the queue full the event is dropped without a word.
    if (eventFifo.getFreeSpace() < 1)
        return;

    const auto scope = eventFifo.write (1);
    if (scope.blockSize1 > 0)
        eventQueue[scope.startIndex1] = event;
}

FormResult DialogComponent::snapshot() const
{
    FormResult r;
    r.returnValue = returnValue;

    for (int i = 0; i < buttons.size(); ++i)
    {
        const auto name = buttons[i]->getName();
        // buttonReturns runs parallel to buttons, one entry each, added when the button is
        // created.
        r.buttons.add ({ name, buttonReturns[i], buttonMenus.contains (name) });
    }

    for (auto* t : toggleButtons)
        r.toggles.add ({ t->getName(), t->getToggleState() });
    for (auto* c : comboBoxes)
        r.comboBoxes.add ({ c->getName(), c->getText() });
    for (auto* s : sliders)
        r.sliders.add ({ s->getName(), s->getValue() });
    for (auto* e : textEditors)
        r.textEditors.add ({ e->getName(), e->getText() });
    // A selector with empty text gives an empty path, not the working folder.
    for (auto* f : fileSelectors)
        r.fileSelectors.add ({ f->getName(), selectorPath (*f) });

    return r;
}

void DialogComponent::clearControls()
{
    // Children are detached before the lists are emptied, and every list runs parallel to its
    // index and side arrays, so all are cleared together; otherwise lookUp could find controls
    // that are gone.
    componentsView.removeAllChildren();
    labels.clear();
    buttons.clear();
    comboBoxes.clear();
    sliders.clear();
    toggleButtons.clear();
    textEditors.clear();
    fileSelectors.clear();
    buttonReturns.clear();
    buttonMenus.clear();
    fileSelectorProps.clear();
    controlIndex.clear();
}

void DialogComponent::showDialogView()
{
    ListenerArray::call (appListeners, [] (AppListener& l) { l.showDialogView(); });
}

void DialogComponent::hideDialogView()
{
    ListenerArray::call (appListeners, [] (AppListener& l) { l.hideDialogView(); });
}

//==============================================================================
juce::var DialogComponent::makeEvent (const char* type, const juce::String& name)
{
    // Every event carries its type and the control's name; the functions below add the control's
    // values.
    juce::var event (new juce::DynamicObject());
    event.getDynamicObject()->setProperty ("type", type);
    event.getDynamicObject()->setProperty ("name", name);
    return event;
}

juce::var DialogComponent::toggleEvent (juce::Button& button)
{
    auto event = makeEvent ("button", button.getName());
    // Only a button that toggles reports its state, so a plain text button's event has no
    // "toggle".
    if (button.getClickingTogglesState())
        event.getDynamicObject()->setProperty ("toggle", button.getToggleState());
    return event;
}

juce::var DialogComponent::comboBoxEvent (juce::ComboBox& box)
{
    auto event = makeEvent ("combobox", box.getName());
    event.getDynamicObject()->setProperty ("text", box.getText());
    // JUCE gives -1 when nothing is selected.
    event.getDynamicObject()->setProperty ("index", box.getSelectedItemIndex());
    return event;
}

juce::var DialogComponent::sliderEvent (juce::Slider& slider)
{
    auto event = makeEvent ("slider", slider.getName());
    event.getDynamicObject()->setProperty ("value", slider.getValue());
    return event;
}

juce::var DialogComponent::textEditorEvent (juce::TextEditor& editor)
{
    auto event = makeEvent ("texteditor", editor.getName());
    event.getDynamicObject()->setProperty ("text", editor.getText());
    return event;
}

juce::var DialogComponent::fileSelectorEvent (juce::FilenameComponent& selector)
{
    auto event = makeEvent ("fileselect", selector.getName());
    event.getDynamicObject()->setProperty ("path", selectorPath (selector));
    return event;
}

void DialogComponent::buttonClicked (juce::Button* button)
{
    // Only text buttons of the form are found; any other button gets -1 and sets no return value
    // and shows no menu.
    const int index = buttons.indexOf (dynamic_cast<juce::TextButton*> (button));
    if (index >= 0 && ! buttonReturns[index].isVoid())
        returnValue = buttonReturns[index];

    auto event = toggleEvent (*button);
    const auto name = button->getName();

    if (index >= 0 && buttonMenus.contains (name) && buttonMenus[name].getDynamicObject() != nullptr)
    {
        const auto popup = menuFromObject (buttonMenus[name]);
        // The modal menu may outlive this component, so it is checked before it is used again.
        juce::Component::SafePointer<juce::Component> alive (this);
        int chosen = 0;
        {
            // Ticks are held off while the menu is open and allowed again when it closes, even if
            // the menu throws.
            const juce::ScopedValueSetter<bool> modal (menuShowing, true);
            chosen = showMenu (*button, popup);
        }
        if (alive == nullptr)
            return;
        // The chosen item's ID, 0 when the menu was dismissed.
        event.getDynamicObject()->setProperty ("menu", chosen);
    }

    pushEvent (event);
}

void DialogComponent::comboBoxChanged (juce::ComboBox* box)                 { pushEvent (comboBoxEvent (*box)); }
void DialogComponent::sliderValueChanged (juce::Slider* slider)              { pushEvent (sliderEvent (*slider)); }
void DialogComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    applyWordWrap (editor, editor.getTotalNumChars());     // wraps again once short enough
    pushEvent (textEditorEvent (editor));
}

void DialogComponent::filenameComponentChanged (juce::FilenameComponent* f)  { pushEvent (fileSelectorEvent (*f)); }

void DialogComponent::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    auto event = textEditorEvent (editor);
    event.getDynamicObject()->setProperty ("return", true);
    pushEvent (event);
}

void DialogComponent::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    auto event = textEditorEvent (editor);
    event.getDynamicObject()->setProperty ("escape", true);
    pushEvent (event);
}

//==============================================================================
juce::FilenameComponent* DialogComponent::getOrCreateFileSelector (const juce::var& item, const juce::String& name, bool& rebuilt,
                                                                   bool& labelCut, bool& pathLeftOut)
{
    // rebuilt tells the caller that a new selector replaced the old one, so its path is reported
    // even if unchanged.
    rebuilt = false;
    const auto& keys = FormItems::fileSelectorKeys();

    auto construct = [this, &name, &labelCut] (const juce::File& file, const juce::var& props)
    {
        // A too-long label is cut and sets the caller's entry flag for the form's report.
        const auto label = FormItems::cutText (props["label"].toString(), FormItems::maxEntryChars, labelCut);
        auto* selector = new FormFileSelector (name, file, (bool) props["editable"], (bool) props["dir"],
                                                      (bool) props["saving"], props["wildcard"].toString(),
                                                      props["suffix"].toString(), label);
        selector->setName (name);
        componentsView.addAndMakeVisible (selector);
        fileSelectors.add (selector);
        // Registered for lookUp by name; its properties are stored at the same index, kept
        // parallel to fileSelectors.
        remember (fileSelectors, selector);
        fileSelectorProps.add (props);
        return selector;
    };

    juce::String path;
    // Read once for both creation and update; a path too long is treated as none and flagged.
    const bool hasPath = readSelectorPath (item, path, pathLeftOut);

    // The construction properties: the item's where it has them, else the fallback's, typed
    // as stored (booleans as booleans, texts as texts).
    auto propertiesFrom = [&item, &keys] (const juce::var& fallback)
    {
        juce::var props (new juce::DynamicObject());
        auto* p = props.getDynamicObject();
        for (auto& key : keys)
            p->setProperty (key, FormItems::has (item, key) ? item[key] : fallback[key]);
        // A missing property reads as false or empty text through these casts.
        for (auto* key : { &dirKey, &savingKey, &editableKey })
            p->setProperty (*key, (bool) p->getProperty (*key));
        for (auto* key : { &wildcardKey, &suffixKey, &labelKey })
            p->setProperty (*key, p->getProperty (*key).toString());
        return props;
    };

    auto* existing = lookUp (fileSelectors, name);
    if (existing == nullptr)
    {
        // A new selector is editable unless the item says otherwise; every other property comes
        // from the item or is empty.
        juce::var defaults (new juce::DynamicObject());
        defaults.getDynamicObject()->setProperty (editableKey, true);
        return construct (hasPath ? FormItems::fileFromPath (path) : juce::File(), propertiesFrom (defaults));
    }

    const int index = fileSelectors.indexOf (existing);
    const auto stored = fileSelectorProps[index];

    bool differs = false;
    // Only keys the item gives are compared, so an item that repeats the stored values, or gives
    // none of them, keeps the selector as it is.
    for (auto& key : keys)
        if (FormItems::has (item, key) && ! (item[key] == stored[key]))
            differs = true;

    if (! differs)
        return existing;

    // Without a path in the item the selector keeps its current file; empty text means no file.
    const auto file = hasPath ? FormItems::fileFromPath (path) : (existing->getCurrentFileText().isEmpty() ? juce::File() : existing->getCurrentFile());

    auto props = propertiesFrom (stored);
    // A directory choice the item does not set follows the file: an existing folder keeps a folder
    // selector.
    if (! FormItems::has (item, dirKey))
        props.getDynamicObject()->setProperty (dirKey, file.isDirectory());

    // These are constructor arguments, so the selector is built anew; its place, visibility and
    // enabled state are carried over.
    const auto bounds = existing->getBounds();
    const bool visible = existing->isVisible(), enabled = existing->isEnabled();

    componentsView.removeChildComponent (existing);
    // The index entry goes first, while the name still finds the old selector; its properties go
    // at the same index so the arrays stay parallel.
    controlIndex.erase (indexKey (fileSelectors, name));
    fileSelectorProps.remove (index);
    fileSelectors.remove (index);

    auto* selector = construct (file, props);
    selector->setBounds (bounds);
    selector->setVisible (visible);
    selector->setEnabled (enabled);
    rebuilt = true;
    return selector;
}

void DialogComponent::buildForm (bool update)
{
    // Only the update pending when a call was stopped is held back; a new form starts afresh.
    const bool keepTimerStopped = std::exchange (timerHeld, false) && update;

    // A form that already has a return value is not rebuilt; the next poll ends it.
    if (! returnValue.isVoid())
        return;

    juce::var form;
    {
        const juce::ScopedLock sl (requestLock);
        form = update ? updateForm : dialogForm;
    }

    // A description that is not an object changes no control.
    auto* description = form.getDynamicObject();
    if (description == nullptr)
    {
        repaint();
        return;
    }

    // A cleared form is laid out as a new one: items without bounds are placed too.
    const bool fresh = ! update || description->hasProperty (clearScreenKey);
    if (fresh)
    {
        clearControls();
        contentExtent.clear();
    }

    if (! update)
    {
        // A new form starts without a timer and with an empty set of logged problems, so its lines
        // are logged again.
        timerTick = -1;
        reportedProblems.clear();
    }

    FormLayout::Pass pass;
    juce::TextButton* okayButton = nullptr;
    juce::TextButton* cancelButton = nullptr;
    juce::Component::SafePointer<juce::Component> focusTarget;
    bool boundsSeen = false;
    // Counted from the controls that remain, so an update sees how many the form already has.
    int controlCount = countControls(), controlsLeftOut = 0, comboEntriesLeftOut = 0;
    bool shownCut = false, entryCut = false, pathLeftOut = false;

    // Texts past their limit are cut; one line per form names each limit.
    auto shown = [&shownCut] (const juce::String& text) { return FormItems::cutText (text, FormItems::maxShownChars, shownCut); };

    // A copy of the properties: a script callback cannot change them, but the walk
    // must not depend on the description staying as it is.
    const auto described = description->getProperties();

    for (auto& property : described)
    {
        const auto& item = property.value;
        // Properties that are not objects are not items and are skipped.
        if (item.getDynamicObject() == nullptr)
            continue;

        const auto name = property.name.toString();
        const auto typeText = FormItems::toText (item[typeKey]);
        auto type = FormItems::typeFromText (typeText);
        juce::Component* found = nullptr;

        // An update may name an existing control without its type.
        if (update && typeText.isEmpty())
        {
            // Lists are searched in this order, so a name used in two lists is taken as the first
            // one found.
            if      (auto* b = lookUp (buttons, name))        { found = b; type = Type::button; }
            else if (auto* c = lookUp (comboBoxes, name))     { found = c; type = Type::combobox; }
            else if (auto* s = lookUp (sliders, name))        { found = s; type = Type::slider; }
            else if (auto* t = lookUp (toggleButtons, name))  { found = t; type = Type::togglebox; }
            else if (auto* l = lookUp (labels, name))         { found = l; type = Type::label; }
            else if (auto* e = lookUp (textEditors, name))    { found = e; type = Type::texteditor; }
            else if (auto* f = lookUp (fileSelectors, name))  { found = f; type = Type::fileselect; }
        }

        // Past the limit, an item that would add a control is left out whole, place and all.
        if (FormItems::isControl (type) && found == nullptr && controlCount >= FormItems::maxControls && ! hasControl (type, name))
        {
            // hasControl lets through an item naming an existing control of its type, since it
            // adds nothing.
            ++controlsLeftOut;
            continue;
        }

        // Problems are logged but do not stop the item.
        for (auto& problem : FormItemCheck::problems (name, item, typeText, type))
            report (problem);

        // A cmd item builds nothing and takes no place.
        if (type == Type::cmd)
            continue;

        if (type == Type::returnValue)
        {
            // Setting a return value ends the form at the next poll.
            returnValue = item[valueKey];
            continue;
        }

        if (type == Type::timer)
        {
            if (keepTimerStopped)
                continue;

            timerName = name;
            timerTick = 0;
            // Intervals below 51 ms become 50: 30 gives 50, 51 stays 51. The tick count and start
            // restart, so periods count from now.
            timerInterval = FormItems::toInt64 (item[msKey]);
            if (timerInterval < 51)
                timerInterval = 50;
            timerStart = clock();
            continue;
        }

        // Placed before the type check, so an item of no known type still takes part in the
        // layout.
        const auto placement = FormLayout::place (item, fresh, pass, contentExtent);
        // Decides below whether the dialog view is shown at all.
        boundsSeen = boundsSeen || placement.hadBounds || fresh;

        if (type == Type::none)
            continue;

        // A silent item pushes no events for the values it sets itself.
        const bool silent = FormItems::has (item, silentKey) && (bool) item[silentKey];
        bool created = false;

        auto setCommon = [&] (juce::Component& c)
        {
            // Negative sizes are clamped to zero; visibility and enabled state change only when
            // the item gives a boolean.
            if (placement.placed)
                c.setBounds (placement.bounds.getX(), placement.bounds.getY(),
                             juce::jmax (0, placement.bounds.getWidth()), juce::jmax (0, placement.bounds.getHeight()));

            bool flag = false;
            if (FormItems::readBool (item, visibleKey, flag))
                c.setVisible (flag);
            if (FormItems::readBool (item, enabledKey, flag))
                c.setEnabled (flag);
        };

        // The listener is removed first so a control updated in place is never listened to twice.
        // The focus is given once the form shows (below): during a build nothing is on screen yet.
        auto focusAndListen = [&] (auto& control)
        {
            bool grab = false;
            if (FormItems::readBool (item, grabfocusKey, grab) && grab)
                focusTarget = &control;
            control.setWantsKeyboardFocus (true);

            control.removeListener (this);
            control.addListener (this);
        };

        auto make = [&] (auto& list, auto* existing)
        {
            using Control = std::remove_pointer_t<decltype (existing)>;
            // Reuses the control found by type-less lookup or by name; otherwise creates, names,
            // registers and counts a new one, and marks it created for the item's own case.
            auto* control = existing != nullptr ? existing : lookUp (list, name);
            if (control == nullptr)
            {
                control = new Control();
                control->setName (name);
                componentsView.addAndMakeVisible (control);
                list.add (control);
                remember (list, control);
                created = true;
                ++controlCount;
            }
            return control;
        };

        switch (type)
        {
            case Type::button:
            {
                auto* button = make (buttons, dynamic_cast<juce::TextButton*> (found));
                // The return value is fixed when the button is created; an update cannot change
                // it.
                if (created)
                    buttonReturns.add (item[returnsKey]);

                setCommon (*button);

                juce::String text;
                if (FormItems::readStringOnly (item, labelKey, text))
                    button->setButtonText (shown (text));

                bool flag = false;
                // Remembered for the swap after the walk.
                if (FormItems::readBool (item, isOkayKey, flag) && flag)
                    okayButton = button;
                if (FormItems::readBool (item, isCancelKey, flag) && flag)
                    cancelButton = button;

                // Set only when given as an object; an update without a menu keeps the old one.
                if (item[menuKey].getDynamicObject() != nullptr)
                    buttonMenus.set (name, item[menuKey]);

                focusAndListen (*button);
                break;
            }

            case Type::togglebox:
            {
                auto* toggle = make (toggleButtons, dynamic_cast<juce::ToggleButton*> (found));
                toggle->setClickingTogglesState (true);
                setCommon (*toggle);

                juce::String text;
                if (FormItems::readStringOnly (item, labelKey, text))
                    toggle->setButtonText (shown (text));

                bool wanted = false;
                if (FormItems::readBool (item, toggleKey, wanted))
                {
                    // An event goes out when the state changed or the toggle is new, so the script
                    // learns a new toggle's starting state.
                    const bool changed = toggle->getToggleState() != wanted;
                    toggle->setToggleState (wanted, juce::dontSendNotification);
                    if (! silent && (changed || created))
                        pushEvent (toggleEvent (*toggle));
                }

                focusAndListen (*toggle);
                break;
            }

            case Type::label:
            {
                auto* label = make (labels, dynamic_cast<juce::Label*> (found));
                // New labels are justified centred-left; "just" may override it.
                if (created)
                    label->setJustificationType (juce::Justification::centredLeft);

                setCommon (*label);

                juce::String text;
                if (FormItems::readStringOnly (item, labelKey, text))
                    label->setText (shown (text), juce::dontSendNotification);
                if (FormItems::readStringOnly (item, justKey, text))
                    label->setJustificationType (FormItems::justificationFor (text));
                break;
            }

            case Type::combobox:
            {
                auto* box = make (comboBoxes, dynamic_cast<juce::ComboBox*> (found));
                setCommon (*box);

                juce::StringArray entries;
                if (FormItems::has (item, itemsKey))
                {
                    auto items = FormItems::comboItems (item[itemsKey]);
                    comboEntriesLeftOut += items.leftOut;
                    entryCut = entryCut || items.entryCut;
                    entries = std::move (items.entries);
                    // The old entries are replaced; IDs are position plus 1, since JUCE item IDs
                    // must not be 0. Empty entries are skipped but keep their number: ["a", "",
                    // "c"] gives IDs 1 and 3.
                    box->clear (juce::dontSendNotification);
                    for (int i = 0; i < entries.size(); ++i)
                        if (entries[i].isNotEmpty())
                            box->addItem (entries[i], i + 1);
                }
                else
                {
                    // Walked once: the box's own index look-ups count from the start each time.
                    for (juce::PopupMenu::MenuItemIterator it (*box->getRootMenu(), true); it.next();)
                        if (it.getItem().itemID != 0)
                            entries.add (it.getItem().text);
                }

                const int index = FormItems::comboSelection (entries, item);
                const int id = box->getItemId (index);
                const bool changed = box->getSelectedId() != id;
                box->setSelectedId (id, juce::dontSendNotification);
                // A new box reports its selection only when it has items.
                if (! silent && (changed || (created && box->getNumItems() > 0)))
                    pushEvent (comboBoxEvent (*box));

                focusAndListen (*box);
                break;
            }

            case Type::slider:
            {
                auto* slider = make (sliders, dynamic_cast<juce::Slider*> (found));
                setCommon (*slider);

                if (item[rangeKey].getDynamicObject() != nullptr)
                {
                    // Range, step and shown decimals come from the range object together.
                    const auto range = FormItems::sliderRange (item[rangeKey]);
                    slider->setRange (range.minimum, range.maximum, range.interval);
                    slider->setNumDecimalPlacesToDisplay (range.decimals);
                }

                if (FormItems::has (item, valueKey))
                {
                    const double before = slider->getValue();
                    slider->setValue (FormItems::toDouble (item[valueKey]), juce::dontSendNotification);
                    // Compared after setValue, so a value the range clamps to the old one sends no
                    // event.
                    if (! silent && (created || slider->getValue() != before))
                        pushEvent (sliderEvent (*slider));
                }

                juce::String text;
                if (FormItems::readStringOnly (item, styleKey, text))
                    slider->setSliderStyle (FormItems::sliderStyleFor (text));
                else if (created)
                    slider->setSliderStyle (juce::Slider::IncDecButtons);

                if (FormItems::readStringOnly (item, textposKey, text))
                {
                    const auto box = FormItems::textBoxFor (text);
                    // The text box is 80 by 20 pixels.
                    slider->setTextBoxStyle (box.position, box.readOnly, 80, 20);
                }

                focusAndListen (*slider);
                break;
            }

            case Type::texteditor:
            {
                auto* editor = make (textEditors, dynamic_cast<juce::TextEditor*> (found));
                if (created)
                    if (auto* lf = dynamic_cast<SVLookAndFeel*> (&getLookAndFeel()))
                        editor->setFont (lf->uiFont.withHeight (18.0f));

                setCommon (*editor);

                if (created)
                    editor->setInputFilter (editorFilter.get(), false);

                // Wrapping is turned on only once the text is in place: a long text is
                // never laid out wrapped, not even for a moment.
                bool flag = false;
                if (FormItems::readBool (item, multilineKey, flag))
                {
                    bool wrap = false;
                    FormItems::readBool (item, wordwrapKey, wrap);
                    auto& editorProperties = editor->getProperties();
                    // Wrap is kept only if it was already applied; otherwise it stays off until
                    // the text is in and applyWordWrap runs below. Example: a new editor with wrap
                    // and 10 characters starts unwrapped, then wraps at that call.
                    const bool keep = flag && wrap && (bool) editorProperties[wordWrapAppliedProperty];
                    editorProperties.set (wordWrapWantedProperty, flag && wrap);
                    editorProperties.set (wordWrapAppliedProperty, keep);
                    editor->setMultiLine (flag, keep);
                    editor->setReturnKeyStartsNewLine (flag);
                }

                const bool hasText = FormItems::has (item, textKey);
                // "text" wins over "default" when both are given.
                if (hasText || FormItems::has (item, defaultKey))
                {
                    bool cut = false;
                    const auto text = FormItems::cutText (FormItems::toText (item[hasText ? textKey : defaultKey]),
                                                          FormItems::maxEditorChars, cut);
                    if (cut)
                        report (editorCutLine());
                    // An unchanged text sends no event.
                    if (text != editor->getText())
                    {
                        const int length = text.length();
                        // A text longer than maxWrappedChars turns wrap off before it is set.
                        if (length > FormItems::maxWrappedChars)
                            applyWordWrap (*editor, length);
                        editor->setText (text, false);
                        if (! silent)
                            pushEvent (textEditorEvent (*editor));
                    }
                }

                juce::String tooltip;
                // The label of a text editor is shown as its tooltip.
                if (FormItems::readStringOnly (item, labelKey, tooltip))
                    editor->setTooltip (shown (tooltip));

                if (FormItems::readBool (item, readonlyKey, flag))
                    editor->setReadOnly (flag);

                // Runs after text and read-only state are set, so wrap follows the final length.
                applyWordWrap (*editor, editor->getTotalNumChars());

                focusAndListen (*editor);
                // The caret ends after the text.
                editor->moveCaretToEnd();
                break;
            }

            case Type::fileselect:
            {
                bool rebuilt = false;
                auto* selector = getOrCreateFileSelector (item, name, rebuilt, entryCut, pathLeftOut);
                setCommon (*selector);

                bool flag = false;
                if (FormItems::readBool (item, editableKey, flag))
                {
                    selector->setFilenameIsEditable (flag);
                    const int index = fileSelectors.indexOf (selector);
                    // Stored too, so a later comparison in getOrCreateFileSelector sees the state
                    // now set.
                    if (auto* props = fileSelectorProps[index].getDynamicObject())
                        props->setProperty (editableKey, flag);
                }

                juce::String path;
                if (readSelectorPath (item, path, pathLeftOut))
                {
                    const auto file = FormItems::fileFromPath (path);
                    const bool changed = selectorPath (*selector) != file.getFullPathName();
                    selector->setCurrentFile (file, true, juce::dontSendNotification);
                    // A rebuilt selector reports its path even when unchanged.
                    if (! silent && (changed || rebuilt))
                        pushEvent (fileSelectorEvent (*selector));
                }

                focusAndListen (*selector);
                break;
            }

            case Type::none:
            case Type::returnValue:
            case Type::timer:
            case Type::cmd:
                break;
        }
    }

    // The okay button takes the right of the two places, or the lower one at the same x. Example:
    // okay at x 10, cancel at x 120: okay moves to 120, cancel to 10.
    if (okayButton != nullptr && cancelButton != nullptr && okayButton != cancelButton)
    {
        const auto okay = okayButton->getBounds(), cancel = cancelButton->getBounds();
        if (cancel.getX() > okay.getX() || (cancel.getX() == okay.getX() && okay.getY() < cancel.getY()))
        {
            okayButton->setBounds (cancel);
            cancelButton->setBounds (okay);
        }
    }

    // Summary lines gathered over the whole walk, each logged once per form through report.
    if (controlsLeftOut > 0)
        report ("form: at most " + juce::String (FormItems::maxControls) + " controls are shown, "
                + juce::String (controlsLeftOut) + " more left out");
    if (comboEntriesLeftOut > 0)
        report ("form: a combo box keeps at most " + juce::String (FormItems::maxComboEntries) + " entries, "
                + juce::String (comboEntriesLeftOut) + " more left out");

    if (shownCut)
        report ("form: a label, button or tooltip text keeps at most " + juce::String (FormItems::maxShownChars)
                + " characters, the rest is left out");
    if (entryCut)
        report ("form: a combo box entry, menu entry or file selector text keeps at most "
                + juce::String (FormItems::maxEntryChars) + " characters, the rest is left out");
    if (pathLeftOut)
        report ("form: a file selector path has at most " + juce::String (FormItems::maxPathChars)
                + " characters, a longer one is left out");

    const auto size = contentExtent.contentSize();
    // The view takes the extent of everything laid out so far; the viewport scrolls over it.
    componentsView.setSize (juce::jmax (0, size.x), juce::jmax (0, size.y));

    if (! update)
        dialogShown.exchange (true);

    if (boundsSeen)
        showDialogView();

    // Recentres the viewport on the new content size.
    resized();

    // Focus is given only once the control is on screen; the safe pointer covers a control removed
    // meanwhile.
    if (focusTarget != nullptr && focusTarget->isShowing())
        focusTarget->grabKeyboardFocus();

    repaint();
}

int DialogComponent::countControls() const
{
    return labels.size() + buttons.size() + comboBoxes.size() + sliders.size() + toggleButtons.size()
         + textEditors.size() + fileSelectors.size();
}

bool DialogComponent::hasControl (FormItems::Type type, const juce::String& name) const
{
    // Only the seven control types can have a control; the other types never add one.
    switch (type)
    {
        case Type::button:      return lookUp (buttons, name) != nullptr;
        case Type::togglebox:   return lookUp (toggleButtons, name) != nullptr;
        case Type::label:       return lookUp (labels, name) != nullptr;
        case Type::combobox:    return lookUp (comboBoxes, name) != nullptr;
        case Type::slider:      return lookUp (sliders, name) != nullptr;
        case Type::texteditor:  return lookUp (textEditors, name) != nullptr;
        case Type::fileselect:  return lookUp (fileSelectors, name) != nullptr;
        case Type::none:
        case Type::returnValue:
        case Type::timer:
        case Type::cmd:         break;
    }
    return false;
}

juce::String DialogComponent::editorCutLine()
{
    // Always the same text, so report logs it once per form however many editors cut their input.
    return "form: a text editor keeps at most " + juce::String (FormItems::maxEditorChars)
           + " characters, the rest is left out";
}

void DialogComponent::report (const juce::String& line)
{
    // Each line once per form, and not without end: a callback may repeat its update every tick.
    if (reportedProblems.size() > maxReportedProblems || reportedProblems.count (line) > 0)
        return;

    reportedProblems.insert (line);
    const auto text = reportedProblems.size() > maxReportedProblems
                          ? juce::String ("form: further mistakes in the description are not logged")
                          : line;

    ListenerArray::call (appListeners, [&text] (AppListener& l) { l.writeToLog (text); });
}
