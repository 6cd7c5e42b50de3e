/*
 * Drives FileListModel through sequences of add, set, remove and reset calls and compares the
 * resulting list, printed as JSON, with expected text in which $D stands for a temporary folder.
 * Each call is queued as a record into a Ring that holds at most 999; records that do not fit are
 * held behind it, and applyPendingOperations drains both in order. Readers such as getFiles and
 * getFilePaths see queued records, so most tests never drain by hand. Further tests cover reader
 * matching, copying, the extension icon table, the shared item and UI-state objects, path
 * normalisation and the Ring itself.
 */
#include <functional>
#include <gtest/gtest.h>

#include "ui/main/FileListModel.h"
#include "tests/ui/main/FileListTestFolder.h"

// These tests run on the message thread (the test main's thread), which is the
// ring's reader: getFiles applies whatever is queued before it reads.

namespace
{
    juce::String listAsJson (FileListModel& model)
    {
        juce::var files;
        model.getFiles (files);
        return juce::JSON::toString (files, true);
    }

    // One row of the table: a name reported on failure, steps run against a fresh model and
    // folder, and the expected list.
    struct RecordCase
    {
        const char* name;
        std::function<void (FileListModel&, const FileListTestFolder&)> steps;
        const char* expected;   // JSON with $D for the folder
    };

    // Builds a raw FileOperation so a test can queue a record directly, bypassing addFile and
    // setFileProperty; insertIndex and group default to -1, as in the addFile calls below that
    // take no position and no group.
    FileOperation record (const juce::String& path, int index, const char* property, const juce::var& value,
                          bool remove, int insertIndex = -1, int group = -1)
    {
        FileOperation op;
        op.nodeType = FileListKeys::file;
        op.path = path;
        op.index = index;
        // An empty property name gives the default, null Identifier instead of one built from an
        // empty name.
        op.property = property[0] != 0 ? juce::Identifier (property) : juce::Identifier();
        op.value = value;
        op.remove = remove;
        op.insertIndex = insertIndex;
        op.group = group;
        return op;
    }
}

