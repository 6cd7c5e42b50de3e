/*
 * Checks, through the DialogFormTest fixture, which dialog_callback texts a form dialog sends to
 * its script job and what result it keeps. Each test builds a form from JSON with show(), drives
 * controls or the clock by hand, then runs poll or timerCallback so that queued events reach the
 * recording job. The tests cover reports at build and on update, user actions, a limit of 49
 * events per tick, events dropped when a button ends the form, aborts, the form timer, a stopped
 * timer call, a missing job and the file browser.
 */
#include "tests/ui/forms/DialogFormFixture.h"

namespace
{
    // Wraps one event's JSON in the call text the dialog sends, e.g. cb ("{}") gives
    // "dialog_callback({});".
    juce::String cb (const juce::String& json)      { return "dialog_callback(" + json + ");"; }

    /** The first descendant of this type (that passes the test). */
    template <typename Type>
    Type* findChild (juce::Component& parent, std::function<bool (Type&)> test = nullptr)
    {
        // Searches depth first in child order, testing a child before its own descendants, so the
        // first match at any depth wins.
        for (auto* child : parent.getChildren())
        {
            // A null test accepts every child of the right type.
            if (auto* t = dynamic_cast<Type*> (child); t != nullptr && (test == nullptr || test (*t)))
                return t;
            if (auto* t = findChild<Type> (*child, test))
                return t;
        }
        return nullptr;
    }

    // Keeps the given order, so EXPECT_EQ on call lists checks the order of the calls as well as
    // their content.
    juce::StringArray list (std::initializer_list<juce::String> texts)
    {
        juce::StringArray a;
        for (auto& t : texts)
            a.add (t);
        return a;
    }
}

TEST_F (DialogFormTest, TheBuilderReportsInitialValuesInDescriptionOrderUnlessSilent)
{
    show (R"({
        "t":  {"type":"togglebox","toggle":false},
        "c":  {"type":"combobox","items":"a,b"},
        "s":  {"type":"slider","range":{"min":0,"max":10},"value":0},
        "e":  {"type":"textedit","text":"hi"},
        "f":  {"type":"fileselect","path":"/tmp/x"},
        "q":  {"type":"togglebox","toggle":true,"silent":true},
        "n":  {"type":"combobox"},
        "ok": {"type":"button","returns":1}
    })");
    // Delivers what the build queued: q is silent, n has no items, and neither the buttons nor f
    // report anything at build.
    dialog.poll (false);

    // A new file selector is made with its path and reports none.
    EXPECT_EQ (job.calls, list ({
        cb (R"({"type": "button", "name": "t", "toggle": false})"),
        cb (R"({"type": "combobox", "name": "c", "text": "a", "index": 0})"),
        cb (R"({"type": "slider", "name": "s", "value": 0.0})"),
        cb (R"({"type": "texteditor", "name": "e", "text": "hi"})") })) << job.calls.joinIntoString ("\n");

    // An update reports only what changes.
    job.calls.clear();
    // t, e and f are given the values they already have and stay quiet; only s moving from 0 to 3
    // and c's default becoming b are reported.
    update (R"({"t":{"toggle":false},"s":{"value":3},"e":{"text":"hi"},"c":{"default":"b"},"f":{"path":"/tmp/x"}})");
    // The tick applies the pending update, and the poll after it delivers what the update queued.
    dialog.timerCallback();
    dialog.poll (false);
    EXPECT_EQ (job.calls, list ({
        cb (R"({"type": "slider", "name": "s", "value": 3.0})"),
        cb (R"({"type": "combobox", "name": "c", "text": "b", "index": 1})") })) << job.calls.joinIntoString ("\n");
}

