/*
 * Mirrors the model's tree as a flat list of rows, each showing a file's name and its
 * "file_status" property. Every child add, remove, reorder or property notification only schedules
 * one asynchronous rebuild. That rebuild copies the name and status pairs while holding the
 * model's tree lock, then updates the existing rows in place, trims rows from the end and appends
 * new ones. A row repaints only when its text actually changes.
 */
#include "ui/main/FileListView.h"

namespace
{
    // Leaf row holding two strings, painted as the name in the left two thirds and the status in
    // the right third.
    class FileRowItem : public juce::TreeViewItem
    {
    public:
        FileRowItem (juce::String n, juce::String s) : name (std::move (n)), status (std::move (s)) {}

        // Returns early when both strings are unchanged, so a rebuild that reuses this row
        // triggers no repaint.
        void show (const juce::String& newName, const juce::String& newStatus)
        {
            if (newName == name && newStatus == status)
                return;

            name = newName;
            status = newStatus;
            repaintItem();
        }

        bool mightContainSubItems() override    { return false; }
        int getItemHeight() const override      { return 24; }
        juce::String getUniqueName() const override { return name; }

        void paintItem (juce::Graphics& g, int width, int height) override
        {
            // The window gives its view the text colour of its palette.
            auto* view = getOwnerView();
            // Falls back to white when the row is not yet in a view.
            const auto text = view != nullptr ? view->findColour (juce::Label::textColourId) : juce::Colours::white;

            if (isSelected())
                g.fillAll (text.withAlpha (0.12f));

            g.setColour (text);
            // The font is 60% of the row height, so 14.4 for the 24-pixel rows.
            g.setFont ((float) height * 0.6f);
            // For a width of 300, the name takes x 6 to 194 (width 188) and the status takes x 200
            // to 294 (width 94).
            g.drawText (name, 6, 0, width * 2 / 3 - 12, height, juce::Justification::centredLeft, true);
            g.setColour (text.withMultipliedAlpha (0.7f));
            g.drawText (status, width * 2 / 3, 0, width / 3 - 6, height, juce::Justification::centredRight, true);
        }

    private:
        juce::String name, status;
    };
}

FileListRootItem::FileListRootItem (FileListModel& m) : model (m), tree (m.getTree())
{
    // The tree is a shared handle to the model's tree, so changes made through the model reach
    // this listener; the destructor removes it again.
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

    // The flag stays set until rebuild clears it, so any further notifications in the same batch
    // post nothing more.
    rebuildPending = true;
    // If the view has been deleted, or now shows a different root, the posted call does nothing.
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
        // The lock is held only while copying the strings; the rows are updated after it is
        // released.
        const juce::ScopedLock sl (model.getTreeLock());
        for (const auto& child : tree)
        {
            const auto props = child[FileListKeys::props];
            // Only the last path component is shown; a missing property yields an empty string.
            rows.add ({ juce::File (props[FileListKeys::path].toString()).getFileName(),
                        props["file_status"].toString() });
        }
    }

    // Rows that stay keep their item (and with it their selection); only the
    // rows that changed are redrawn, so a growing list costs what it grew by.
    const int kept = juce::jmin (rows.size(), getNumSubItems());

    for (int i = 0; i < kept; ++i)
        static_cast<FileRowItem*> (getSubItem (i))->show (rows.getReference (i).first, rows.getReference (i).second);

    // Removes from the end so the indices still to be visited stay valid. With 5 rows and 3
    // records, kept is 3 and indices 4 and 3 are removed; with 3 rows and 5 records, nothing is
    // removed and 2 rows are appended.
    for (int i = getNumSubItems(); --i >= rows.size();)
        removeSubItem (i);

    for (int i = kept; i < rows.size(); ++i)
        addSubItem (new FileRowItem (rows.getReference (i).first, rows.getReference (i).second));
}