TEST (FileListModel, RecordSequencesGiveTheListAndItsJson)
{
    using M = FileListModel;
    using F = FileListTestFolder;

    // Expected lists give file_icon from the extension, and index counts copies of the same path
    // from 0.
    const RecordCase cases[] = {
        { "the same file twice is listed twice with indices 0 and 1",
          [] (M& m, const F& d) { m.addFile (d.make ("a.wav"), -1, -1); m.addFile (d.make ("a.wav"), -1, -1); },
          R"([{"path": "$D/a.wav", "file_icon": "FileSoundO", "index": 0}, {"path": "$D/a.wav", "file_icon": "FileSoundO", "index": 1}])" },

        { "setFiles with an explicit index keeps it; script keys follow as text; an add under a listed index changes nothing",
          [] (M& m, const F& d) {
              // setFiles replaces the whole list, so this file does not appear in the result.
              m.addFile (d.make ("other.txt"), -1, -1);
              juce::var element (new juce::DynamicObject());
              element.getDynamicObject()->setProperty ("path", d.make ("a.wav"));
              element.getDynamicObject()->setProperty ("index", 3);
              element.getDynamicObject()->setProperty ("status", "x");
              element.getDynamicObject()->setProperty ("count", 5);
              // The number 5 under "count" is read back as the text "5".
              m.setFiles (juce::Array<juce::var> { element });
              // Index 3 is already listed, so this record adds no second entry.
              m.queueFileOperation (record (d.make ("a.wav"), 3, "path", d.make ("a.wav"), false)); },
          R"([{"path": "$D/a.wav", "file_icon": "FileSoundO", "index": 3, "status": "x", "count": "5"}])" },

        { "index -1 takes the next free index; its further keys name the next one again and change nothing",
          [] (M& m, const F& d) {
              const auto a = d.make ("a.wav");
              juce::var first (new juce::DynamicObject()), second (new juce::DynamicObject());
              first.getDynamicObject()->setProperty ("path", a);
              second.getDynamicObject()->setProperty ("path", a);
              // Index 0 is taken by the first element, so -1 resolves to 1; the extra "status" key
              // is not kept.
              second.getDynamicObject()->setProperty ("index", -1);
              second.getDynamicObject()->setProperty ("status", "x");
              m.setFiles (juce::Array<juce::var> { first, second }); },
          R"([{"path": "$D/a.wav", "file_icon": "FileSoundO", "index": 0}, {"path": "$D/a.wav", "file_icon": "FileSoundO", "index": 1}])" },

        { "insertIndex with a group groups the new file with the one that was there; a run lands in reverse",
          [] (M& m, const F& d) {
              m.addFile (d.make ("a.wav"), -1, -1);
              m.addFile (d.make ("b.flac"), -1, -1);
              m.addFile (d.make ("c.txt"), -1, -1);
              // Inserting at 1 with group 3 puts x before b and gives b group 3 as well: a, x, b,
              // c.
              m.addFile (d.make ("x.mp3"), 1, 3);
              // Inserting at 1 again puts y ahead of x, so the run reads a, y, x, b, c.
              m.addFile (d.make ("y.mp3"), 1, 3);
              // An insertIndex past the end appends, still taking group 0.
              m.addFile (d.make ("z.pdf"), 99, 0); },
          R"([{"path": "$D/a.wav", "file_icon": "FileSoundO", "index": 0},
              {"path": "$D/y.mp3", "group": 3, "file_icon": "FileAudioO", "index": 0},
              {"path": "$D/x.mp3", "group": 3, "file_icon": "FileAudioO", "index": 0},
              {"path": "$D/b.flac", "file_icon": "FileSoundO", "index": 0, "group": 3},
              {"path": "$D/c.txt", "file_icon": "FileText", "index": 0},
              {"path": "$D/z.pdf", "group": 0, "file_icon": "FilePdfO", "index": 0}])" },

        { "properties are set, replaced and removed; a reset restores the defaults and drops the group",
          [] (M& m, const F& d) {
              const auto a = d.make ("a.wav");
              m.addFile (a, -1, 2);
              m.setFileProperty (a, 0, "file_status", "done");
              m.setFileProperty (a, 0, "file_icon", "Star");
              m.setFileProperty (a, 0, "file_status", "again");
              m.setFileProperty (a, 0, "note", "n");
              m.removeFileProperty (a, 0, "note");
              m.addFile (d.make ("b.flac"), -1, -1);
              m.setFileProperty (d.make ("b.flac"), 0, "file_tooltip", "t");
              // The reset drops group 2 and every set key, and puts file_icon back to the icon for
              // each file's extension.
              m.clearFileProperties(); },
          R"([{"file_icon": "FileSoundO", "path": "$D/a.wav", "index": 0}, {"file_icon": "FileSoundO", "path": "$D/b.flac", "index": 0}])" },

        { "resetting every file reaches files still queued before it and none queued after; a script's reset names one file",
          [] (M& m, const F& d) {
              const auto a = d.make ("a.wav"), b = d.make ("b.flac");
              m.addFile (a, -1, 2);
              m.setFileProperty (a, 0, "file_status", "done");
              // This reset reaches a, whose records were queued before it, but not b or the note,
              // which come after.
              m.clearFileProperties();
              m.addFile (b, -1, -1);
              m.setFileProperty (b, 0, "file_status", "kept");
              m.setFileProperty (a, 0, "note", "n");
              // With an empty path, "undefined" or a raw record naming no file, the reset targets
              // no file and changes nothing.
              m.removeFileProperty ({}, 0, "RemoveFileProperties");
              m.removeFileProperty ("undefined", 0, "RemoveFileProperties");
              m.queueFileOperation (record ({}, 0, "RemoveFileProperties", {}, true)); },
          R"([{"file_icon": "FileSoundO", "path": "$D/a.wav", "index": 0, "note": "n"},
              {"path": "$D/b.flac", "file_icon": "FileSoundO", "index": 0, "file_status": "kept"}])" },

        { "removing the group key ungroups the file",
          [] (M& m, const F& d) {
              const auto a = d.make ("a.wav");
              m.addFile (a, -1, 2);
              m.setFileProperty (a, 0, "file_icon", "Star");
              // Only the group goes; the icon set above stays.
              m.removeFileProperty (a, 0, "group"); },
          R"([{"path": "$D/a.wav", "file_icon": "Star", "index": 0}])" },

        { "remove all, and setFiles with a value that is not an array, empty the list",
          [] (M& m, const F& d) {
              m.addFile (d.make ("a.wav"), -1, -1);
              m.addFile (d.make ("b.flac"), -1, -1);
              m.removeAllFiles();
              m.addFile (d.make ("c.txt"), -1, -1);
              // A value that is not an array clears the list as well as replacing it.
              m.setFiles ("not an array"); },
          "[]" },

        { "one duplicate is removed by its index",
          [] (M& m, const F& d) {
              m.addFile (d.make ("a.wav"), -1, -1);
              m.addFile (d.make ("a.wav"), -1, -1);
              // The remaining copy keeps index 1; indices are not renumbered after a removal.
              m.removeFile (d.make ("a.wav"), 0); },
          R"([{"path": "$D/a.wav", "file_icon": "FileSoundO", "index": 1}])" },

        { "nonexistent, \"undefined\", empty and relative paths add nothing",
          [] (M& m, const F& d) {
              // The file does not exist, so nothing is added; the next lines add "undefined", an
              // empty path and a relative path, which also add nothing.
              m.addFile (d.expand ("$D/missing.wav"), -1, -1);
              m.addFile ("undefined", -1, -1);
              m.addFile ({}, -1, -1);
              m.addFile ("a.wav", -1, -1);
              juce::var element (new juce::DynamicObject());
              element.getDynamicObject()->setProperty ("path", d.expand ("$D/missing.flac"));
              // The non-object element 42 and the missing file are both skipped.
              m.setFiles (juce::Array<juce::var> { element, juce::var (42) }); },
          "[]" },

        { "a property record for a file that is not listed never adds it",
          [] (M& m, const F& d) {
              // a was never added, so setting a property on it leaves the list empty.
              m.setFileProperty (d.make ("a.wav"), 0, "file_status", "x");
              m.addFile (d.make ("b.flac"), -1, -1);
              m.addFile (d.make ("b.flac"), -1, -1);
              m.removeFile (d.make ("b.flac"), 0);
              // b index 0 was removed, so this record does not bring it back.
              m.setFileProperty (d.make ("b.flac"), 0, "file_status", "x"); },
          R"([{"path": "$D/b.flac", "file_icon": "FileSoundO", "index": 1}])" },

        { "backslashes and doubled slashes name the same file",
          [] (M& m, const F& d) {
              // The file must exist, because paths that name no file are not added.
              d.make ("sub/a.wav");
              m.addFile (d.expand ("$D//sub///a.wav"), -1, -1);
              m.addFile (d.expand ("$D\\sub\\a.wav"), -1, -1);
              // Both spellings normalise to the same path, so they list as index 0 and 1, and this
              // doubled backslash still finds index 1.
              m.setFileProperty (d.expand ("$D/sub\\\\a.wav"), 1, "file_status", "ok"); },
          R"([{"path": "$D/sub/a.wav", "file_icon": "FileSoundO", "index": 0}, {"path": "$D/sub/a.wav", "file_icon": "FileSoundO", "index": 1, "file_status": "ok"}])" },
    };

    for (const auto& c : cases)
    {
        // A fresh folder and model for each case keep the cases from leaking into each other.
        FileListTestFolder folder;
        FileListModel model;
        c.steps (model, folder);

        // Parsing and reprinting removes the literal's layout and line breaks but keeps key order,
        // so the order of keys is still part of the check.
        const auto expected = juce::JSON::toString (juce::JSON::parse (folder.expand (c.expected)), true);
        EXPECT_EQ (listAsJson (model), expected) << c.name;
    }
}

