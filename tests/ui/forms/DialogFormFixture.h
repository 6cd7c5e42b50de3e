#pragma once

#include <gtest/gtest.h>
#include "tests/support/JucePrinters.h"
#include "ui/forms/DialogComponent.h"
#include "tests/support/MessagePump.h"

/** Collects the call texts the form dialog delivers to a script job. */
struct RecordingScriptJob : public CoreJSListener
{
    void callScriptFunction (juce::String code, juce::var&) override      { calls.add (code); }
    void abortScript (const juce::String&) override {}

    juce::StringArray calls;
};

/** Counts the view switches the form dialog asks of the application and keeps its log lines. */
struct ViewSwitches : public AppListener
{
    void showDialogView() override                      { ++shown; }
    void hideDialogView() override                      { ++hidden; }
    void writeToLog (const juce::String& text) override { log.add (text); }
    int shown = 0, hidden = 0;
    juce::StringArray log;
};

/**
    A form dialog with a settable clock and a recording job. Forms are requested
    and ticks run by hand on the message thread, so nothing depends on timing.
*/
class DialogFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog.clock = [this] { return now; };
        dialog.setScriptJob (&job);
        dialog.appListeners.add (&views);
    }

    /** Requests a new form as dialog() does and runs the tick that builds it. */
    void show (const juce::String& formJson, const juce::String& title = {}, const juce::String& message = {})
    {
        ASSERT_TRUE (dialog.requestDialog (title, message, {}, juce::JSON::parse (formJson), {}));
        dialog.timerCallback();
        ASSERT_TRUE (dialog.isDialogShown());
    }

    /** An in-place update, as a script callback asks for it, applied at the next tick. */
    void update (const juce::String& formJson)
    {
        dialog.dialog ({}, {}, {}, juce::JSON::parse (formJson), {}, ignoredResult);
    }

    template <typename Control>
    static Control* find (const juce::OwnedArray<Control>& list, const juce::String& name)
    {
        for (auto* c : list)
            if (c->getName() == name)
                return c;
        return nullptr;
    }

    juce::int64 now = 1000;
    RecordingScriptJob job;
    ViewSwitches views;
    DialogComponent dialog;
    juce::var ignoredResult;
};
