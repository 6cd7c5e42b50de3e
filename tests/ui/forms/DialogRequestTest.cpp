#include <thread>
#include "tests/ui/forms/DialogFormFixture.h"
#include "tests/support/ScriptJobRunner.h"
#include "tests/support/TestTime.h"

namespace
{
    /** A worker that asks for a form the way a script's thread does and keeps the answer. */
    struct FormWorker
    {
        FormWorker (DialogComponent& d, juce::String formJson, juce::String title = {}, juce::String message = {})
            : thread ([this, &d, formJson, title, message]
              {
                  d.dialog (title, message, "w", juce::JSON::parse (formJson), {}, result);
                  done = true;
              })
        {}

        ~FormWorker()       { thread.join(); }

        juce::var result { "untouched" };
        std::atomic<bool> done { false };
        std::thread thread;
    };

}

TEST_F (DialogFormTest, AWorkerWaitsForTheFormItAskedForAndGetsItsResult)
{
    FormWorker worker (dialog, R"({"name":{"type":"textedit","label":"Your name"}})", "Title", "Message");

    ASSERT_TRUE (MessagePump::until ([&] { return dialog.isDialogShown(); }));
    EXPECT_FALSE (worker.done.load());
    EXPECT_NE (find (dialog.labels, "name_label"), nullptr);

    find (dialog.textEditors, "name")->setText ("Ana", false);
    find (dialog.buttons, "okay")->triggerClick();

    ASSERT_TRUE (MessagePump::until ([&] { return worker.done.load(); }));
    EXPECT_EQ (juce::JSON::toString (worker.result, true),
               R"({"returns": 1, "okay": 1, "message_": "Message", "name": "Ana"})");
    EXPECT_TRUE (dialog.isRequestDone());
    EXPECT_FALSE (dialog.isDialogShown());
}

TEST_F (DialogFormTest, StoppingTheTimerReleasesAWaitingWorkerWithoutAnEarlierResult)
{
    {
        FormWorker first (dialog, R"({"okay_button":{"type":"button","returns":1}})");
        ASSERT_TRUE (MessagePump::until ([&] { return dialog.isDialogShown(); }));
        find (dialog.buttons, "okay_button")->triggerClick();
        ASSERT_TRUE (MessagePump::until ([&] { return first.done.load(); }));
        ASSERT_EQ ((int) first.result["okay_button"], 1);
    }

    // The next question is asked, and the application stops before it is answered
    // (even before it is built): the waiting call ends with no result, not the last "okay".
    FormWorker second (dialog, R"({"okay_button":{"type":"button","returns":1}})");
    EXPECT_TRUE (TestTime::waitFor ([&] { return ! dialog.isRequestDone(); }, 20000, 1));

    dialog.stopTimer();
    ASSERT_TRUE (MessagePump::until ([&] { return second.done.load(); }));
    EXPECT_TRUE (second.result.isVoid());
}

TEST_F (DialogFormTest, QuittingFinishesTheOpenFormWithItsCurrentResult)
{
    FormWorker worker (dialog, R"({"t":{"type":"togglebox","toggle":true},"ok":{"type":"button","returns":1}})");
    ASSERT_TRUE (MessagePump::until ([&] { return dialog.isDialogShown(); }));

    dialog.poll (true);
    ASSERT_TRUE (MessagePump::until ([&] { return worker.done.load(); }));
    EXPECT_EQ (juce::JSON::toString (worker.result, true), R"({"returns": null, "ok": 0, "t": true})");

    // With no form shown, finishing does nothing.
    dialog.poll (true);
    EXPECT_EQ (views.hidden, 1);
}

TEST_F (DialogFormTest, ANewFormAskedOnTheMessageThreadReturnsAtOnce)
{
    juce::var result ("untouched");
    dialog.dialog ("T", "M", {}, juce::JSON::parse ("{}"), {}, result);

    EXPECT_EQ (result, juce::var ("untouched"));
    EXPECT_TRUE (dialog.isRequestDone());
    dialog.timerCallback();
    EXPECT_FALSE (dialog.isDialogShown());
    EXPECT_EQ (views.shown, 0);
}