// The message thread never waits for the ring: what does not fit is held
// behind it and applied after it, in order; a drain with a time budget
// applies at least one record and stops when the budget is spent.
TEST (FileListModel, RecordsBeyondTheRingAreHeldInOrderAndDrainedByBudget)
{
    FileListTestFolder folder;
    FileListModel model;
    int backlogSignals = 0;
    // Counts each time a record finds the Ring full and is held behind it.
    model.onBacklog = [&backlogSignals] { ++backlogSignals; };

    juce::StringArray paths;
    for (int i = 0; i < 1200; ++i)
        paths.add (folder.make ("f" + juce::String (i).paddedLeft ('0', 4) + ".wav"));
    for (auto& p : paths)
        model.addFile (p, -1, -1);

    EXPECT_EQ (model.getNumPendingOperations(), 1200);
    EXPECT_EQ (model.getNumFiles(), 0);
    // 999 records fit in the Ring, so the remaining 201 each raise the signal once.
    EXPECT_EQ (backlogSignals, 1200 - 999);

    // A zero time budget still applies one record.
    EXPECT_EQ (model.applyPendingOperations (-1, 0.0), 1);
    EXPECT_EQ (model.applyPendingOperations (10), 10);
    // 1200 minus 1 minus 10 leaves 1189.
    EXPECT_EQ (model.getNumPendingOperations(), 1189);

    EXPECT_EQ (model.applyPendingOperations(), 1189);
    juce::StringArray listed;
    model.getFilePaths (listed);
    // The held records come after the Ring's, so the list keeps the order the files were added.
    EXPECT_EQ (listed, paths);
}

