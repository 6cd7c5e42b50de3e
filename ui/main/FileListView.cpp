#include "ui/main/FileListView.h"

namespace
{
    class FileRowItem : public juce::TreeViewItem
    {
    public:
        FileRowItem (juce::String n, juce::String s) : name (std::move (n)), status (std::move (s)) {}

        bool mightContainSubItems() override    { return false; }
        int getItemHeight() const override      { return 24; }
        juce::String getUniqueName() const override { return name; }

        void paintItem (juce::Graphics& g, int width, int height) override
        {
            if (isSelected())
                g.fillAll (juce::Colours::white.withAlpha (0.12f));

            g.setColour (juce::Colours::white);
            g.setFont ((float) height * 0.6f);
            g.drawText (name, 6, 0, width * 2 / 3 - 12, height, juce::Justification::centredLeft, true);
            g.setColour (juce::Colours::lightgrey);
            g.drawText (status, width * 2 / 3, 0, width / 3 - 6, height, juce::Justification::centredRight, true);
        }

    private:
        juce::String name, status;
    };
}

FileListRootItem::FileListRootItem (FileListModel& m) : model (m), tree (m.getTree())
{
    tree.addListener (this);
}

FileListRootItem::~FileListRootItem()
{
    tree.removeListener (this);
}

void FileListRootItem::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    triggerRebuild();
}

void FileListRootItem::triggerRebuild()
{
    // Records arrive in batches: rebuild once per batch, after it.
    if (rebuildPending)
        return;

    rebuildPending = true;
    juce::Component::SafePointer<juce::TreeView> view (getOwnerView());
    juce::MessageManager::callAsync ([this, view]
    {
        if (view != nullptr && view->getRootItem() == this)
            rebuild();
    });
}

void FileListRootItem::rebuild()
{
    rebuildPending = false;

    juce::Array<std::pair<juce::String, juce::String>> rows;
    {
        const juce::ScopedLock sl (model.getTreeLock());
        for (const auto& child : tree)
        {
            const auto props = child[FileListKeys::props];
            rows.add ({ juce::File (props[FileListKeys::path].toString()).getFileName(),
                        props["file_status"].toString() });
        }
    }

    // Keep the selection by row across the rebuild.
    juce::Array<int> selected;
    for (int i = 0; i < getNumSubItems(); ++i)
        if (getSubItem (i)->isSelected())
            selected.add (i);

    clearSubItems();
    for (auto& [name, status] : rows)
        addSubItem (new FileRowItem (name, status));

    for (auto row : selected)
        if (auto* item = getSubItem (row))
            item->setSelected (true, false);
}
