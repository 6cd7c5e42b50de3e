#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "natives/ToolRunner.h"
#include "tests/support/RecordingAppListener.h"

/**
    The running job as the tool runner sees it, for tests: the application on
    a temporary data folder, and a script side that evaluates each callback
    text in a real JavaScript engine, where cmd_callback records its arguments
    and answers through answerFor(n, app, text), which a test may redefine.
*/
struct ScriptSide : public CoreJSListener
{
    ScriptSide()
    {
        engine.execute ("var calls = [];"
                        "function answerFor (n, app, text) { return 0; }"
                        "function cmd_callback (app, text) { calls.push ([app, text]); return answerFor (calls.length, app, text); }");
    }

    void callScriptFunction (juce::String code, juce::var& result) override
    {
        {
            const juce::ScopedLock sl (lock);
            times.add (juce::Time::getMillisecondCounterHiRes());
            codes.add (code);
        }
        if (onCall != nullptr)
            onCall (code);

        juce::Result r = juce::Result::ok();
        result = engine.evaluate (code, &r);
        EXPECT_TRUE (r.wasOk()) << r.getErrorMessage() << " in " << code;
    }

    void abortScript (const juce::String&) override {}

    void define (const juce::String& js)
    {
        const auto r = engine.execute (js);
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    /** The texts cmd_callback received, in order. */
    juce::StringArray texts()
    {
        juce::StringArray out;
        if (auto* calls = engine.evaluate ("calls").getArray())
            for (auto& c : *calls)
                out.add (c[1].toString());
        return out;
    }

    juce::StringArray apps()
    {
        juce::StringArray out;
        if (auto* calls = engine.evaluate ("calls").getArray())
            for (auto& c : *calls)
                out.add (c[0].toString());
        return out;
    }

    std::function<void (const juce::String& code)> onCall;   // sees each call text first
    juce::JavascriptEngine engine;
    juce::CriticalSection lock;
    juce::Array<double> times;
    juce::StringArray codes;
};

struct ToolFixture : public ::testing::Test
{
    RecordingAppListener app { RecordingAppListener::Stores::onDisk };
    ScriptSide script;
    juce::File bin;

    std::array<juce::String, 32> slots;
    juce::AbstractFifo fifo { 32 };
    juce::HashMap<juce::String, juce::String> fingerprints;
    std::atomic<bool> exitRequested { false };

    // Short rounds, so the tests do not wait out seconds.
    ToolRunTiming timing { 100, 50, 200, 500 };

    void SetUp() override
    {
        app.answerDialogsWith ({});      // a form that gets no answer
        bin = app.folder.getChildFile ("bin");
        bin.createDirectory();
        app.setStoreValue ("allowed_folders", "bin", bin.getFullPathName());
    }

    /** A /bin/sh script in the given folder (the bin folder by default), executable. */
    juce::File writeScript (const juce::String& fileName, const juce::String& body, juce::File folder = {})
    {
        if (folder == juce::File())
            folder = bin;
        folder.createDirectory();
        auto f = folder.getChildFile (fileName);
        f.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
        ::chmod (f.getFullPathName().toRawUTF8(), 0755);
        return f;
    }

    /** A whitelisted tool: a script registered in "allowed_apps" under its name. */
    juce::File tool (const juce::String& name, const juce::String& body)
    {
        auto f = writeScript (name + ".sh", body);
        app.setStoreValue ("allowed_apps", name, f.getFullPathName());
        return f;
    }

    /** Calls the native "cmd" as the bridge would: two tokens, the name, then the script's arguments. */
    juce::var cmd (const juce::var& callName, juce::Array<juce::var> arguments = { juce::var (juce::Array<juce::var>()) })
    {
        juce::Array<juce::var> all { "1", "2", "cmd", callName };
        all.addArray (arguments);

        ToolRunContext context { { &app }, { &script }, ToolOutputRing (slots, fifo), fingerprints,
                                 [this] { return exitRequested.load(); }, timing, {} };

        juce::var result;
        runExternalTool (result, context, juce::var::NativeFunctionArgs ({}, all.getRawDataPointer(), all.size()));
        return result;
    }

    juce::File table() const   { return app.folder.getChildFile ("cmd_hashes.table"); }

    static juce::var array (std::initializer_list<juce::var> items)   { return juce::Array<juce::var> (items); }
};
