/*
 * Each ValueTreeItem is a juce::TreeViewItem over one ValueTree node: the item over the list node
 * has the file nodes as its children, and one sub-item is made per child. Changes to the node's
 * children do not rebuild at once; a Rebuilder coalesces them into one async rebuild, which keeps
 * the items over an unchanged leading run of children. Drops, drags and clicks go out through the
 * item's listeners: addDroppedFiles, startDrag, scrollFiles, getUiState and setUiState. Moves and
 * group edits write the tree under the treeLock the item was given. TreeItemComponent paints each
 * row from the node's "props" object and fades between the name and the full path on hover.
 */
#include "ui/main/ValueTreeItem.h"
#include "ui/look/TextWrap.h"
#include "core/IconGlyphTable.h"
#include "core/ListenerArray.h"
#include "ui/look/GlyphCache.h"
#include "ui/look/SVLookAndFeel.h"

#include <set>

namespace
{
    // Keys of the file nodes and of their "props" object; "lastSelectedIndex" lives in the UI
    // state var from getUiState, not in a node.
    const juce::Identifier fileType { "file" }, idpathKey { "idpath" }, propsKey { "props" }, groupKey { "group" };
    const juce::Identifier statusKey { "file_status" }, iconKey { "file_icon" }, iconColourKey { "file_icon_color" };
    const juce::Identifier tooltipKey { "file_tooltip" }, lastSelectedKey { "lastSelectedIndex" };

    // Every call from this file to the window's listeners goes through here to
    // ListenerArray::call.
    template <typename Call>
    void callListeners (const juce::Array<InterfaceUserListener*>& listeners, Call&& call)
    {
        ListenerArray::call (listeners, std::forward<Call> (call));
    }

    // Like juce::File::getPathUpToLastSlash: "/" for a file at the top, the text itself without a slash.
    juce::String pathUpToLastSlash (const juce::String& path)
    {
        // "/music/a.wav" gives "/music", "/a.wav" gives "/" (slash at index 0), and "a.wav" gives
        // "a.wav" itself.
        const auto lastSlash = path.lastIndexOfChar ('/');
        if (lastSlash > 0)
            return path.substring (0, lastSlash);
        if (lastSlash == 0)
            return "/";
        return path;
    }
}

//==============================================================================
class ValueTreeItem::Rebuilder : public juce::AsyncUpdater
{
public:
    // An AsyncUpdater, so several childrenChanged calls in one message-loop turn end in a single
    // rebuild of the owner.
    explicit Rebuilder (ValueTreeItem& o) : owner (o) {}
    // Cancelling here keeps a pending update from calling rebuild on an owner that is being
    // destroyed.
    ~Rebuilder() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override { owner.rebuild(); }

private:
    ValueTreeItem& owner;
};

//==============================================================================
ValueTreeItem::ValueTreeItem (const juce::ValueTree& node, const juce::CriticalSection& lock)
    : uniqueName ("ValueTreeItem " + juce::String (node.getNumChildren()) + " " + juce::String (juce::Time::currentTimeMillis())),
      tree (node),
      iconNames (IconGlyphTable::names()),
      treeLock (lock)
{
    // A ValueTree listener also hears property and child changes below its node, so the callbacks
    // check which node changed.
    tree.addListener (this);
}

ValueTreeItem::~ValueTreeItem()
{
    // The listener goes first, so no child change can schedule a rebuild while the rebuilder is
    // being reset.
    tree.removeListener (this);
    rebuilder.reset();
}

bool ValueTreeItem::mightContainSubItems()
{
    // Only a node with children (the list node) can expand.
    return tree.getNumChildren() > 0;
}

bool ValueTreeItem::canBeSelected() const
{
    // Only childless nodes, the files, can be selected, so the list's own row never is.
    return tree.getNumChildren() == 0;
}

void ValueTreeItem::itemOpennessChanged (bool isNowOpen)
{
    // Opening with no sub-items builds them from the node's children; any other call, closing
    // included, clears them.
    if (isNowOpen && getNumSubItems() == 0)
        refreshSubItems();
    else
        clearSubItems();
}

