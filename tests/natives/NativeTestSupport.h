#pragma once

#include <gtest/gtest.h>
#include <functional>
#include <initializer_list>
#include <pthread.h>
#include <vector>

#include "tests/support/RecordingAppListener.h"
#include "natives/NativeApiTable.h"
#include "natives/NativeDispatcher.h"
#include "tests/support/VarBuilders.h"

namespace NativeTest
{
    using V = juce::var;
    inline const V no = false;
    inline const V yes = true;
    inline V text (const char* s)   { return V (juce::String::fromUTF8 (s)); }
    using VarBuilders::object;

    /** Calls natives through the dispatcher as the bridge does: the two
        bridge tokens and the name first, then the script's arguments. */
    struct Harness
    {
        Harness()   { helpers.appListeners.add (&app); }

        juce::var call (const char* name, std::vector<juce::var> scriptArgs = {})
        {
            const auto* entry = NativeApi::find (name);

            if (entry == nullptr)
            {
                ADD_FAILURE() << "no table entry for " << name;
                return {};
            }

            if (entry->handler == nullptr)
            {
                ADD_FAILURE() << "no handler for " << name;
                return {};
            }

            std::vector<juce::var> all { juce::var ("0x1"), juce::var ("0x2"), juce::var (name) };
            all.insert (all.end(), scriptArgs.begin(), scriptArgs.end());
            const juce::var::NativeFunctionArgs args (juce::var(), all.data(), (int) all.size());

            juce::var result;
            EXPECT_TRUE (dispatchHelperCall (helpers, args, result)) << name;
            return result;
        }

        /** The error text a native call ended the script with; empty when it returned a value. */
        juce::String errorOf (const char* name, std::vector<juce::var> scriptArgs = {})
        {
            try
            {
                call (name, std::move (scriptArgs));
            }
            catch (const juce::String& error)
            {
                return error;
            }

            return {};
        }

        RecordingAppListener app;
        Helpers helpers;
    };

    inline juce::var undefined()    { return juce::var::undefined(); }

    inline juce::var array (std::initializer_list<juce::var> items)
    {
        return juce::Array<juce::var> (items);
    }

    /** A value with its kind, for comparing results exactly: "text:\"a\"",
        "int:1", "int64:1", "bool:true", "array:[1, 2]", "void" ... */
    inline juce::String describe (const juce::var& v)
    {
        if (v.isVoid())       return "void";
        if (v.isUndefined())  return "undefined";
        if (v.isBool())       return juce::String ("bool:") + ((bool) v ? "true" : "false");
        if (v.isInt())        return "int:" + v.toString();
        if (v.isInt64())      return "int64:" + v.toString();
        if (v.isDouble())     return "double:" + juce::String ((double) v, 10);
        if (v.isString())     return "text:" + v.toString().quoted();
        if (v.isArray())      return "array:" + juce::JSON::toString (v, true);
        if (v.isObject())     return "object:" + juce::JSON::toString (v, true);
        return "other:" + v.toString();
    }

    /** One native call and the value it must give. */
    struct Case
    {
        const char* name;
        std::vector<juce::var> args;
        juce::var expected;
    };

    inline void expectCases (const std::vector<Case>& cases)
    {
        for (auto& c : cases)
        {
            Harness h;
            juce::StringArray shown;

            for (auto& a : c.args)
                shown.add (describe (a));

            EXPECT_EQ (describe (h.call (c.name, c.args)), describe (c.expected))
                << c.name << " (" << shown.joinIntoString (", ") << ")";
        }
    }

    /** The texts of an array value, for comparing with a list. */
    inline juce::StringArray texts (const juce::var& v)
    {
        juce::StringArray result;

        if (auto* a = v.getArray())
            for (auto& item : *a)
                result.add (item.toString());

        return result;
    }

    /** Runs the function on a new thread with the given stack size and waits for it. */
    inline void runOnThreadWithStack (size_t stackBytes, std::function<void()> function)
    {
        pthread_attr_t attributes;
        pthread_attr_init (&attributes);
        pthread_attr_setstacksize (&attributes, stackBytes);

        pthread_t thread;
        const int created = pthread_create (&thread, &attributes, [] (void* f) -> void*
        {
            (*static_cast<std::function<void()>*> (f))();
            return nullptr;
        }, &function);

        pthread_attr_destroy (&attributes);
        ASSERT_EQ (created, 0);
        pthread_join (thread, nullptr);
    }
}