TEST_F (DialogFormTest, EveryControlReportsWhatTheUserDoes)
{
    // The name holds a space, a colon and both quote marks, so the reported path must be
    // JSON-escaped, which the expectation does with JSON::toString.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("a b:c'\"d.wav");
    show (R"({
        "go": {"type":"button","label":"Go"},
        "t":  {"type":"togglebox"},
        "c":  {"type":"combobox","items":"a,b","silent":true},
        "s":  {"type":"slider","range":{"min":0,"max":10,"interval":0.25}},
        "e":  {"type":"textedit"},
        "f":  {"type":"fileselect"},
        "m":  {"type":"button","menu":{"Open":1,"More":{"A":2,"B":3}}}
    })");
    dialog.poll (false);
    // Nothing is reported at build here. Yet c, although silent, reports the user's change below,
    // so "silent" only hides the value at build.
    ASSERT_TRUE (job.calls.isEmpty());

    juce::StringArray menuItems;
    // Stands in for the popup: it records each item as text=id and answers 3, the id of "B" inside
    // "More".
    dialog.showMenu = [&menuItems] (juce::Button&, juce::PopupMenu menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            menuItems.add (it.getItem().text + "=" + juce::String (it.getItem().itemID));
        return 3;
    };

    find (dialog.buttons, "go")->triggerClick();
    find (dialog.toggleButtons, "t")->triggerClick();
    // Draining before the combo box change keeps the events in the order the expectation lists.
    ASSERT_TRUE (MessagePump::drain());     // the clicks arrive as messages
    find (dialog.comboBoxes, "c")->setSelectedId (2, juce::sendNotificationSync);
    find (dialog.sliders, "s")->setValue (2.5, juce::sendNotificationSync);
    auto* editor = find (dialog.textEditors, "e");
    editor->insertTextAtCaret ("ab");
    ASSERT_TRUE (MessagePump::drain());     // so do the editor's change, return and escape
    // Return and escape each report the editor text again, plus their own flag.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (MessagePump::drain());
    find (dialog.fileSelectors, "f")->setCurrentFile (file, true, juce::sendNotificationSync);
    // Calling buttonClicked directly runs the stubbed showMenu synchronously; its answer 3 becomes
    // "menu": 3.
    dialog.buttonClicked (find (dialog.buttons, "m"));   // a menu button is not pressed through a click here
    dialog.poll (false);

    EXPECT_EQ (job.calls, list ({
        cb (R"({"type": "button", "name": "go"})"),
        cb (R"({"type": "button", "name": "t", "toggle": true})"),
        cb (R"({"type": "combobox", "name": "c", "text": "b", "index": 1})"),
        cb (R"({"type": "slider", "name": "s", "value": 2.5})"),
        cb (R"({"type": "texteditor", "name": "e", "text": "ab"})"),
        cb (R"({"type": "texteditor", "name": "e", "text": "ab", "return": true})"),
        cb (R"({"type": "texteditor", "name": "e", "text": "ab", "escape": true})"),
        cb ("{\"type\": \"fileselect\", \"name\": \"f\", \"path\": " + juce::JSON::toString (file.getFullPathName()) + "}"),
        cb (R"({"type": "button", "name": "m", "menu": 3})") })) << job.calls.joinIntoString ("\n");

    // With searchRecursively true, the submenu entry "More" is listed with id 0 before its own
    // items.
    EXPECT_EQ (menuItems, list ({ "Open=1", "More=0", "A=2", "B=3" }));

    // Aborted: a plain button without a return value reports 1, the menu button its own value (none).
    dialog.abortDialog();
    dialog.poll (false);
    EXPECT_FALSE (dialog.isDialogShown());
    // Buttons come first in the result, then the other controls with their last values. The JSON
    // text comparison also checks the key order.
    EXPECT_EQ (juce::JSON::toString (dialog.getDialogResult(), true),
               "{\"returns\": null, \"go\": 1, \"m\": null, \"t\": true, \"c\": \"b\", \"s\": 2.5, \"e\": \"ab\", \"f\": "
                   + juce::JSON::toString (file.getFullPathName()) + "}");
}

TEST_F (DialogFormTest, SixtyActionsInOneTickDeliverTheFirstFortyNineInOrder)
{
    show (R"({"s":{"type":"slider","range":{"min":0,"max":100}}})");
    auto* slider = find (dialog.sliders, "s");

    for (int i = 1; i <= 60; ++i)
        slider->setValue (i, juce::sendNotificationSync);

    dialog.poll (false);
    // Only values 1 through 49 arrive. Values 50 to 60 are dropped rather than carried to the next
    // poll, as the later single-change poll shows.
    ASSERT_EQ (job.calls.size(), 49);
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ (job.calls[i], cb (R"({"type": "slider", "name": "s", "value": )" + juce::String (i + 1) + ".0}"));

    // The queue is free again afterwards.
    job.calls.clear();
    slider->setValue (70, juce::sendNotificationSync);
    dialog.poll (false);
    EXPECT_EQ (job.calls.size(), 1);
}

