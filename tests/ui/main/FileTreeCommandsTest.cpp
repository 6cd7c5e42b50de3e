#include <gtest/gtest.h>

#include "ui/main/InterfaceUser.h"
#include "tests/ui/main/FileListTestFolder.h"
#include "tests/support/MessagePump.h"

namespace
{
    juce::StringArray rowNames (juce::TreeView& view)
    {
        juce::StringArray names;
        auto* root = view.getRootItem();
        for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
            if (auto* item = dynamic_cast<ValueTreeItem*> (root->getSubItem (i)))
                names.add (ValueTreeItem::rowName (item->getTree()));
        return names;
    }

    // Runs the message loop (the rows' batched rebuild) until the view shows these rows.
    bool showsRows (juce::TreeView& view, const juce::StringArray& names)
    {
        return MessagePump::until ([&] { return rowNames (view) == names; });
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
    EXPECT_TRUE (showsRows (view, { "a.wav", "b.flac", "c.aiff" })) << rowNames (view).joinIntoString (",");

    // Select all, then again to clear; remove the selected rows.
    user.selectAllFiles();
    EXPECT_EQ (view.getNumSelectedItems(), 3);
    user.selectAllFiles();
    EXPECT_EQ (view.getNumSelectedItems(), 0);

    view.getRootItem()->getSubItem (1)->setSelected (true, true);
    user.removeSelectedFiles();
    user.getFiles (files);
    EXPECT_TRUE (showsRows (view, { "a.wav", "c.aiff" })) << rowNames (view).joinIntoString (",");

    user.removeAllFiles();
    user.getFiles (files);
    EXPECT_TRUE (showsRows (view, {})) << rowNames (view).joinIntoString (",");
}
