/*
 * Checks where the data folder goes. When the application's own path contains a marker word in any
 * letter case, the folder sits beside the application; otherwise it goes under the user's
 * application data folder. The word search and the lookup of the running binary are also tested on
 * their own.
 */
#include <gtest/gtest.h>

#include "app/DataFolder.h"

TEST (DataFolder, PortableAnywhereInThePathPutsTheDataBesideTheApplication)
{
    const auto userData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const struct { const char* app; bool beside; } cases[] = {
        { "/opt/PorTable apps/cuvantrel", true },
        { "/home/u/myportable/bin/cuvantrel", true },
        { "/opt/cuvantrel-PORTABLE", true },
        { "/usr/bin/cuvantrel", false },
        { "/opt/port able/cuvantrel", false },
    };

    for (auto& c : cases)
    {
        const juce::File app (c.app);
        // Both outcomes use the same child folder name, so the cases differ only in the parent
        // folder.
        const auto expected = (c.beside ? app.getParentDirectory() : userData).getChildFile ("cuvantrel.app_data");
        EXPECT_EQ (DataFolder::locationFor (app), expected) << c.app;
    }
}

TEST (DataFolder, OfflineWordIsFoundIgnoringCase)
{
    EXPECT_TRUE (DataFolder::pathContains ("/Volumes/OFFLINE copies/app", "offline"));
    EXPECT_TRUE (DataFolder::pathContains ("/x/cuvantrel-OffLine/bin", "offline"));
    EXPECT_FALSE (DataFolder::pathContains ("/x/off line/bin", "offline"));
}

TEST (DataFolder, ApplicationFileIsTheRunningBinary)
{
    const auto self = DataFolder::applicationFile();
    EXPECT_TRUE (self.existsAsFile());
    EXPECT_TRUE (self.getFileName().startsWith ("cuvantrel_tests"));
}