TEST_F (DialogFormTest, EventsPendingWhenAButtonEndsTheFormAreDiscarded)
{
    show (R"({"s":{"type":"slider","range":{"min":0,"max":10}},
              "ok":{"type":"button","returns":2},"other":{"type":"button"},"same":{"type":"button","returns":2}})");
    dialog.poll (false);

    find (dialog.sliders, "s")->setValue (7, juce::sendNotificationSync);
    // ok has returns 2, so it ends the form, and the slider event still queued is dropped at the
    // tick.
    dialog.buttonClicked (find (dialog.buttons, "ok"));
    dialog.timerCallback();

    EXPECT_TRUE (job.calls.isEmpty());
    EXPECT_TRUE (dialog.isRequestDone());
    // "same" was never clicked yet reports 1, since its returns value equals the 2 that ended the
    // form; "other" reports 0.
    EXPECT_EQ (juce::JSON::toString (dialog.getDialogResult(), true),
               R"({"returns": 2, "ok": 1, "other": 0, "same": 1, "s": 7.0})");

    // The next form starts with an empty queue.
    show (R"({"e":{"type":"textedit"}})");
    // Nothing from the old form's slider change is left to deliver.
    dialog.poll (false);
    EXPECT_TRUE (job.calls.isEmpty());
}

TEST_F (DialogFormTest, AnAbortEndsTheFormWithAVoidReturn)
{
    show (R"({"withValue":{"type":"button","returns":1},"without":{"type":"button"}})");
    dialog.abortDialog();
    dialog.timerCallback();
    EXPECT_FALSE (dialog.isDialogShown());
    // After an abort, "returns" is null, the button with a returns value gets 0 and the one
    // without gets 1.
    EXPECT_EQ (juce::JSON::toString (dialog.getDialogResult(), true), R"({"returns": null, "withValue": 0, "without": 1})");
}

TEST_F (DialogFormTest, TimerCallsCarryTheElapsedTimeOnceATick)
{
    now = 1000;
    show (R"({"tick":{"type":"timer","ms":2500}})");

    now = 3499;
    dialog.poll (false);
    EXPECT_TRUE (job.calls.isEmpty());

    // At 3500 the 2500 ms period is complete. The reported ms is the time since the form was
    // shown, 3500 - 1000 = 2500.
    now = 3500;
    dialog.poll (false);
    now = 3600;
    dialog.poll (false);
    now = 9000;                   // periods missed are not made up
    dialog.poll (false);
    // A second poll at the same time sends nothing, so 9000 yields one call with 8000 = 9000 -
    // 1000.
    dialog.poll (false);

    EXPECT_EQ (job.calls, list ({ R"(dialog_callback({ "name" : "tick", "ms" : 2500 });)",
                                              R"(dialog_callback({ "name" : "tick", "ms" : 8000 });)" })) << job.calls.joinIntoString ("\n");
}

TEST_F (DialogFormTest, TheTimerRunsAtFiftyMillisecondsAtLeastAndOnA64BitClock)
{
    // Past the 32-bit millisecond counter's wrap, the elapsed time still counts up.
    now = 0xFFFFFF00LL;
    show (R"({"fast":{"type":"timer","ms":10}})");
    // 0x100 + 49 = 305 ms after the show, a span that crosses 2^32 ms; the call must report 305.
    now += 0x100 + 49;
    dialog.poll (false);
    // One more millisecond is far below the 50 ms floor, so this poll sends nothing even though
    // the timer asks for 10 ms.
    now += 1;
    dialog.poll (false);
    EXPECT_EQ (job.calls, list ({ R"(dialog_callback({ "name" : "fast", "ms" : 305 });)" })) << job.calls.joinIntoString ("\n");

    // A later timer replaces it, also in an update; a build without one has none.
    update (R"({"slow":{"type":"timer","ms":1000}})");
    dialog.timerCallback();
    EXPECT_EQ (dialog.getTimerName(), "slow");
    now += 1000;
    dialog.poll (false);
    // calls[1], because the fast tick from above is still in calls[0].
    EXPECT_TRUE (job.calls[1].startsWith ("dialog_callback({ \"name\" : \"slow\", \"ms\" : 1000 })"));
}

