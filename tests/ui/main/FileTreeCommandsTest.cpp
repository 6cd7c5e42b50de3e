#include <gtest/gtest.h>

#include "ui/main/InterfaceUser.h"
#include "tests/ui/main/FileListTestFolder.h"

namespace
{
    // Lets queued messages (the rows' batched rebuild) run.
    void pumpMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    juce::StringArray rowNames (juce::TreeView& view)
    {
        juce::StringArray names;
        auto* root = view.getRootItem();
        for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
            if (auto* item = dynamic_cast<ValueTreeItem*> (root->getSubItem (i)))
                names.add (ValueTreeItem::rowName (item->getTree()));
        return names;
    }
}

TEST (FileTreeCommands, RowsFollowTheListAndTheSelectionCommandsActOnThem)
{
    FileListTestFolder folder;
    InterfaceUser user;
    auto& view = *user.filesTreeView;

    // Dropped files join the list in order; a relative or missing name does not.
    EXPECT_FALSE (user.isInterestedInFileDrag ({ "relative.wav", folder.dir.getChildFile ("missing.wav").getFullPathName() }));
    const juce::StringArray dropped { folder.make ("a.wav"), folder.make ("b.flac"), "relative.wav", folder.make ("c.aiff") };
    ASSERT_TRUE (user.isInterestedInFileDrag (dropped));
    user.filesDropped (dropped, 10, 10);

    juce::var files;
    user.getFiles (files);      // applies the queued records on the message thread
    ASSERT_EQ (files.size(), 3);
    pumpMessages();
    EXPECT_EQ (rowNames (view), juce::StringArray ({ "a.wav", "b.flac", "c.aiff" }));

    // Select all, then again to clear; remove the selected rows.
    user.selectAllFiles();
    EXPECT_EQ (view.getNumSelectedItems(), 3);
    user.selectAllFiles();
    EXPECT_EQ (view.getNumSelectedItems(), 0);

    view.getRootItem()->getSubItem (1)->setSelected (true, true);
    user.removeSelectedFiles();
    user.getFiles (files);
    pumpMessages();
    EXPECT_EQ (rowNames (view), juce::StringArray ({ "a.wav", "c.aiff" }));

    user.removeAllFiles();
    user.getFiles (files);
    pumpMessages();
    EXPECT_TRUE (rowNames (view).isEmpty());
}
