/*
 * Tests the global-variable, allowed-apps and allowed-folders natives directly through callNative,
 * against a RecordingAppListener whose stores live on disk. Each test checks both the value a
 * native returns and what lands in each store section.
 */
#include "tests/support/RecordingAppListener.h"
#include "tests/support/NativeCaller.h"

namespace
{
    struct StoreNativesTest : public ::testing::Test
    {
        RecordingAppListener app { RecordingAppListener::Stores::onDisk };
        Helpers helpers;

        // The listener is attached before each test body, so every call reaches the on-disk
        // stores.
        void SetUp() override   { helpers.appListeners.add (&app); }

        juce::var call (const juce::String& name, juce::Array<juce::var> args = {})  { return callNative (helpers, name, args); }
    };
}

TEST_F (StoreNativesTest, ValuesGoInAndComeOutAsTexts)
{
    // Each suffix names a set/get/remove triple of natives together with the store section they
    // write.
    const struct { const char* suffix; const char* section; } sections[] = {
        { "GlobalVar", "global_var" }, { "AllowedApps", "allowed_apps" }, { "AllowedFolders", "allowed_folders" },
    };

    for (auto& s : sections)
    {
        const juce::String suffix (s.suffix);
        // The number 42 goes in, and the store holds the text "42".
        EXPECT_EQ (call ("set" + suffix, { juce::var ("n"), 42 }), juce::var (true)) << suffix;
        EXPECT_EQ (app.storeValue (s.section, "n"), "42") << suffix;

        const auto value = call ("get" + suffix, { "n" });
        EXPECT_TRUE (value.isString()) << suffix;          // a text, not the number
        EXPECT_EQ (value.toString(), "42") << suffix;

        EXPECT_EQ (call ("remove" + suffix, { "n" }), juce::var (true)) << suffix;
        EXPECT_EQ (app.storeValue (s.section, "n"), "") << suffix;
    }

    // Paths are stored exactly as given.
    call ("setAllowedApps", { juce::var ("tool"), juce::var ("C:\\x//y") });
    EXPECT_EQ (app.storeValue ("allowed_apps", "tool"), "C:\\x//y");
}

TEST_F (StoreNativesTest, MissingNamesAndMissingArguments)
{
    // A missing name gives an empty text for global vars and allowed folders, but undefined for
    // allowed apps. The following lines show that an app stored with an empty path also gives
    // undefined.
    EXPECT_EQ (call ("getGlobalVar", { "nope" }), juce::var (juce::String()));
    EXPECT_EQ (call ("getAllowedFolders", { "nope" }), juce::var (juce::String()));
    EXPECT_TRUE (call ("getAllowedApps", { "nope" }).isVoid());
    app.setStoreValue ("allowed_apps", "empty", "");
    EXPECT_TRUE (call ("getAllowedApps", { "empty" }).isVoid());

    // Too few arguments: false, and no store file is even written.
    for (auto* name : { "getGlobalVar", "removeGlobalVar", "getAllowedApps", "removeAllowedApps", "getAllowedFolders",
                        "removeAllowedFolders" })
        EXPECT_EQ (call (name), juce::var (false)) << name;

    // Setters given only a name fail the same way as the getters and removers above.
    for (auto* name : { "setGlobalVar", "setAllowedApps", "setAllowedFolders" })
        EXPECT_EQ (call (name, { "only a name" }), juce::var (false)) << name;

    // With every call rejected, no store file is created.
    EXPECT_FALSE (app.folder.getChildFile ("global_var.json").exists());
    EXPECT_FALSE (app.folder.getChildFile ("allowed_folders.json").exists());
}