TEST (FileListModel, ReadersAgreeWithTheListAndGetFilesGivesCopies)
{
    FileListTestFolder folder;
    FileListModel model;
    const auto a = folder.make ("a.wav");
    model.addFile (a, -1, -1);
    model.addFile (a, -1, -1);

    // Paths asked for on the message thread include what is still queued.
    juce::StringArray paths;
    model.getFilePaths (paths);
    // Both copies are still queued, yet they are reported.
    EXPECT_EQ (paths, juce::StringArray (a, a));

    model.setFileProperty (a, 1, "file_status", "5");
    juce::var files;
    model.getFiles (files);

    // Exact match of path and index; the path is normalised, the key is not folded.
    EXPECT_EQ (model.getFileProperty (a, 1, "file_status"), "5");
    EXPECT_EQ (model.getFileProperty (folder.expand ("$D//a.wav"), 1, "file_status"), "5");
    EXPECT_EQ (model.getFileProperty (a, 0, "file_status"), "");
    EXPECT_EQ (model.getFileProperty (a, 1, "FILE_STATUS"), "");
    // Case is not folded in the path either, so upper-casing it finds nothing.
    EXPECT_EQ (model.getFileProperty (a.toUpperCase(), 1, "file_status"), "");
    EXPECT_EQ (model.getFileProperty (a, 1, ""), "");

    files[1].getDynamicObject()->setProperty ("file_status", "changed");
    // getFiles handed out copies, so editing them leaves the model unchanged.
    EXPECT_EQ (model.getFileProperty (a, 1, "file_status"), "5");
}