std::unique_ptr<juce::Component> ValueTreeItem::createItemComponent()
{
    auto row = std::make_unique<TreeItemComponent> (*this);
    // rowComponent keeps a raw pointer to the newest row; the TreeView owns the component.
    rowComponent = row.get();
    return row;
}

void ValueTreeItem::paintHorizontalConnectingLine (juce::Graphics& g, const juce::Line<float>& line)
{
    g.drawLine (line);
}

void ValueTreeItem::paintVerticalConnectingLine (juce::Graphics& g, const juce::Line<float>& line)
{
    g.drawLine (line);
}

bool ValueTreeItem::isJobRunning() const
{
    // ORs the isRunning answers of all listeners; with no listeners this answers false, so drags
    // and drops are allowed.
    bool running = false;
    for (auto* l : listeners)
    {
        bool r = false;
        l->isRunning (r);
        running = running || r;
    }
    return running;
}

juce::var ValueTreeItem::getDragSourceDescription()
{
    // A void description tells the TreeView the row cannot be dragged, so no drag starts while a
    // job runs.
    if (isJobRunning())
        return {};

    // The node's type is the description, e.g. "file" for a file row.
    return tree.getType().toString();
}

bool ValueTreeItem::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Besides a running job, an empty list of dropped files is refused too.
    return ! isJobRunning() && ! files.isEmpty();
}

bool ValueTreeItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&)
{
    return ! isJobRunning();
}

//==============================================================================
juce::String ValueTreeItem::rowName (const juce::ValueTree& node)
{
    // For idpath "/music/a.wav:2" the path is "/music/a.wav", the index 2 and the name "a.wav
    // (3)"; index 0 adds no suffix, and a path that is not absolute gives an empty name.
    const auto idpath = node[idpathKey].toString();
    const auto path = idpath.upToLastOccurrenceOf (":", false, false);
    const auto index = idpath.getTrailingIntValue();

    auto name = juce::File::isAbsolutePath (path) ? juce::File (path).getFileName() : juce::String();
    if (index > 0)
        name << " (" << (index + 1) << ")";

    return name;
}

juce::String ValueTreeItem::getAccessibilityName()
{
    // The accessible name is "name: status" when the row has a status, else the name alone.
    const auto status = tree[propsKey][statusKey].toString();
    const auto name = rowName (tree);
    return status.isEmpty() ? name : name + ": " + status;
}

juce::StringArray ValueTreeItem::statusLines (const juce::String& status, const juce::Font& font, float width)
{
    // TextWrap gets maxStatusLines as the limit on the lines the status may take.
    return TextWrap::lines (status, font, width, maxStatusLines);
}

int ValueTreeItem::statusWidth (int rowWidth)
{
    // The status column runs from statusX to statusRightMargin short of the row's right edge,
    // clamped at 0 for narrow rows.
    return juce::jmax (0, rowWidth - statusX - statusRightMargin);
}

int ValueTreeItem::getGroup (const juce::ValueTree& node)
{
    // "props" holds a DynamicObject; a node without one, or without "group" in it, counts as
    // ungrouped (-1).
    const auto props = node[propsKey];
    if (auto* object = props.getDynamicObject())
        if (object->hasProperty (groupKey))
            return (int) object->getProperty (groupKey);

    return -1;
}

int ValueTreeItem::firstFreeGroup (const juce::ValueTree& root)
{
    // Collects the group of every child, -1 included; with groups {-1, 1, 2, 4} the loop answers
    // 3. When 1 to 1000 are all used it still answers 1000, a group already in use.
    std::set<int> used;
    for (const auto& child : root)
        used.insert (getGroup (child));

    for (int n = 1; n <= 1000; ++n)
        if (used.count (n) == 0)
            return n;

    return 1000;
}

