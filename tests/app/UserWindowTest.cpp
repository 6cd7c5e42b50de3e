#include <gtest/gtest.h>

#include "app/CuvantrelApplication.h"
#include "core/platform/NetworkStatus.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingListeners.h"

namespace
{
    struct DropTest : public ::testing::Test
    {
        std::unique_ptr<CuvantrelApplication> app { std::make_unique<CuvantrelApplication>() };
        LoopbackHttpServer server;
        RecordingUi ui;
        std::unique_ptr<UserWindow> window;
        juce::String savedMaker = NetworkStatus::getMakerAddress();
        juce::File temp;

        void SetUp() override
        {
            NetworkStatus::setMakerAddress (server.baseUrl());
            app->uiListeners.add (&ui);
            window = std::make_unique<UserWindow> ("cuvantrel.app", juce::Colours::black);
            window->app = app.get();

            juce::String t;
            app->getStoreValue ("allowed_folders", "temp", t);
            temp = juce::File (t);
        }

        void TearDown() override
        {
            window->app = nullptr;
            window.reset();
            app->uiListeners.clear();
            NetworkStatus::setMakerAddress (savedMaker);
        }
    };
}

TEST_F (DropTest, OnlyRecipeAddressesOfTheMakersSiteAreTaken)
{
    const auto base = server.baseUrl();
    const std::vector<std::pair<juce::String, bool>> cases {
        { base + "/recipes/Loudness report.recipe", true },
        { base + "/x.RECIPE", true },
        { base.toUpperCase() + "/x.recipe", true },
        { base + "/x.recipe?download=1", false },
        { base + "/x.recipe#top", false },
        { base + "/x.recipes", false },
        { base + "x.recipe", false },
        { base + "0/x.recipe", false },
        { "https://elsewhere.example/x.recipe", false },
        { "file:///tmp/x.recipe", false },
        { "/tmp/x.recipe", false },
    };

    for (auto& [text, taken] : cases)
    {
        EXPECT_EQ (window->isInterestedInTextDrag (text), taken) << text;
        EXPECT_EQ (window->isInterestedInFileDrag (juce::StringArray (text)), taken) << text;
    }
    EXPECT_TRUE (window->isInterestedInFileDrag ({ "/home/me/a.wav", base + "/x.recipe" }));
}

TEST_F (DropTest, ADroppedAddressIsDownloadedIntoTempAndHandedToTheFileList)
{
    server.setResponse ("/recipes/report.recipe", LoopbackHttpServer::Response::text ("header={};\nfirst"));
    const auto target = temp.getChildFile ("report.recipe");
    target.replaceWithText ("an earlier download");

    window->textDropped (server.baseUrl() + "/recipes/report.recipe", 10, 10);

    EXPECT_EQ (target.loadFileAsString(), "header={};\nfirst");
    EXPECT_EQ (ui.get(), juce::StringArray ("addFile(" + target.getFullPathName() + ",-1,-1)"));
    ASSERT_EQ (server.requests().size(), 1);
    EXPECT_EQ (server.requests()[0].method, "POST");

    // The same address dropped again, now as a browser's text/uri-list drop, replaces the file.
    server.setResponse ("/recipes/report.recipe", LoopbackHttpServer::Response::text ("header={};\nsecond"));
    ui.clear();
    window->filesDropped ({ "/some/local/file.wav", server.baseUrl() + "/recipes/report.recipe" }, 0, 0);
    EXPECT_EQ (target.loadFileAsString(), "header={};\nsecond");
    EXPECT_EQ (ui.get().size(), 1);
    target.deleteFile();
}

TEST_F (DropTest, AFailedOrEmptyDownloadLeavesNoFile)
{
    server.setResponse ("/missing.recipe", LoopbackHttpServer::Response::text ("not found page", 404));
    server.setResponse ("/empty.recipe", LoopbackHttpServer::Response::text (""));

    for (auto name : { "missing.recipe", "empty.recipe" })
    {
        const auto target = temp.getChildFile (name);
        target.replaceWithText ("old");
        window->textDropped (server.baseUrl() + "/" + name, 0, 0);
        EXPECT_FALSE (target.exists()) << name;
    }

    // Nobody listening at all.
    NetworkStatus::setMakerAddress ("http://127.0.0.1:1");
    EXPECT_FALSE (window->downloadDroppedRecipe ("http://127.0.0.1:1/x.recipe"));
    EXPECT_FALSE (temp.getChildFile ("x.recipe").exists());

    // No temporary folder set.
    NetworkStatus::setMakerAddress (server.baseUrl());
    server.setResponse ("/ok.recipe", LoopbackHttpServer::Response::text ("x"));
    app->setStoreValue ("allowed_folders", "temp", "");
    EXPECT_FALSE (window->downloadDroppedRecipe (server.baseUrl() + "/ok.recipe"));
    app->setStoreValue ("allowed_folders", "temp", temp.getFullPathName());

    for (auto& call : ui.get())
        EXPECT_FALSE (call.startsWith ("addFile")) << call;
}