TEST (FileListModel, ExtensionTableGivesIconsIgnoringCase)
{
    FileListModel model;

    int pairs = 0;
    // The table alternates extension and icon and ends at an "END" entry, counted here as 28
    // pairs.
    while (juce::String (fileIconTable[pairs * 2]) != "END")
        ++pairs;
    EXPECT_EQ (pairs, 28);

    for (int i = 0; i < pairs; ++i)
    {
        EXPECT_EQ (model.iconForExtension (fileIconTable[i * 2]), fileIconTable[i * 2 + 1]);
        // Upper-cased extensions must give the same icon.
        EXPECT_EQ (model.iconForExtension (juce::String (fileIconTable[i * 2]).toUpperCase()), fileIconTable[i * 2 + 1]);
    }

    FileListTestFolder folder;
    folder.make ("folder/x");
    const std::pair<const char*, const char*> files[] = {
        { "photo.JPG", "FilePhotoO" }, { "scan.bmp", "FileZipO" }, { "Header.H", "FileCodeO" },
        { "archive.tar.gz", "" }, { "README", "" }, { "folder", "" }, { "page.HtMl", "FileCodeO" },
    };
    for (auto& [name, icon] : files)
    {
        juce::var props;
        model.makeFileEntry (props, folder.dir.getChildFile (name), 7);
        EXPECT_EQ (props["file_icon"].toString(), icon) << name;
        EXPECT_EQ (props["path"].toString(), folder.dir.getChildFile (name).getFullPathName());
        // Every entry gets an integer index whatever the icon.
        EXPECT_TRUE (props["index"].isInt());
    }
}

TEST (FileListModel, ItemCacheIsSharedNotCopied)
{
    FileListModel model;

    juce::var first, second;
    // The first call creates an empty object; later calls return that same object rather than a
    // copy.
    model.getItems (first);
    ASSERT_NE (first.getDynamicObject(), nullptr);
    EXPECT_EQ (first.getDynamicObject()->getProperties().size(), 0);

    first.getDynamicObject()->setProperty ("seen", 1);
    model.getItems (second);
    EXPECT_EQ (second.getDynamicObject(), first.getDynamicObject());
    EXPECT_EQ ((int) second["seen"], 1);

    juce::var mine (new juce::DynamicObject());
    model.setItems (mine);
    juce::var third;
    model.getItems (third);
    EXPECT_EQ (third.getDynamicObject(), mine.getDynamicObject());

    // Clearing replaces the cache with a new empty object.
    model.clearItems();
    juce::var fourth;
    model.getItems (fourth);
    EXPECT_NE (fourth.getDynamicObject(), mine.getDynamicObject());
    EXPECT_EQ (fourth.getDynamicObject()->getProperties().size(), 0);

    // The UI state gives a fresh object until one is stored, then that object.
    juce::var state;
    model.getUiState (state);
    state.getDynamicObject()->setProperty ("lastSelectedIndex", 2);
    juce::var again;
    model.getUiState (again);
    // Until setUiState is called, each call returns a new object, so edits to an earlier one are
    // not kept.
    EXPECT_NE (again.getDynamicObject(), state.getDynamicObject());
    model.setUiState (state);
    model.getUiState (again);
    EXPECT_EQ (again.getDynamicObject(), state.getDynamicObject());
}

TEST (FileListModel, NormalisePath)
{
    // Backslashes become slashes and each run of slashes collapses to one.
    EXPECT_EQ (normalisePath ("C:\\a\\\\b//c///d"), "C:/a/b/c/d");
    EXPECT_EQ (normalisePath ("//"), "/");
    EXPECT_EQ (normalisePath (""), "");
}

TEST (Ring, HoldsAtMost999AndKeepsOrder)
{
    Ring<int> ring;
    for (int i = 0; i < 999; ++i)
        ASSERT_TRUE (ring.tryPush (i));

    EXPECT_TRUE (ring.isFull());
    EXPECT_FALSE (ring.tryPush (999));

    int value = -1;
    ASSERT_TRUE (ring.pop (value));
    EXPECT_EQ (value, 0);
    // One pop frees one slot, so a full Ring accepts exactly one more value.
    EXPECT_TRUE (ring.tryPush (1000));

    for (int expected = 1; expected < 999; ++expected)
    {
        ASSERT_TRUE (ring.pop (value));
        ASSERT_EQ (value, expected);
    }
    ASSERT_TRUE (ring.pop (value));
    EXPECT_EQ (value, 1000);
    EXPECT_FALSE (ring.pop (value));
}