void ValueTreeItem::setGroup (juce::ValueTree node, int group)
{
    {
        // The props object is made when missing and written back to the node under treeLock, the
        // lock this item got at construction.
        const juce::ScopedLock sl (treeLock);
        auto props = node[propsKey];
        if (props.getDynamicObject() == nullptr)
            props = juce::var (new juce::DynamicObject());

        props.getDynamicObject()->setProperty (groupKey, group);
        node.setProperty (propsKey, props, nullptr);
    }

    // The repaint happens after the lock is released, so the badge shows the new group.
    if (auto* view = getOwnerView())
        view->repaint();
}

//==============================================================================
void ValueTreeItem::filesDropped (const juce::StringArray& files, int insertIndex)
{
    if (isJobRunning())
        return;

    // A drop on the list item (no parent) appends nothing itself: the listeners add the files at
    // insertIndex with no group (-1).
    const auto parent = tree.getParent();

    if (! parent.isValid())
    {
        callListeners (listeners, [&] (InterfaceUserListener& l) { l.addDroppedFiles (files, insertIndex, -1); });
        return;
    }

    // A file in group 0 counts as ungrouped here: it gets a new group with the dropped files.
    const auto targetGroup = getGroup (tree);
    // On a file row the files go to that file's position, with its group or a new one: a target at
    // position 2 with no group, among siblings in groups {-1, 1}, gives group 2 and index 2;
    // insertIndex is not used.
    const auto group = targetGroup >= 1 ? targetGroup : firstFreeGroup (parent);
    const auto position = parent.indexOf (tree);

    callListeners (listeners, [&] (InterfaceUserListener& l) { l.addDroppedFiles (files, position, group); });
}

void ValueTreeItem::itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int insertIndex)
{
    if (isJobRunning())
        return;

    // The moved rows are the view's selected items, not the drag source.
    auto* view = getOwnerView();
    if (view == nullptr)
        return;

    juce::Array<juce::ValueTree> nodes;
    for (int i = 0; i < view->getNumSelectedItems(); ++i)
        if (auto* item = dynamic_cast<ValueTreeItem*> (view->getSelectedItem (i)))
            nodes.add (item->tree);

    // Dropping a single row onto itself (same idpath) changes nothing.
    if (nodes.size() == 1 && nodes.getReference (0)[idpathKey] == tree[idpathKey])
        return;

    if (tree.getParent().isValid())
    {
        // Onto a file: the rows join its group (a new one when it has none); nothing moves.
        auto group = getGroup (tree);
        // A target without a group gets the first free group too, so it and the dropped rows share
        // it.
        if (group < 1)
        {
            group = firstFreeGroup (tree.getParent());
            setGroup (tree, group);
        }

        // Only "file" nodes are regrouped.
        for (auto& node : nodes)
            if (node.hasType (fileType))
                setGroup (node, group);
    }
    else
    {
        // The openness is saved before the move, as the rebuild below replaces every item.
        const auto savedOpenness = view->getOpennessState (false);

        {
            const juce::ScopedLock sl (treeLock);
            for (auto& node : nodes)
            {
                auto parent = node.getParent();
                // A node without a parent, the target itself, or a node the target lies under is
                // skipped; moving an ancestor into its own descendant cannot be done.
                if (! parent.isValid() || node == tree || tree.isAChildOf (node))
                    continue;

                // Removing a node from before the insert point shifts the rest up: in [A,B,C,D,E],
                // moving B to insertIndex 4 inserts at 3, giving [A,C,D,B,E], so B still lands
                // before E.
                if (parent == tree && tree.indexOf (node) < insertIndex)
                    --insertIndex;

                parent.removeChild (node, nullptr);
                tree.addChild (node, insertIndex, nullptr);
            }
        }

        // The rows are remade now: every item and row component of the files is new.
        rebuildNowIfNeeded();

        if (savedOpenness != nullptr)
            view->restoreOpennessState (*savedOpenness, false);
    }

    // The source row is gone when the rows were remade.
    if (auto* source = details.sourceComponent.get())
        source->repaint();
}

