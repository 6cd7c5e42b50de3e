#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/main/FileListModel.h"

/**
    A plain view of the file list: one row per listed file with its name and
    its "file_status", in list order, rebuilt as files come and go. The rows
    follow the model's tree, so selected rows map to files by row number.
    Message thread only.
*/
class FileListRootItem : public juce::TreeViewItem,
                         private juce::ValueTree::Listener
{
public:
    explicit FileListRootItem (FileListModel& model);
    ~FileListRootItem() override;

    bool mightContainSubItems() override    { return true; }

    /** Makes the rows match the listed files again. */
    void rebuild();

private:
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override           { triggerRebuild(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override    { triggerRebuild(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override            { triggerRebuild(); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void triggerRebuild();

    FileListModel& model;
    juce::ValueTree tree;
    bool rebuildPending = false;
};
