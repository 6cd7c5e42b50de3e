#pragma once

#include <gtest/gtest.h>

#include "core/platform/NetworkStatus.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingAppListener.h"

/**
    A recipes folder and a content folder in a temporary folder, an
    application that knows them (and the test key "tester-pub"), and a
    loopback server standing for the maker's: its time endpoint answers a
    positive number, its catalogue is what the test serves. Recipes are
    written as header-only files (the list reads no further), signed by the
    test key's name only.
*/
class CookbookApp : public RecordingAppListener
{
public:
    juce::var allowedApps;

    void getAllowedApps (juce::var& result) override
    {
        RecordingAppListener::getAllowedApps (result);
        result = allowedApps;
    }
};

class CookbookFixture : public ::testing::Test
{
public:
    juce::File root = juce::File::createTempFile ("cookbook");
    juce::File recipes = root.getChildFile ("recipes"), content = root.getChildFile ("content");
    CookbookApp app;
    LoopbackHttpServer server;
    juce::Array<AppListener*> listeners { &app };

    void SetUp() override
    {
        recipes.createDirectory();
        content.createDirectory();
        app.setStoreValue ("allowed_folders", "recipes", recipes.getFullPathName());
        app.setStoreValue ("allowed_folders", "content", content.getFullPathName());
        app.setStoreValue ("spices", "tester-pub", "TESTKEY");
        app.setSetting ("show_more_recipes", "0");

        NetworkStatus::setMakerAddress (server.baseUrl());
        NetworkStatus::setReachabilityProbe ([] { return true; });
        server.setResponse ("/time/", LoopbackHttpServer::Response::text ("1700000000"));
        serveCatalogue ("[]");
        app.clear();
    }

    void TearDown() override
    {
        NetworkStatus::setMakerAddress ({});
        NetworkStatus::setReachabilityProbe ({});
        root.deleteRecursively();
    }

    void serveCatalogue (const juce::String& json)
    {
        server.setResponse ("/recipes/", LoopbackHttpServer::Response::text (json));
    }

    int requestsTo (const juce::String& path) const
    {
        int n = 0;
        for (auto& r : server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }

    /** A recipe file: the signature fields and the given header members (JSON text without braces). */
    juce::File recipe (const juce::String& relativePath, const juce::String& members,
                       const juce::String& signatureFields = R"("flavour":"x","chef":"tester","spice":"TESTKEY")")
    {
        auto file = recipes.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        const auto header = "{" + signatureFields + (members.isNotEmpty() ? "," + members : juce::String()) + "}";
        file.replaceWithText ("header=" + header + "\n};\nfunction main() {}\n");
        return file;
    }

    /** A listed recipe with a title, an ID, a time and the usual system. */
    juce::File listed (const juce::String& name, const juce::String& title, const juce::String& uuid,
                       const juce::String& time, const juce::String& more = {})
    {
        return recipe (name + ".recipe", "\"title\":\"" + title + "\",\"uuid\":\"" + uuid + "\",\"time\":" + time
                                             + ",\"os\":\"macos,linux\"" + (more.isNotEmpty() ? "," + more : juce::String()));
    }

    static juce::StringArray texts (const juce::Array<juce::var>& items, const char* key)
    {
        juce::StringArray result;
        for (auto& item : items)
            result.add (item.getProperty (key, {}).toString());
        return result;
    }
};