//==============================================================================
void ValueTreeItem::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&)
{
    // Only changes to this item's own node repaint it; a child's change is handled by that child's
    // item.
    if (changed == tree)
        repaintItem();
}

void ValueTreeItem::childrenChanged (juce::ValueTree& parent)
{
    // Only changes among this node's own children trigger a rebuild.
    if (parent != tree)
        return;

    // Records are applied in batches: the rows are remade once per batch.
    if (rebuilder == nullptr)
        rebuilder = std::make_unique<Rebuilder> (*this);

    rebuilder->triggerAsyncUpdate();
}

void ValueTreeItem::rebuildNowIfNeeded()
{
    // Without a rebuilder no child change has happened, so there is nothing to run.
    if (rebuilder != nullptr)
        rebuilder->handleUpdateNowIfNeeded();
}

void ValueTreeItem::rebuild()
{
    // The items are matched to the children first, then the view is told the tree changed so it
    // lays out its rows again.
    refreshSubItems();
    treeHasChanged();
    setOpen (true);
}

void ValueTreeItem::refreshSubItems()
{
    // The items over the first children, while they are the same nodes in the
    // same places, are kept (deselected, as a new item would be): a list that
    // grows at its end in batches is not remade whole for every batch.
    const int numChildren = tree.getNumChildren();
    int kept = 0;

    // Counts the leading items still over the same nodes: items over A,B,C with children now
    // A,B,X,Y keep 2, drop the item over C and add items over X and Y.
    while (kept < juce::jmin (numChildren, getNumSubItems()))
    {
        auto* item = dynamic_cast<ValueTreeItem*> (getSubItem (kept));
        if (item == nullptr || item->tree != tree.getChild (kept))
            break;
        ++kept;
    }

    // Removing from the end keeps the indices of the items still to remove unchanged; true deletes
    // each item.
    for (int i = getNumSubItems(); --i >= kept;)
        removeSubItem (i, true);

    auto setUp = [this] (ValueTreeItem& item)
    {
        // Each sub-item gets at most this item's first listener, and the same showFileMenu.
        item.listeners.clearQuick();
        if (! listeners.isEmpty())
            item.listeners.add (listeners.getFirst());
        item.showFileMenu = showFileMenu;
    };

    for (int i = 0; i < kept; ++i)
    {
        auto* item = static_cast<ValueTreeItem*> (getSubItem (i));
        item->setSelected (false, false, juce::dontSendNotification);
        setUp (*item);
    }

    for (int i = kept; i < numChildren; ++i)
    {
        // New items share treeLock; addSubItem gives the item to this one.
        auto* item = new ValueTreeItem (tree.getChild (i), treeLock);
        setUp (*item);
        addSubItem (item);
    }
}

//==============================================================================
ValueTreeItem::TreeItemComponent::TreeItemComponent (ValueTreeItem& owner)
    : ownerItem (&owner)
{
    // A stable name the acceptance rig finds rows by: the row's place in the list.
    setName ("fileRow" + juce::String (owner.getIndexInParent()));
    setAccessible (false);
    setInterceptsMouseClicks (true, true);
    // The 25 Hz timer drives the hover fade.
    startTimerHz (25);
}

ValueTreeItem::TreeItemComponent::~TreeItemComponent()
{
    stopTimer();
}

void ValueTreeItem::TreeItemComponent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
}

void ValueTreeItem::TreeItemComponent::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
}

float ValueTreeItem::TreeItemComponent::fadeAmount (int level, int steps, float start)
{
    // The fade starts only once the level passes start × steps: with 10 steps and start 0.5,
    // levels up to 5 give 0, 7 gives 0.4 and 10 gives 1.
    const auto threshold = start * (float) steps;
    if ((float) level > threshold)
        return ((float) level - threshold) / ((float) steps - threshold);

    return 0.0f;
}

