#pragma once

#include <atomic>
#include <functional>
#include <set>
#include <unordered_map>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/AppListener.h"
#include "core/CoreJSListener.h"
#include "ui/forms/DialogComponentListener.h"
#include "ui/forms/FileChooserRequests.h"
#include "ui/forms/FormItems.h"
#include "ui/forms/FormLayout.h"
#include "ui/forms/FormResult.h"

/**
    The main window's form dialog. A running script asks for a form through
    dialog(); the form's controls are built from its description, what the user
    does in them reaches the script's callback as events, a form can be updated
    in place from that callback, and the form's result goes back to the waiting
    call when a button with a return value ends it, the recipe is stopped or
    the application quits (poll (true)).

    Threads: dialog, the choosers and abortDialog are called from the script's
    worker ("Pool") thread. A request is handed over through atomic flags and
    served by the 100 ms timer on the message thread; the worker polls
    requestDone every 50 ms for as long as the timer runs, so stopping the
    timer releases it. An update (a dialog() call while a request is pending,
    normally from the script's callback on the message thread) never waits,
    nor does a new request made on the message thread, which cannot wait for
    its own timer (it shows nothing and leaves the result alone). abortDialog
    may come from any thread. Everything else runs on the message thread:
    the builder, the control listeners, the event queue (one producer, one
    consumer, both there) and the calls into the script.

    The builder sets control values without JUCE's own notifications and
    pushes the event itself where a change is reported, so events arrive in
    the order of the description.
*/
class DialogComponent : public juce::Component,
                        public DialogComponentListener,
                        public juce::Timer,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener,
                        public juce::Slider::Listener,
                        public juce::FilenameComponentListener,
                        public juce::TextEditor::Listener
{
public:
    class CustomViewport : public juce::Viewport
    {
    public:
        using juce::Viewport::Viewport;
        ~CustomViewport() override = default;
    };

    class ComponentsView : public juce::Component
    {
    public:
        ~ComponentsView() override = default;
    };

    DialogComponent();
    ~DialogComponent() override;

    // juce::Component
    void paint (juce::Graphics&) override;
    void resized() override;

    // DialogComponentListener (see the class notes for threads)
    void dialog (const juce::String& title, const juce::String& message, const juce::String& icon,
                 const juce::var& form, const juce::String& callbackName, juce::var& result) override;
    void openFileDialog (const juce::String& title, const juce::String& startFolder,
                         const juce::String& extensions, juce::String& chosen) override;
    void saveFileDialog (const juce::String& title, const juce::String& startFolder,
                         const juce::String& extensions, juce::String& chosen) override;
    void openFolderDialog (const juce::String& title, const juce::String& startFolder, juce::String& chosen) override;
    void openFilesFoldersDialog (const juce::String& title, const juce::String& startFolder,
                                 const juce::String& extensions, juce::var& result) override;
    void abortDialog() override;
    void setScriptJob (CoreJSListener* job) override;
    void removeScriptJob (CoreJSListener* job) override;

    // Control listeners (message thread): each pushes one event.
    void filenameComponentChanged (juce::FilenameComponent*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override {}

    /** dialog() short of waiting: stores the request (an update when one is pending) and
        answers true when a new form was asked for, whose result the caller then awaits. */
    bool requestDialog (const juce::String& title, const juce::String& message, const juce::String& icon,
                        const juce::var& form, const juce::String& callbackName);

    /** Stops the 100 ms timer, which releases a caller waiting for a request. Hides
        juce::Timer::stopTimer so the running state is also kept in an atomic that
        a waiting worker reads without a race. */
    void stopTimer();
    bool isTimerRunning() const noexcept                { return timerRunning.load(); }

    /** poll (false), the build and update requests, then the choosers. */
    void timerCallback() override;

    /** Delivers the timer call and pending events to the script, or ends the shown form
        (a button with a return value was clicked, an abort came, or finish is true). */
    void poll (bool finish);

    /** Queues one event; with 49 pending the event is dropped. */
    void pushEvent (const juce::var& event);

    /** Builds dialogForm as a new form (update false) or applies updateForm in place. */
    void buildForm (bool update);

    /** The size of the form's content view (the main window places the dialog by it). */
    juce::Rectangle<int> getContentBounds() const       { return componentsView.getLocalBounds(); }

    bool isDialogShown() const noexcept                 { return dialogShown.load(); }
    bool isRequestDone() const noexcept                 { return requestDone.load(); }
    juce::var getDialogResult() const                   { return dialogResult; }
    juce::String getTimerName() const                   { return timerName; }
    FileChooserRequests& getChoosers() noexcept         { return choosers; }

    /** The result the form would give now (controls in list order). */
    FormResult snapshot() const;

    /** The form timer's clock in milliseconds, 64-bit so it never wraps. Tests replace it. */
    std::function<juce::int64()> clock;

    /** Shows a button's popup menu synchronously, attached to the button; the chosen id,
        0 when dismissed. Tests replace it. */
    std::function<int (juce::Button&, juce::PopupMenu)> showMenu;

    juce::Array<AppListener*> appListeners;

    // The form's controls, each list in creation order; every control is a child of componentsView.
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::Array<juce::var> buttonReturns;
    juce::OwnedArray<juce::ComboBox> comboBoxes;
    juce::OwnedArray<juce::Slider> sliders;
    juce::OwnedArray<juce::ToggleButton> toggleButtons;
    juce::OwnedArray<juce::TextEditor> textEditors;
    juce::OwnedArray<juce::FilenameComponent> fileSelectors;
    juce::Array<juce::var> fileSelectorProps;
    juce::HashMap<juce::String, juce::var> buttonMenus { 101 };
    FormLayout::Extent contentExtent;

    ComponentsView componentsView;

private:
    /** The selector to configure for a "fileselect" item; rebuilt when a construction key changed. */
    juce::FilenameComponent* getOrCreateFileSelector (const juce::var& item, const juce::String& name, bool& rebuilt,
                                                      bool& labelCut, bool& pathLeftOut);

    // Controls by list and name, so a form of any size is built in linear time.
    template <typename Control>
    static juce::String indexKey (const juce::OwnedArray<Control>& list, const juce::String& name)
    {
        return juce::String::toHexString ((juce::pointer_sized_int) &list) + ":" + name;
    }

    template <typename Control>
    Control* lookUp (const juce::OwnedArray<Control>& list, const juce::String& name) const
    {
        const auto it = controlIndex.find (indexKey (list, name));
        return it == controlIndex.end() ? nullptr : static_cast<Control*> (it->second);
    }

    template <typename Control>
    void remember (const juce::OwnedArray<Control>& list, juce::Component* control)
    {
        controlIndex[indexKey (list, control->getName())] = control;
    }

    void clearControls();
    int countControls() const;
    bool hasControl (FormItems::Type type, const juce::String& name) const;

    /** Logs one line about the description, once per form and at most
        maxReportedProblems lines per form. */
    void report (const juce::String& line);
    static juce::String editorCutLine();
    /** Runs the call text in the script; false when the call was stopped at its
        time limit (the form's timer is then stopped, with a log line). */
    bool deliver (const juce::String& callText);
    void showDialogView();
    void hideDialogView();

    static juce::var makeEvent (const char* type, const juce::String& name);
    static juce::var textEditorEvent (juce::TextEditor&);
    static juce::var comboBoxEvent (juce::ComboBox&);
    static juce::var sliderEvent (juce::Slider&);
    static juce::var fileSelectorEvent (juce::FilenameComponent&);
    static juce::var toggleEvent (juce::Button&);

    std::atomic<bool> abortRequested { false }, dialogShown { false }, timerRunning { false };
    std::atomic<bool> requestDone { true }, buildRequested { false }, updateRequested { false };

    juce::CriticalSection requestLock;          // the request texts and forms below
    juce::String title, message, icon, callbackName;
    juce::var dialogForm, updateForm;

    juce::String timerName;
    juce::int64 timerTick = 0, timerStart = 0, timerInterval = 1000;

    juce::var dialogResult;
    juce::var returnValue;

    static constexpr int queueSize = 50;
    juce::AbstractFifo eventFifo { queueSize };
    juce::var eventQueue[queueSize];

    juce::Array<CoreJSListener*> scriptListeners;

    static constexpr size_t maxReportedProblems = 100;
    std::set<juce::String> reportedProblems;
    std::unordered_map<juce::String, juce::Component*> controlIndex;
    bool inTimer = false, menuShowing = false;
    bool timerHeld = false;     // a call was stopped: the update pending then starts no timer

    std::unique_ptr<juce::TextEditor::InputFilter> editorFilter;   // shared by every editor of the form
    CustomViewport viewport;
    FileChooserRequests choosers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogComponent)
};