TEST_F (DialogFormTest, AnAbortBetweenTheRequestAndTheBuildIsNotLost)
{
    FormWorker worker (dialog, R"({"ok":{"type":"button","returns":1}})");

    // The request is made; the message thread has not ticked since (nothing pumps here).
    TestTime::waitFor ([&] { return ! dialog.isRequestDone(); }, 20000, 1);
    ASSERT_FALSE (dialog.isRequestDone());

    dialog.abortDialog();
    ASSERT_TRUE (MessagePump::until ([&] { return worker.done.load(); }));
    EXPECT_EQ (juce::JSON::toString (worker.result, true), R"({"returns": null, "ok": 0})");

    // An abort while no form is shown does not end the next one.
    dialog.abortDialog();
    FormWorker next (dialog, R"({"ok":{"type":"button","returns":1}})");
    ASSERT_TRUE (MessagePump::until ([&] { return dialog.isDialogShown(); }));
    MessagePump::idle (250);              // time for the earlier abort to end it, were it kept
    EXPECT_TRUE (dialog.isDialogShown());
    find (dialog.buttons, "ok")->triggerClick();
    ASSERT_TRUE (MessagePump::until ([&] { return next.done.load(); }));
    EXPECT_EQ ((int) next.result["returns"], 1);
}

// A real script: its dialog call waits on the worker, its callback runs on the message
// thread, updates the form in place, and the result reaches the script.
TEST_F (DialogFormTest, AScriptReceivesEventsUpdatesTheFormAndGetsTheResult)
{
    ScriptJobRunner runner;
    auto scriptJob = runner.make (ScriptJobRunner::recipe (R"(
var events = [];
var answer = null;
function main() {
    answer = dialog("Pick", "", "", {
        "go":    {"type":"button","label":"Go"},
        "level": {"type":"slider","range":{"min":0,"max":10},"value":3,"silent":true},
        "ok":    {"type":"button","label":"OK","returns":1}});
}
function dialog_callback(e) {
    events.push(e.type + ":" + e.name);
    if (e.name == "go")
        dialog("", "", "", {"status":{"type":"label","label":"clicked " + events.length}, "level":{"value":8}});
}
)"));

    // The dialog native of the running job is this form dialog.
    scriptJob->nativeHook = [this] (const juce::var::NativeFunctionArgs& a, juce::var& result)
    {
        if (a.arguments[2].toString() != "dialog")
            return false;
        dialog.dialog (a.arguments[3].toString(), a.arguments[4].toString(), a.arguments[5].toString(),
                       a.numArguments > 6 ? a.arguments[6] : juce::var(), {}, result);
        return true;
    };
    // Sees each call text on its way to the job.
    struct Forwarder : public CoreJSListener
    {
        void callScriptFunction (juce::String code, juce::var& result) override   { texts.add (code); job->callScriptFunction (code, result); }
        void abortScript (const juce::String& m) override                         { job->abortScript (m); }
        CoreJS* job = nullptr;
        juce::StringArray texts;
    } forwarder;
    forwarder.job = scriptJob.get();
    dialog.setScriptJob (&forwarder);

    runner.pool.addJob (scriptJob.get(), false);
    ASSERT_TRUE (MessagePump::until ([&] { return dialog.isDialogShown(); }));

    find (dialog.buttons, "go")->triggerClick();
    ASSERT_TRUE (MessagePump::until ([&] { return find (dialog.labels, "status") != nullptr; }));
    EXPECT_EQ (find (dialog.labels, "status")->getText(), "clicked 1");
    EXPECT_EQ (find (dialog.sliders, "level")->getValue(), 8.0);
    ASSERT_TRUE (MessagePump::until ([&] { return forwarder.texts.size() == 2; }));
    EXPECT_EQ (forwarder.texts[1], R"(dialog_callback({"type": "slider", "name": "level", "value": 8.0});)");

    find (dialog.buttons, "ok")->triggerClick();
    ASSERT_TRUE (MessagePump::until ([&] { return ! runner.pool.contains (scriptJob.get()); }));

    EXPECT_EQ (ScriptJobRunner::global (*scriptJob, "events"), R"(["button:go", "slider:level"])");
    EXPECT_EQ (ScriptJobRunner::global (*scriptJob, "answer"), R"({"returns": 1, "go": 0, "ok": 1, "level": 8.0})");
    dialog.removeScriptJob (&forwarder);
}