void ValueTreeItem::TreeItemComponent::timerCallback()
{
    // The steps into 0 and into the top are not repainted: a row the mouse
    // rests on keeps showing the last step below the top until it repaints.
    const auto step = juce::jmax (0, hovered ? fadeLevel + 1 : fadeLevel - 1);
    // step can reach fadeSteps + 1 while fadeLevel stays at fadeSteps; with 10 steps a hovered row
    // at 10 gets step 11 and no repaint.
    fadeLevel = juce::jmin (fadeSteps, step);

    if (fadeLevel > 0 && step < fadeSteps)
        repaint();
}

juce::String ValueTreeItem::TreeItemComponent::getTooltip()
{
    const auto props = ownerItem->tree[propsKey];
    // The "file_tooltip" property counts only when it is a string.
    const auto tooltip = props[tooltipKey].isString() ? props[tooltipKey].toString() : juce::String();

    // A status the row cannot show whole on one line is there in full.
    const auto status = props[statusKey].toString();
    // Under another LookAndFeel the width test uses a default Font at the status height.
    auto* lf = dynamic_cast<SVLookAndFeel*> (&getLookAndFeel());
    const auto font = (lf != nullptr ? lf->regularFont : juce::Font()).withHeight (statusFontHeight);
    if (status.isEmpty() || TextWrap::fitsOnOneLine (status, font, (float) statusWidth (getWidth())))
        return tooltip;

    // A tooltip "t" with a status too long for one line gives "t", a line break, then the status.
    return tooltip.isEmpty() ? status : tooltip + "\n" + status;
}

void ValueTreeItem::TreeItemComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel goes to the listeners' scrollFiles, not to the row.
    callListeners (ownerItem->listeners, [&] (InterfaceUserListener& l) { l.scrollFiles (e, wheel); });
}

void ValueTreeItem::TreeItemComponent::showFileMenu()
{
    if (ownerItem->showFileMenu != nullptr)
        ownerItem->showFileMenu();
}

void ValueTreeItem::TreeItemComponent::mouseDown (const juce::MouseEvent& e)
{
    // Every press clears the flag, so a press that opened no menu never blocks the next release.
    menuShownByPress = false;

    if (e.mods.isLeftButtonDown())
        selectByClick (e.mods);

    if (e.mods.isRightButtonDown())
    {
        // The flag stops the release of this same press from opening a second menu.
        menuShownByPress = true;
        showFileMenu();
    }
}

void ValueTreeItem::TreeItemComponent::mouseUp (const juce::MouseEvent& e)
{
    const auto buttons = e.mods.withOnlyMouseButtons();
    // Only a release with the right button alone down counts, so a chord with left or middle opens
    // no menu.
    const bool rightAlone = buttons.isRightButtonDown() && ! buttons.isLeftButtonDown() && ! buttons.isMiddleButtonDown();

    // The menu is asynchronous: the press that opened it does not open a second one.
    if (rightAlone && ! menuShownByPress)
        showFileMenu();

    menuShownByPress = false;
}

void ValueTreeItem::TreeItemComponent::selectByClick (const juce::ModifierKeys& mods)
{
    // The list item has no parent and its row takes no click selection.
    auto* parent = ownerItem->getParentItem();
    if (parent == nullptr)
        return;

    juce::var state;
    // The last clicked row is kept in the UI state from the listeners, not in the items.
    callListeners (ownerItem->listeners, [&] (InterfaceUserListener& l) { l.getUiState (state); });

    const auto row = ownerItem->getIndexInParent();
    const auto numRows = parent->getNumSubItems();

    if (mods.isShiftDown())
    {
        // Shift selects every row between the last clicked row and this one, both included,
        // without deselecting the others and without moving the anchor.
        const auto last = (int) state[lastSelectedKey];
        if (last >= 0)
            for (int i = juce::jmin (row, last); i <= juce::jmax (row, last) && i < numRows; ++i)
                parent->getSubItem (i)->setSelected (true, false);

        return;
    }

    // An unselected row: a plain click selects it alone, a command-click adds it. A selected row
    // when all are selected: a plain click keeps it alone, a command-click deselects it. A
    // selected row in a partial selection: a plain click changes nothing, a command-click
    // deselects it.
    const bool command = mods.isCommandDown();
    const bool selected = ownerItem->isSelected();

    int numSelected = 0;
    for (int i = 0; i < numRows; ++i)
        if (parent->getSubItem (i)->isSelected())
            ++numSelected;

    // Clicking a row of a multi-selection keeps the selection, so it can be dragged.
    if (! selected || numSelected == numRows)
        ownerItem->setSelected (! command || ! selected, ! command);
    else if (command)
        ownerItem->setSelected (false, false);

    // The row is stored only when the state is an object, and the state goes back through
    // setUiState.
    if (auto* object = state.getDynamicObject())
        object->setProperty (lastSelectedKey, row);

    callListeners (ownerItem->listeners, [&] (InterfaceUserListener& l) { l.setUiState (state); });
}

