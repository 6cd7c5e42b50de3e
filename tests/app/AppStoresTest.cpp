/*
 * Unit tests for AppStores. The first test checks how the program path given to its constructor
 * sets the portable and offline flags, and that a portable program gets its data folder made
 * beside itself. The second test writes the global_var store from two threads while both also read
 * the data folder path and the flags. It expects those reads never to change and onStoreWritten to
 * be called once per write.
 */
#include <gtest/gtest.h>
#include <thread>

#include "app/AppStores.h"

namespace
{
    struct AppStoresTest : public ::testing::Test
    {
        // createTempFile only picks a unique path. SetUp makes the directory and TearDown removes
        // it with everything the stores wrote.
        juce::File root = juce::File::createTempFile ("stores");   // unique across parallel test processes

        void SetUp() override       { root.createDirectory(); }
        void TearDown() override    { root.deleteRecursively(); }
    };
}

TEST_F (AppStoresTest, TheProgramsPathDecidesPortableAndOfflineOnce)
{
    // The words count in any case and anywhere in a folder name, as "offline-portable" sets both
    // flags.
    const struct { const char* app; bool portable, offline; } cases[] = {
        { "bin/cuvantrel", false, false },
        { "Portable Apps/cuvantrel", true, false },
        { "x/OFFLINE/cuvantrel", false, true },
        { "offline-portable/cuvantrel", true, true },
    };

    for (auto& c : cases)
    {
        const auto app = root.getChildFile (c.app);
        AppStores stores (app);
        EXPECT_EQ (stores.isPortable(), c.portable) << c.app;
        EXPECT_EQ (stores.isOffline(), c.offline) << c.app;

        // A portable program keeps its data folder beside itself, made at once.
        if (c.portable)
        {
            const auto beside = app.getParentDirectory().getChildFile ("cuvantrel.app_data");
            EXPECT_EQ (stores.getDataFolderPath(), beside.getFullPathName());
            EXPECT_TRUE (beside.isDirectory());
        }
    }
}

TEST_F (AppStoresTest, EveryThreadGetsTheSameFolderAndFactsWhileStoresAreWritten)
{
    const auto data = root.getChildFile ("data");
    // The second argument gives the data folder directly, while "offline" in the program's path
    // still sets the offline flag.
    AppStores stores (root.getChildFile ("offline/cuvantrel"), data);
    std::atomic<int> writes { 0 };
    stores.onStoreWritten = [&writes] { ++writes; };

    // The "Pool" thread's store natives and the message thread at the same time.
    std::atomic<int> mismatches { 0 };
    auto work = [&] (const juce::String& key)
    {
        for (int i = 0; i < 100; ++i)
        {
            if (stores.getDataFolderPath() != data.getFullPathName() || ! stores.isOffline() || stores.isPortable())
                ++mismatches;
            // Each thread writes its own key with values 0 to 99, so both keys end at "99" and the
            // two threads make 200 writes in all.
            stores.setStoreValue ("global_var", key, juce::String (i));
        }
    };

    // The spawned thread writes "worker" and the test's own thread writes "message" at the same
    // time.
    std::thread worker (work, "worker");
    work ("message");
    worker.join();

    EXPECT_EQ (mismatches.load(), 0);
    EXPECT_EQ (writes.load(), 200);
    juce::NamedValueSet values;
    stores.getStore ("global_var", values);
    EXPECT_EQ (values["worker"].toString(), "99");
    EXPECT_EQ (values["message"].toString(), "99");
}