// A timer call that asks for its form again, timer and all (which would start
// the timer afresh), and then runs into the time limit: the timer stays
// stopped, and the rest of that update still applies. A later call that is
// not stopped may start a timer again.
TEST_F (DialogFormTest, ATimerStoppedForItsFormStaysStoppedWhateverTheStoppedCallQueued)
{
    // Records every call and lets onCall decide whether it counts as stopped; the dialog reads
    // that through wasLastCallStopped.
    struct StoppedCalls : public CoreJSListener
    {
        explicit StoppedCalls (std::function<bool (const juce::String&)> c) : onCall (std::move (c)) {}

        void callScriptFunction (juce::String code, juce::var&) override    { calls.add (code); stopped = onCall (code); }
        bool wasLastCallStopped() const noexcept override                  { return stopped; }
        void abortScript (const juce::String&) override {}

        std::function<bool (const juce::String&)> onCall;
        juce::StringArray calls;
        bool stopped = false;
    };

    // For a tick call, queues an update that asks for the same timer again, plus a label, and then
    // reports the call stopped.
    StoppedCalls looping ([this] (const juce::String& code)
    {
        if (! code.contains ("\"tick\""))
            return false;

        update (R"({"tick":{"type":"timer","ms":60},"note":{"type":"label","label":"queued"}})");
        return true;
    });
    dialog.setScriptJob (&looping);
    // Puts the recording job back even when an ASSERT leaves the test early.
    const juce::ScopeGuard restoreJob { [this] { dialog.setScriptJob (&job); } };

    show (R"({"tick":{"type":"timer","ms":60},"b":{"type":"button","label":"b"}})");
    // Each tick moves the clock on by exactly one 60 ms period before running the tick.
    auto tick = [this] { now += 60; dialog.timerCallback(); };

    tick();
    ASSERT_EQ (looping.calls.size(), 1);

    for (int i = 0; i < 20; ++i)
        tick();

    // Twenty more periods pass, yet the timer that the stopped call asked for again never calls
    // back.
    EXPECT_EQ (looping.calls.size(), 1) << looping.calls.joinIntoString ("\n");
    EXPECT_TRUE (views.log.contains ("form: the timer tick was stopped, since script code of its form was stopped"));
    EXPECT_NE (find (dialog.labels, "note"), nullptr) << "the rest of the stopped call's update applies";

    // An update that no stopped call queued may start the timer again.
    update (R"({"tick":{"type":"timer","ms":60}})");
    dialog.timerCallback();
    tick();
    // This update came from no stopped call, so the timer starts again and the next period brings
    // a second call.
    EXPECT_EQ (looping.calls.size(), 2) << looping.calls.joinIntoString ("\n");
}

TEST_F (DialogFormTest, NoJobMeansEventsGoNowhere)
{
    dialog.setScriptJob (nullptr);
    show (R"({"e":{"type":"textedit","text":"x"}})");
    dialog.poll (false);
    // Events made while no job was set are not held for the job set afterwards; this poll delivers
    // nothing.
    dialog.setScriptJob (&job);
    dialog.poll (false);
    EXPECT_TRUE (job.calls.isEmpty());
}

TEST_F (DialogFormTest, TheFileSelectorBrowsesWithJucesOwnBrowserAndReportsTheChoice)
{
    // The unused temporary name is made into a directory for the browser to open.
    const auto folder = juce::File::createTempFile ("form-browse");
    ASSERT_TRUE (folder.createDirectory());
    const auto chosen = folder.getChildFile ("a b:c'\"d.wav");
    ASSERT_TRUE (chosen.replaceWithText ("x"));

    show ("{\"f\":{\"type\":\"fileselect\",\"wildcard\":\"*.wav\",\"path\":" + juce::JSON::toString (folder.getFullPathName()) + "}}");
    dialog.poll (false);
    auto* selector = find (dialog.fileSelectors, "f");

    juce::Button* browse = nullptr;
    // The last Button among the selector's direct children is taken as the browse button.
    for (auto* child : selector->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child))
            browse = b;
    ASSERT_NE (browse, nullptr);
    browse->triggerClick();

    juce::FileBrowserComponent* browser = nullptr;
    juce::Component* box = nullptr;
    // The browser opens through messages, so the pump runs until a file chooser window holding a
    // FileBrowserComponent appears.
    MessagePump::until ([&]
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            {
                box = w;
                browser = findChild<juce::FileBrowserComponent> (*w);
            }
        return browser != nullptr;
    });
    ASSERT_NE (box, nullptr) << "the browse button opens JUCE's own file browser";
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->isSaveMode() == false);

    browser->setFileName (chosen.getFileName());
    // Finds the confirming button by matching the browser's action verb, so the test does not
    // depend on the label's exact text.
    auto* open = findChild<juce::TextButton> (*box, [&] (juce::TextButton& b) { return b.getButtonText() == browser->getActionVerb(); });
    ASSERT_NE (open, nullptr);
    open->triggerClick();

    // The choice reaches the job through messages, so the pump runs until a call is recorded.
    ASSERT_TRUE (MessagePump::until ([&] { return ! job.calls.isEmpty(); }));
    EXPECT_EQ (job.calls[0], "dialog_callback({\"type\": \"fileselect\", \"name\": \"f\", \"path\": "
                                 + juce::JSON::toString (chosen.getFullPathName()) + "});");
    // Removes the temporary folder and the chosen file inside it.
    folder.deleteRecursively();
}