void ValueTreeItem::TreeItemComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto dx = juce::roundToInt (e.getOffsetFromDragStart().toFloat().getX());
    const auto dy = juce::roundToInt (e.getOffsetFromDragStart().toFloat().getY());
    // A move under 3 px in both directions starts no drag.
    if (std::abs (dx) < 3 && std::abs (dy) < 3)
        return;

    // A drag under way gets this row's moves too: no new snapshot for each.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (container->isDragAndDropActive())
            return;

    // While a job runs the description is void and is passed on as it is.
    const auto description = ownerItem->getDragSourceDescription();
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (this) * 0.8f;
    // The snapshot covers only the item's height, at 0.8 of the display scale, and is faded to 60
    // % alpha.
    auto image = createComponentSnapshot ({ 0, 0, getWidth(), ownerItem->getItemHeight() }, true, scale);
    image.multiplyAllAlphas (0.6f);

    // Nothing of this row is read once the drag has started.
    const auto itemListeners = ownerItem->listeners;
    callListeners (itemListeners, [&] (InterfaceUserListener& l) { l.startDrag (description, this, image); });
}

//==============================================================================
void ValueTreeItem::TreeItemComponent::paint (juce::Graphics& g)
{
    const auto& node = ownerItem->tree;
    const int w = getWidth(), h = getHeight();

    auto* lf = dynamic_cast<SVLookAndFeel*> (&getLookAndFeel());
    // Under another LookAndFeel every palette colour is juce::Colour(), transparent black.
    auto palette = [lf] (int i) { return lf != nullptr ? lf->paletteColour (i) : juce::Colour(); };
    const auto regularFont = lf != nullptr ? lf->regularFont : juce::Font();
    const auto boldFont = lf != nullptr ? lf->boldFont : juce::Font();
    const juce::Typeface::Ptr noTypeface;
    const auto& icons = lf != nullptr ? lf->icons() : noTypeface;

    // What the row shows.
    const auto props = node[propsKey];
    const auto status = props[statusKey].toString();
    const auto icon = props[iconKey].toString();
    const auto iconColour = props[iconColourKey];
    const auto group = getGroup (node);
    const auto path = node[idpathKey].toString().upToLastOccurrenceOf (":", false, false);
    // A path that is not absolute gives a default File, which is neither a folder nor a file.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    const auto name = rowName (node);
    const auto folder = pathUpToLastSlash (path);

    // Background, and the selection over it.
    const juce::Rectangle<float> card (8.0f, 4.0f, (float) juce::jmax (0, w - 16), (float) juce::jmax (0, h - 8));
    g.setColour (palette (3));
    g.fillRoundedRectangle (card, 5.0f);
    if (ownerItem->isSelected())
    {
        g.setColour (palette (2).withAlpha ((juce::uint8) 0x99));
        g.fillRoundedRectangle (card, 6.0f);
    }

    // Icons: a folder shows the folder glyph with a small badge icon when "file_icon" is set;
    // a file always shows its icon; a missing path only when "file_icon" is set.
    const int a = juce::jmax ((int) ((float) h * 1.25f), 24);
    const int b = juce::jmax (0, h - 24);
    int s = 15;
    const bool isFolder = file.isDirectory();
    const bool isFile = file.existsAsFile();

    if (isFolder)
    {
        const juce::Rectangle<int> area (47, 22, juce::jmax ((int) ((float) h * 1.25f), 42) - 42, juce::jmax (0, h - 42));
        drawCachedGlyph (icons, g, iconGlyph ("FolderO"), palette (1).getARGB(), area, (float) (area.getHeight() - 2));
    }
    else if (isFile)
    {
        s = 9;
    }

    if (isFile || icon.isNotEmpty())
    {
        // The "File" glyph is the fallback passed for a name that is not in iconNames.
        const auto glyph = findIconGlyph (ownerItem->iconNames, icon, iconGlyph ("File"));
        // The colour's text is ARGB: six digits leave alpha at 0, so the icon is not seen.
        const auto argb = (iconColour.isVoid() || iconColour.isUndefined()) ? palette (2).getARGB()
                                                                            : (juce::uint32) iconColour.toString().getHexValue32();
        const juce::Rectangle<int> area (s + 38, s + 13, juce::jmax (0, a - 24 - 2 * s), juce::jmax (0, b - 2 * s));
        drawCachedGlyph (icons, g, glyph, (juce::uint32) argb, area, (float) (area.getHeight() - 2));
    }

    // The group badge: a disc with the group number.
    if (group > 0)
    {
        // The disc is 19 px at x 15; with h = 60 its top is at 20.5.
        const auto y = (float) (h - 25) * 0.5f + 3.0f;
        g.setColour (palette (2));
        g.fillRoundedRectangle (15.0f, y, 19.0f, 19.0f, 9.5f);
        g.setColour (palette (4));
        g.setFont (boldFont.withHeight (16.0f));
        g.drawFittedText (juce::String (group), { 15, juce::roundToInt (y), 19, 19 }, juce::Justification::centred, 1);
    }

    // Only "file" nodes (any case) get the name, path and status; other nodes stop after icons and
    // badge.
    if (! node.getType().toString().equalsIgnoreCase (fileType.toString()))
        return;

    // The name cross-fades into the full path while the mouse rests on the row; the status fades out.
    const auto t = getFadeAmount();

    // Name and path overlap while t is between 0.25 and 0.75, where each alpha changes with t.
    if (t < 0.75f)
    {
        g.setColour (palette (0).withAlpha (1.0f - t));
        g.setFont (boldFont.withHeight (19.0f));
        // With a status the name gets 285 px for any row at least 115 px wide (w − 115 − (w −
        // 400)); without one it gets w − 123.
        const auto width = juce::jmax (0, juce::jmax (0, w - 115) - (status.isEmpty() ? 8 : w - 400));
        g.drawFittedText (name, 115, 0, width, h, juce::Justification::centredLeft, 1, 1.0f);
    }

    if (t > 0.25f)
    {
        g.setColour (palette (0).withAlpha (t));
        g.setFont (boldFont.withHeight (19.0f));
        g.drawFittedText (folder + "/" + name, 115, 0, juce::jmax (0, w - 123), h, juce::Justification::centredLeft, 1);
    }

    if (t < 0.75f && status.isNotEmpty())
    {
        // The status alpha reaches 0 at t = 0.75, where it stops being drawn.
        g.setColour (palette (1).withAlpha (1.0f - 4.0f * t / 3.0f));
        const auto font = regularFont.withHeight (statusFontHeight);
        g.setFont (font);
        const int width = statusWidth (w);
        const auto lines = statusLines (status, font, (float) width);
        const int lineHeight = juce::roundToInt (font.getHeight());
        // The lines are centred: with h = 60, two lines of 14 px start at y = 16.
        int y = (h - lineHeight * lines.size()) / 2;
        for (auto& line : lines)
        {
            g.drawFittedText (line, statusX, y, width, lineHeight, juce::Justification::centredLeft, 1);
            y += lineHeight;
        }
    }
}
