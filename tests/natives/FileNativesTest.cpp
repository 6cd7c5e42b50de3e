/*
 * Tests the file natives through a Harness against a fresh temporary folder holding a data folder,
 * in which every control file is seeded with the text "original <name>", so any write to one
 * shows. The tests check path normalising and info, text and base64 reading and writing with
 * line-ending conversion, recursive search with links, and copy, rename and delete. They also
 * check unzip and its refusal to write outside the target, canonicalPath, FIFOs, links swapped in
 * while GuardedFolder holds a folder, and the refusal of every spelling that reaches a control
 * file. Answers are compared through describe, which renders type and value together, so
 * bool:false, int:0 and empty text are all told apart.
 */
#include <atomic>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "natives/ControlFiles.h"
#include "core/PathUtils.h"
#include "tests/natives/NativeTestSupport.h"

using namespace NativeTest;

namespace
{
    // Returns only the permission bits (st_mode & 0777), or -1 when stat fails. It is used to
    // check that executable bits survive writing, copying and renaming.
    int modeOf (const juce::File& f)
    {
        struct stat info;
        return stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
    }

    // The hex has no separators, so a written "\r\n" shows as "0d0a".
    juce::String bytesOf (const juce::File& f)
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        return juce::String::toHexString (data.getData(), (int) data.getSize(), 0);
    }

    // Sorted case-sensitively so the result does not depend on findfile's order. In byte order
    // ".hidden" comes before "Makefile", which comes before "a.txt".
    juce::StringArray sortedTexts (const V& v)
    {
        auto t = texts (v);
        t.sort (false);
        return t;
    }

    void makeLink (const juce::File& link, const juce::String& target)
    {
        // The target is stored exactly as given, so a relative target like ".." resolves from the
        // link's own folder. The ASSERT only leaves this helper, not the test.
        ASSERT_EQ (symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
    }
}

/** A temporary folder with a data folder holding every control file. */
class FileNativesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new UUID per test keeps runs apart.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("natives-test-" + juce::Uuid().toString());
        ASSERT_TRUE (root.createDirectory().wasOk());
        // root is replaced by its canonical path, so paths the natives compute after resolving
        // links match the paths the test builds.
        root = juce::File (ControlFiles::canonicalPath (root.getFullPathName()));

        data = root.getChildFile ("data");
        // Creating data/output also creates data itself.
        ASSERT_TRUE (data.getChildFile ("output").createDirectory().wasOk());

        for (auto& name : ControlFiles::names())
            ASSERT_TRUE (data.getChildFile (name).replaceWithText ("original " + name));

        // This tells the harness which folder holds the control files. A Harness without it
        // protects nothing, as the last test shows.
        h.app.dataFolder = data.getFullPathName();
    }

    void TearDown() override    { root.deleteRecursively(); }

    V path (const juce::String& relative) const    { return root.getChildFile (relative).getFullPathName(); }

    juce::var call (const char* name, std::vector<V> args = {})  { return h.call (name, args); }

    // Each control file must still exist as a file and still hold its seeded text.
    void expectControlFilesUntouched()
    {
        for (auto& name : ControlFiles::names())
        {
            const auto f = data.getChildFile (name);
            EXPECT_TRUE (f.existsAsFile()) << name;
            EXPECT_EQ (f.loadFileAsString(), "original " + name) << name;
        }
    }

    juce::File root, data;
    Harness h;
};

TEST_F (FileNativesTest, NormalisePath)
{
    // Backslashes become slashes and runs of slashes collapse to one. Dots, "..", spaces and the
    // empty string pass through unchanged, so normalising neither resolves nor trims.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "a\\b//c", "a/b/c" }, { "//x", "/x" }, { "\\\\server\\share\\", "/server/share/" },
        { "a////b", "a/b" }, { "", "" }, { " ./x/../y ", " ./x/../y " },
    };

    for (auto& [in, out] : cases)
        EXPECT_EQ (normalisePath (in), out) << in;

    // Natives normalise their path arguments.
    const auto slashes = root.getFullPathName().replace ("/", "\\\\") + "\\\\n.txt";
    // Each "/" of root becomes two backslashes. After normalising, that run collapses back to one
    // "/", so the file lands at root/n.txt.
    EXPECT_EQ (describe (call ("writefile", { slashes, "x" })), describe (yes));
    EXPECT_TRUE (root.getChildFile ("n.txt").existsAsFile());
}

TEST_F (FileNativesTest, PathInfoAndQueries)
{
    root.getChildFile ("f.txt").replaceWithText ("12345");
    auto info = [this] (const V& p) { return describe (call ("getPathInfo", { p })); };

    // A bare name has no folder part, so only sep is set.
    EXPECT_EQ (info ("name.txt"), "object:{\"sep\": \"/\"}");
    // Only the last suffix is ext: "c.tar.gz" gives ext "gz" and basename "c.tar". isfile is false
    // because nothing exists there.
    EXPECT_EQ (info ("/a/b/c.tar.gz"), "object:{\"folder\": \"/a/b\", \"filename\": \"c.tar.gz\", \"path\": \"/a/b/c.tar.gz\", "
                                        "\"ext\": \"gz\", \"basename\": \"c.tar\", \"isfile\": false, \"sep\": \"/\"}");
    // A trailing slash is dropped, so "b" is treated as the filename and "/a" as its folder.
    EXPECT_EQ (info ("/a/b/"), "object:{\"folder\": \"/a\", \"filename\": \"b\", \"path\": \"/a/b\", "
                               "\"ext\": \"\", \"basename\": \"b\", \"isfile\": false, \"sep\": \"/\"}");
    EXPECT_TRUE (info (path ("f.txt")).contains ("\"isfile\": true"));
    EXPECT_TRUE (info (root.getFullPathName()).contains ("\"isfile\": false"));

    // With no argument, these answer int 0. A missing or empty path instead gives int64 0.
    EXPECT_EQ (describe (call ("getPathInfo")), "int:0");
    EXPECT_EQ (describe (call ("getFileBytes")), "int:0");
    EXPECT_EQ (describe (call ("getFileBytes", { path ("f.txt") })), "int64:5");
    EXPECT_EQ (describe (call ("getFileBytes", { path ("missing") })), "int64:0");
    EXPECT_EQ (describe (call ("getFileBytes", { "" })), "int64:0");
    EXPECT_EQ ((juce::int64) call ("getFileBytes", { root.getFullPathName() }), root.getSize());

    EXPECT_EQ (describe (call ("fileExists", { path ("f.txt") })), describe (yes));
    EXPECT_EQ (describe (call ("fileExists", { root.getFullPathName() })), describe (yes));
    EXPECT_EQ (describe (call ("fileExists", { path ("missing") })), describe (no));
    EXPECT_EQ (describe (call ("fileExists", { "" })), describe (no));
    // A missing nested path counts as writable; an empty path does not.
    EXPECT_EQ (describe (call ("fileWritable", { path ("missing/deeper") })), describe (yes));
    EXPECT_EQ (describe (call ("fileWritable", { "" })), describe (no));

    // 1536 is 1.5 × 1024, giving "1.5 KB". 3 << 30 is 3 × 1024³, giving "3.0 GB". A missing
    // argument gives empty text.
    expectCases ({
        { "bytesToDescription", { 1 }, "1 byte" },
        { "bytesToDescription", { 1023 }, "1023 bytes" },
        { "bytesToDescription", { 1536 }, "1.5 KB" },
        { "bytesToDescription", { (juce::int64) 3 << 30 }, "3.0 GB" },
        { "bytesToDescription", {}, juce::String() },
    });
}

TEST_F (FileNativesTest, WritingAndReadingText)
{
    const auto nested = path ("new/deeper/f.txt");

    // appendfile makes no missing folders and answers false. writefile below does make them.
    EXPECT_EQ (describe (call ("appendfile", { nested, "x" })), describe (no));
    EXPECT_FALSE (root.getChildFile ("new").exists());

    EXPECT_EQ (describe (call ("writefile", { nested, "a\nb\r\nc\rd" })), describe (yes));
    // "a\nb\r\nc\rd" is stored as 61 0d0a 62 0d0a 63 0d 64. Both \n and \r\n become \r\n, and a
    // lone \r is kept.
    EXPECT_EQ (bytesOf (root.getChildFile ("new/deeper/f.txt")), "610d0a620d0a630d64");

    // The appended "\ne" becomes "\r\ne". readfile then returns the stored bytes without
    // converting them back.
    EXPECT_EQ (describe (call ("appendfile", { nested, "\ne" })), describe (yes));
    EXPECT_EQ (call ("readfile", { nested }).toString(), "a\r\nb\r\nc\rd\r\ne");

    // Replacing an existing file keeps it executable.
    const auto tool = root.getChildFile ("tool.sh");
    tool.replaceWithText ("old");
    chmod (tool.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (describe (call ("writefile", { tool.getFullPathName(), "#!/bin/sh\n" })), describe (yes));
    EXPECT_EQ (tool.loadFileAsString(), "#!/bin/sh\r\n");
    // The file keeps its 0755 mode after writefile replaces it.
    EXPECT_EQ (modeOf (tool), 0755);

    EXPECT_EQ (describe (call ("appendfile", { path ("fresh.txt"), "1\n" })), describe (yes));
    // appendfile creates a missing file when its folder exists, converting line ends the same way.
    EXPECT_EQ (bytesOf (root.getChildFile ("fresh.txt")), "310d0a");

    // UTF-16 with a byte-order mark reads as text and writes back as UTF-8.
    const auto utf16 = root.getChildFile ("u16.txt");
    // A little-endian byte-order mark (ff fe), then h, é and x as two-byte units. It reads as
    // "héx" and is written back as 68 c3a9 78, with no mark.
    const unsigned char le[] = { 0xff, 0xfe, 'h', 0, 0xe9, 0, 'x', 0 };
    utf16.replaceWithData (le, sizeof (le));
    const auto read = call ("readfile", { utf16.getFullPathName() }).toString();
    EXPECT_EQ (read, juce::String (juce::CharPointer_UTF8 ("h\xc3\xa9x")));
    call ("writefile", { utf16.getFullPathName(), read });
    EXPECT_EQ (bytesOf (utf16), "68c3a978");

    // A missing file, a folder and no argument all read as empty text.
    EXPECT_EQ (describe (call ("readfile", { path ("missing") })), "text:\"\"");
    EXPECT_EQ (describe (call ("readfile", { root.getFullPathName() })), "text:\"\"");
    EXPECT_EQ (describe (call ("readfile")), "text:\"\"");
    // An empty path or a missing text argument makes writefile answer false.
    EXPECT_EQ (describe (call ("writefile", { "", "x" })), describe (no));
    EXPECT_EQ (describe (call ("writefile", { path ("y.txt") })), describe (no));
}

TEST_F (FileNativesTest, Base64BothWays)
{
    const auto f = root.getChildFile ("b.bin");
    const unsigned char bytes[] = { 0, 1, 2, 255 };
    f.replaceWithData (bytes, sizeof (bytes));

    // The bytes 00 01 02 ff encode as "AAEC/w==".
    EXPECT_EQ (call ("readfilebase64", { f.getFullPathName() }).toString(), "AAEC/w==");
    EXPECT_EQ (describe (call ("readfilebase64", { path ("missing") })), "text:\"\"");

    // Padding is optional: "QQ" gives 41 and "QUI" gives 4142. Decoding stops at the first space
    // or newline, so "QUJD RA==" and "QUJD\nRA" both give only 414243.
    const std::vector<std::pair<const char*, const char*>> decodes {
        { "AAEC/w==", "000102ff" }, { "QQ", "41" }, { "QUI", "4142" }, { "QUJD", "414243" },
        { "QUJDRA", "41424344" }, { "QUJD RA==", "414243" }, { "QUJD\nRA", "414243" },
    };

    for (auto& [encoded, hex] : decodes)
    {
        // The same target is used each round, so every decode replaces the last. The missing sub
        // folder is created on the first round.
        const auto target = root.getChildFile ("sub/decoded.bin");
        EXPECT_EQ (describe (call ("writefilebase64", { target.getFullPathName(), encoded })), describe (yes)) << encoded;
        EXPECT_EQ (bytesOf (target), hex) << encoded;
    }

    // Nothing decodable leaves no file, and counts as done.
    for (auto* empty : { "", " QUJD", "\nQUJD", "Q", "=QUJD" })
    {
        // Each input decodes to no bytes. It is empty, starts with whitespace or "=", or is a
        // single "Q", which is too short for one byte. The existing file is removed and the answer
        // is still true.
        const auto target = root.getChildFile ("gone.bin");
        target.replaceWithText ("x");
        EXPECT_EQ (describe (call ("writefilebase64", { target.getFullPathName(), empty })), describe (yes)) << empty;
        EXPECT_FALSE (target.exists()) << empty;
    }
}

TEST_F (FileNativesTest, FindFilesAtAnyDepth)
{
    const auto top = root.getChildFile ("tree");
    for (auto* name : { "a.txt", "Makefile", ".hidden", "sub/b.txt", "sub/c.dat" })
        ASSERT_TRUE (top.getChildFile (name).create().wasOk());

    // Links add nothing: one back up (absolute or relative) must not make the search
    // run for ever nor list a folder twice, one to a file inside is that file once,
    // one to a folder outside is not entered.
    const auto outside = root.getChildFile ("outside");
    ASSERT_TRUE (outside.getChildFile ("x.txt").create().wasOk());
    // sub/loop points back at tree by absolute path, up climbs by "..", b-again.txt points at a
    // file inside, and sub/away points at a folder outside.
    makeLink (top.getChildFile ("sub/loop"), top.getFullPathName());
    makeLink (top.getChildFile ("up"), "..");
    makeLink (top.getChildFile ("b-again.txt"), "sub/b.txt");
    makeLink (top.getChildFile ("sub/away"), outside.getFullPathName());

    // Returns the matches as paths relative to tree, sorted and joined with commas.
    auto found = [&] (const char* pattern)
    {
        juce::StringArray names;
        for (auto& p : sortedTexts (call ("findfile", { top.getFullPathName(), pattern })))
            names.add (p.fromFirstOccurrenceOf (top.getFullPathName() + "/", false, false));
        return names.joinIntoString (",");
    };

    // b-again.txt and outside/x.txt are absent, so no link is listed or entered.
    EXPECT_EQ (found ("*.txt"), "a.txt,sub/b.txt");
    // "*" lists folders (sub) and dot-files too. "*.*" matches the same set, including Makefile,
    // which has no dot.
    EXPECT_EQ (found ("*"), ".hidden,Makefile,a.txt,sub,sub/b.txt,sub/c.dat");
    EXPECT_EQ (found ("*.*"), ".hidden,Makefile,a.txt,sub,sub/b.txt,sub/c.dat");
    // ";" separates several patterns, and the matches of all of them are listed.
    EXPECT_EQ (found ("*.txt;*.dat"), "a.txt,sub/b.txt,sub/c.dat");
    EXPECT_EQ (found ("*.none"), "");
    // A missing folder or an empty path answers false. A file given as the folder answers an empty
    // array. A missing pattern answers false.
    EXPECT_EQ (describe (call ("findfile", { path ("missing"), "*" })), describe (no));
    EXPECT_EQ (describe (call ("findfile", { "", "*" })), describe (no));
    EXPECT_EQ (describe (call ("findfile", { top.getChildFile ("a.txt").getFullPathName(), "*" })), describe (array ({})));
    EXPECT_EQ (describe (call ("findfile", { top.getFullPathName() })), describe (no));

    // A job asked to exit stops the search and ends the script: neither "no
    // folder" (false) nor a part of the list would be true.
    h.helpers.shouldExit = [] { return true; };
    // errorOf returns the error that ended the call. With shouldExit always true, findfile ends
    // with "cancelled".
    EXPECT_EQ (h.errorOf ("findfile", { top.getFullPathName(), "*" }), "cancelled");
}

TEST_F (FileNativesTest, CopyRenameAndDelete)
{
    const auto tool = root.getChildFile ("tool");
    tool.replaceWithText ("#!/bin/sh");
    // 0750 lets the copy and rename checks below see that the mode is carried over.
    chmod (tool.getFullPathName().toRawUTF8(), 0750);

    // A copied tool stays executable; an existing target is replaced.
    root.getChildFile ("copy").replaceWithText ("old");
    EXPECT_EQ (describe (call ("copyfile", { tool.getFullPathName(), path ("copy") })), describe (yes));
    EXPECT_EQ (root.getChildFile ("copy").loadFileAsString(), "#!/bin/sh");
    EXPECT_EQ (modeOf (root.getChildFile ("copy")), 0750);

    // Copying a file onto itself answers true.
    EXPECT_EQ (describe (call ("copyfile", { tool.getFullPathName(), tool.getFullPathName() })), describe (yes));
    EXPECT_EQ (describe (call ("copyfile", { path ("missing"), path ("x") })), describe (no));
    // copyfile makes no missing folders and leaves no partial folders behind.
    EXPECT_EQ (describe (call ("copyfile", { tool.getFullPathName(), path ("no/such/folder/x") })), describe (no));
    EXPECT_FALSE (root.getChildFile ("no").exists());

    // Renaming never replaces an existing item.
    EXPECT_EQ (describe (call ("renamefile", { tool.getFullPathName(), path ("copy") })), describe (no));
    EXPECT_TRUE (tool.existsAsFile());
    // A dangling link still counts as an existing item, so renaming onto it is refused.
    makeLink (root.getChildFile ("dangling"), root.getChildFile ("nowhere").getFullPathName());
    EXPECT_EQ (describe (call ("renamefile", { tool.getFullPathName(), path ("dangling") })), describe (no));
    EXPECT_EQ (describe (call ("renamefile", { tool.getFullPathName(), path ("moved") })), describe (yes));
    EXPECT_FALSE (tool.exists());
    // The moved file keeps the 0750 mode.
    EXPECT_EQ (modeOf (root.getChildFile ("moved")), 0750);

    // Folders.
    EXPECT_EQ (describe (call ("makeFolder", { path ("m/n/o") })), describe (yes));
    // makeFolder on a folder that already exists answers true. Below a file (moved is a file), it
    // answers false.
    EXPECT_EQ (describe (call ("makeFolder", { path ("m/n/o") })), describe (yes));
    EXPECT_EQ (describe (call ("makeFolder", { path ("moved/x") })), describe (no));
    EXPECT_EQ (describe (call ("makeFolder", { "" })), describe (no));

    // deletefile refuses the non-empty folder m but removes the empty folder o. A second delete of
    // o answers false because o is gone.
    EXPECT_EQ (describe (call ("deletefile", { path ("m") })), describe (no));
    EXPECT_EQ (describe (call ("deletefile", { path ("m/n/o") })), describe (yes));
    EXPECT_FALSE (root.getChildFile ("m/n/o").exists());
    EXPECT_EQ (describe (call ("deletefile", { path ("m/n/o") })), describe (no));

    // A link inside a deleted folder is removed, not followed.
    const auto keep = root.getChildFile ("keep/k.txt");
    keep.create();
    // m/n/link points at the keep folder; deletefolder must remove the link without emptying keep.
    makeLink (root.getChildFile ("m/n/link"), keep.getParentDirectory().getFullPathName());
    EXPECT_EQ (describe (call ("deletefolder", { path ("m") })), describe (yes));
    EXPECT_FALSE (root.getChildFile ("m").exists());
    EXPECT_TRUE (keep.existsAsFile());
    EXPECT_EQ (describe (call ("deletefolder", { path ("m") })), describe (no));
}

namespace
{
    /** A zip with the given entries: stored name and content (a content starting
        with "->" makes a symbolic link to the rest). */
    juce::File makeZip (const juce::File& folder, std::vector<std::pair<juce::String, juce::String>> entries)
    {
        // Staging is rebuilt on every call so earlier entries do not leak in. first.txt gives
        // links such as "->first.txt" a target that exists.
        const auto staging = folder.getChildFile ("staging");
        staging.deleteRecursively();
        staging.createDirectory();
        staging.getChildFile ("first.txt").replaceWithText ("a link may point here");
        juce::ZipFile::Builder builder;
        int i = 0;

        for (auto& [stored, content] : entries)
        {
            const auto source = staging.getChildFile (juce::String (i++));

            if (content.startsWith ("->"))
            {
                // The builder stores only a link that resolves: make its target in the staging folder.
                juce::String prefix;
                // The prefix grows one part at a time, and each part that stays inside staging is
                // created, skipping "." and "..". For "->k/../outside" this makes staging/k and
                // staging/outside, so the link resolves.
                for (auto& part : juce::StringArray::fromTokens (content.substring (2), "/", {}))
                    if ((prefix += part + "/") != "" && part != "." && part != ".."
                         && staging.getChildFile (prefix).isAChildOf (staging))
                        staging.getChildFile (prefix).createDirectory();

                // With overwrite set, an existing item named source is replaced by the link.
                juce::File::createSymbolicLink (source, content.substring (2), true);
            }
            else
                source.replaceWithText (content);

            // Level 0 stores the entry uncompressed, under the name stored, whatever the staging
            // file is called.
            builder.addFile (source, 0, stored);
        }

        const auto zip = folder.getChildFile ("archive.zip");
        // The old archive is deleted first because FileOutputStream writes after the end of an
        // existing file.
        zip.deleteFile();
        juce::FileOutputStream out (zip);
        builder.writeToStream (out, nullptr);
        return zip;
    }
}

TEST_F (FileNativesTest, Unzip)
{
    const auto zip = makeZip (root, { { "a.txt", "A" }, { "dir/b.txt", "B" } });
    const auto target = root.getChildFile ("out");

    // Success answers empty text. With overwrite on, both entries are written, and dir is made for
    // dir/b.txt.
    EXPECT_EQ (describe (call ("unzipfile", { zip.getFullPathName(), target.getFullPathName(), true })), "text:\"\"");
    EXPECT_EQ (target.getChildFile ("a.txt").loadFileAsString(), "A");
    EXPECT_EQ (target.getChildFile ("dir/b.txt").loadFileAsString(), "B");

    // Without overwrite existing files stay; through the wrapper a missing switch is undefined, so off.
    target.getChildFile ("a.txt").replaceWithText ("mine");
    // An undefined switch counts as off, so "mine" stays. The string "yes" then counts as on.
    EXPECT_EQ (describe (call ("unzipfile", { zip.getFullPathName(), target.getFullPathName(), undefined() })), "text:\"\"");
    EXPECT_EQ (target.getChildFile ("a.txt").loadFileAsString(), "mine");
    EXPECT_EQ (describe (call ("unzipfile", { zip.getFullPathName(), target.getFullPathName(), "yes" })), "text:\"\"");
    EXPECT_EQ (target.getChildFile ("a.txt").loadFileAsString(), "A");

    // A missing archive still leaves the target folder made.
    EXPECT_EQ (describe (call ("unzipfile", { path ("none.zip"), path ("made"), false })), "text:\"not enough args\"");
    EXPECT_TRUE (root.getChildFile ("made").isDirectory());
    EXPECT_EQ (describe (call ("unzipfile", { root.getFullPathName(), path ("made"), false })), "text:\"not enough args\"");
    EXPECT_EQ (describe (call ("unzipfile", { zip.getFullPathName(), path ("made") })), "text:\"not enough args\"");
}

TEST_F (FileNativesTest, UnzipRefusesEntriesThatPointOutsideTheTarget)
{
    const auto target = root.getChildFile ("out");
    const auto outside = root.getChildFile ("outside.txt");
    outside.replaceWithText ("precious");

    // A climbing name: the entries before it stay extracted, nothing lands outside.
    auto zip = makeZip (root, { { "first.txt", "1" }, { "../evil.txt", "x" }, { "last.txt", "3" } });
    auto result = call ("unzipfile", { zip.getFullPathName(), target.getFullPathName(), true }).toString();
    EXPECT_TRUE (result.contains ("outside the target")) << result;
    EXPECT_TRUE (target.getChildFile ("first.txt").existsAsFile());
    EXPECT_FALSE (target.getChildFile ("last.txt").exists());
    EXPECT_FALSE (root.getChildFile ("evil.txt").exists());

    // A link entry, pointing inside or outside, is skipped and logged: no link is made.
    zip = makeZip (root, { { "up", "->" + root.getFullPathName() }, { "inner", "->first.txt" } });
    EXPECT_EQ (call ("unzipfile", { zip.getFullPathName(), target.getFullPathName(), true }).toString(), "");
    EXPECT_FALSE (target.getChildFile ("up").isSymbolicLink());
    EXPECT_FALSE (target.getChildFile ("inner").isSymbolicLink());
    EXPECT_TRUE (h.app.logLines().contains ("unzip skipped the link entry up"));
    EXPECT_TRUE (h.app.logLines().contains ("unzip skipped the link entry inner"));

    // An entry through a link that already leads outside: with overwrite on,
    // the file outside must not even be deleted.
    makeLink (target.getChildFile ("door"), root.getFullPathName());
    zip = makeZip (root, { { "door/outside.txt", "overwritten" } });
    result = call ("unzipfile", { zip.getFullPathName(), target.getFullPathName(), true }).toString();
    EXPECT_TRUE (result.contains ("outside the target")) << result;
    EXPECT_EQ (outside.loadFileAsString(), "precious");
}

// Chains of link entries, each harmless alone: later links change what
// earlier ones mean, and a file entry follows a dangling link. None of them
// may put a byte outside the target.
TEST_F (FileNativesTest, UnzipMakesNoLinksAndWritesThroughNone)
{
    const auto outsideFolder = root.getChildFile ("outside");
    const auto o = outsideFolder.getFullPathName();

    // First case: k would point at the target itself, so m would reach root/outside and d would
    // reach root/outside/planted.txt, which the final file entry "d" would write. In the other two
    // cases, e and then f by way of g lead to the outside folder before a file is written below
    // them.
    const struct { const char* name; std::vector<std::pair<juce::String, juce::String>> entries; } cases[] = {
        // Each link resolves inside while the next is missing; together they lead out.
        { "chain of links, then a file by the first one's name",
          { { "d", "->m/planted.txt" }, { "m", "->k/../outside" }, { "k", "->." }, { "d", "x" } } },
        { "link to a folder, then a file below it", { { "e", "->" + o }, { "e/planted.txt", "x" } } },
        { "link retargeted by a later link", { { "f", "->g" }, { "g", "->" + o }, { "f/planted.txt", "x" } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts with an empty outside folder and no target.
        outsideFolder.deleteRecursively();
        ASSERT_TRUE (outsideFolder.createDirectory().wasOk());
        const auto target = root.getChildFile ("out");
        target.deleteRecursively();

        const auto zip = makeZip (root, c.entries);
        const auto result = call ("unzipfile", { zip.getFullPathName(), target.getFullPathName(), true }).toString();

        // A case passes when outside stays empty, no evil.txt appears, and no item in the target
        // is a link. The walk uses FollowSymlinks::no, so it does not enter a link.
        EXPECT_EQ (outsideFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << result;
        EXPECT_FALSE (root.getChildFile ("evil.txt").exists());

        for (auto& f : target.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            EXPECT_FALSE (f.isSymbolicLink()) << f.getFullPathName();
    }

    // A file entry replaces a link already in the target, not what it points to.
    const auto target = root.getChildFile ("out");
    const auto victim = outsideFolder.getChildFile ("victim.txt");
    victim.replaceWithText ("precious");
    // v.txt in the target points at victim. The entry v.txt must replace the link, not write
    // through it.
    makeLink (target.getChildFile ("v.txt"), victim.getFullPathName());
    const auto zip = makeZip (root, { { "v.txt", "overwritten" } });
    EXPECT_EQ (call ("unzipfile", { zip.getFullPathName(), target.getFullPathName(), true }).toString(), "");
    EXPECT_EQ (victim.loadFileAsString(), "precious");
    EXPECT_FALSE (target.getChildFile ("v.txt").isSymbolicLink());
    EXPECT_EQ (target.getChildFile ("v.txt").loadFileAsString(), "overwritten");
}

TEST_F (FileNativesTest, CanonicalPathResolvesLinksAndDots)
{
    using ControlFiles::canonicalPath;
    const auto r = root.getFullPathName();

    // abs points at data by absolute path. rel reaches data through "output/..". chain points at
    // rel. dangling points at a missing file in data. loop1 and loop2 point at each other.
    makeLink (root.getChildFile ("abs"), data.getFullPathName());
    makeLink (root.getChildFile ("rel"), "data/output/..");
    makeLink (root.getChildFile ("chain"), "rel");
    makeLink (root.getChildFile ("dangling"), "data/settings-to-be.xml");
    makeLink (root.getChildFile ("loop1"), "loop2");
    makeLink (root.getChildFile ("loop2"), "loop1");

    EXPECT_EQ (canonicalPath (r + "/abs/settings.xml"), data.getFullPathName() + "/settings.xml");
    // chain leads to rel, rel leads to data/output/.., which is data, and the missing x/y is
    // appended as given.
    EXPECT_EQ (canonicalPath (r + "/chain/x/y"), data.getFullPathName() + "/x/y");
    EXPECT_EQ (canonicalPath (r + "/data/./output/../settings.xml"), data.getFullPathName() + "/settings.xml");
    // By default the dangling link resolves to its target. With false as the second argument, the
    // link's own path comes back unchanged.
    EXPECT_EQ (canonicalPath (r + "/dangling"), data.getFullPathName() + "/settings-to-be.xml");
    EXPECT_EQ (canonicalPath (r + "/dangling", false), r + "/dangling");
    // For a loop of links, the only requirement is that the call ends with some non-empty path.
    EXPECT_TRUE (canonicalPath (r + "/loop1/x").isNotEmpty());
    EXPECT_EQ (canonicalPath ("/"), "/");
    // ".." above the root stays at "/".
    EXPECT_EQ (canonicalPath ("/../.."), "/");
}

// A FIFO read or written as a file would block the job for ever: each native
// answers at once, as for a file it cannot use.
TEST_F (FileNativesTest, AFifoIsNeverWaitedFor)
{
    const auto fifo = root.getChildFile ("pipe").getFullPathName();
    // A FIFO blocks whoever opens it until the other end is opened.
    ASSERT_EQ (::mkfifo (fifo.toRawUTF8(), 0600), 0);

    const std::vector<std::pair<const char*, std::vector<V>>> calls {
        { "readfile", { fifo } },
        { "readfilebase64", { fifo } },
        { "copyfile", { fifo, path ("copy") } },
        { "appendfile", { fifo, "x" } },
    };
    // The answers follow the order of calls: reads give empty text, and copy and append give
    // false.
    const char* const answers[] = { "text:\"\"", "text:\"\"", "bool:false", "bool:false" };

    for (size_t i = 0; i < calls.size(); ++i)
    {
        SCOPED_TRACE (calls[i].first);
        // Each call runs on its own thread, so a blocked native shows as a timeout instead of
        // hanging the test.
        auto result = std::async (std::launch::async, [&] { return describe (h.call (calls[i].first, calls[i].second)); });

        if (result.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
        {
            ADD_FAILURE() << "still waiting on the FIFO";
            ::close (::open (fifo.toRawUTF8(), O_RDWR | O_NONBLOCK));   // lets the waiting call return
        }
        EXPECT_EQ (result.get(), answers[i]);
    }
    // The failed copy leaves no file named copy behind.
    EXPECT_FALSE (root.getChildFile ("copy").exists());
}

// A link swapped in between the check and the open, by another process
// racing the recipe: the write lands in the item that was checked or fails.
TEST_F (FileNativesTest, ALinkSwappedInAfterTheCheckReachesNoControlFile)
{
    const auto victim = root.getChildFile ("victim.txt").getFullPathName().toStdString();
    const auto staged = root.getChildFile ("staged").getFullPathName().toStdString();
    const auto control = data.getChildFile ("allowed_apps.json").getFullPathName().toStdString();
    // The swapper keeps replacing victim, by rename, with either a plain file or a link to
    // allowed_apps.json.
    std::atomic<bool> done { false };

    std::thread swapper ([&]
    {
        for (bool plain = true; ! done; plain = ! plain)
        {
            ::unlink (staged.c_str());
            if (plain)
                juce::File (staged).replaceWithText ("plain");
            else
                (void) ::symlink (control.c_str(), staged.c_str());
            ::rename (staged.c_str(), victim.c_str());
        }
    });

    // 4000 rounds of appendfile and writefile race the swapper. Whatever interleaving happens, no
    // control file may change.
    for (int i = 0; i < 4000; ++i)
    {
        call ("appendfile", { juce::String (victim), "x" });
        call ("writefile", { juce::String (victim), "x" });
    }

    done = true;
    swapper.join();
    expectControlFilesUntouched();

    // The same, step by step: the folder is checked and held, then the swap.
    const auto v = juce::File (juce::String (victim));
    v.deleteFile();
    v.replaceWithText ("plain");
    // The folder is checked and held while v is still a plain file.
    GuardedFolder folder (v, h.helpers);
    ASSERT_TRUE (folder.isUsable());
    // v is replaced by a link to a control file only after the check.
    v.deleteFile();
    makeLink (v, data.getChildFile ("allowed_apps.json").getFullPathName());
    const auto text = [] (juce::OutputStream& out) { return out.writeText ("forged", false, false, nullptr); };
    // append and create do not go through the link. replace succeeds by putting a plain file in
    // place of the link itself.
    EXPECT_FALSE (folder.append (text));
    EXPECT_FALSE (folder.create (text));
    EXPECT_TRUE (folder.replace (text));        // replaces the link itself
    EXPECT_FALSE (v.isSymbolicLink());
    expectControlFilesUntouched();

    // A folder swapped for a link to the data folder: the name is written in the folder that was opened.
    const auto sub = root.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory().wasOk());
    GuardedFolder held (sub.getChildFile ("settings.xml"), h.helpers);
    ASSERT_TRUE (held.isUsable());
    // The held folder is moved away, and a link to data is put under its old name.
    ASSERT_TRUE (sub.moveFileTo (root.getChildFile ("moved")));
    makeLink (sub, data.getFullPathName());
    // The write goes to the folder that was held, now moved, so "forged" lands in
    // moved/settings.xml.
    EXPECT_TRUE (held.create (text));
    expectControlFilesUntouched();
    EXPECT_EQ (root.getChildFile ("moved/settings.xml").loadFileAsString(), "forged");

    // Opened through the link, the folder is the data folder: its control names are refused.
    GuardedFolder through (sub.getChildFile ("settings.xml"), h.helpers);
    // Opened now through the link, the folder is data and settings.xml is a control name, so the
    // folder is not usable and replace fails.
    EXPECT_FALSE (through.isUsable());
    EXPECT_FALSE (through.replace (text));
    expectControlFilesUntouched();
}

// Nothing that changes a path may reach the data folder's control files, by
// any spelling; everything else in the data folder stays usable.
TEST_F (FileNativesTest, ControlFilesAreRefused)
{
    const auto d = data.getFullPathName();
    const auto source = root.getChildFile ("source.txt");
    source.replaceWithText ("forged");
    // door points at the data folder, alias at settings.xml, and hard is a hard link sharing
    // global_var.json's contents.
    makeLink (root.getChildFile ("door"), d);
    makeLink (root.getChildFile ("alias"), d + "/settings.xml");
    const auto hard = root.getChildFile ("hard").getFullPathName();
    ASSERT_EQ (::link ((d + "/global_var.json").toRawUTF8(), hard.toRawUTF8()), 0);

    // Every entry must answer false. The spellings reach control files by hard link, by "..", by
    // doubled slashes and backslashes, and by links to the folder or to a file. Whole-folder
    // deletes, a rename of data, and a folder below settings.xml are refused too.
    const std::vector<std::pair<const char*, std::vector<V>>> refused {
        // a hard link is the control file under another name
        { "appendfile", { hard, "x" } },
        { "writefile", { hard, "x" } },
        { "writefilebase64", { hard, "QUJD" } },
        { "copyfile", { source.getFullPathName(), hard } },
        { "writefile", { d + "/settings.xml", "x" } },
        { "writefile", { d + "/output/../allowed_apps.json", "x" } },
        { "writefile", { d + "//output\\..\\global_var.json", "x" } },
        { "writefile", { root.getFullPathName() + "/door/spices.json", "x" } },
        { "writefile", { root.getFullPathName() + "/alias", "x" } },
        { "appendfile", { d + "/allowed_folders.json", "x" } },
        { "writefilebase64", { d + "/cmd_hashes.table", "QUJD" } },
        { "deletefile", { d + "/cmd_hashes.table" } },
        { "deletefile", { d + "/instance.lock" } },
        { "writefile", { d + "/instance.sock", "x" } },
        { "deletefolder", { d } },
        { "deletefolder", { root.getFullPathName() } },
        { "copyfile", { source.getFullPathName(), d + "/global_var.json" } },
        { "copyfile", { source.getFullPathName(), root.getFullPathName() + "/door/settings.xml" } },
        { "renamefile", { d + "/settings.xml", root.getFullPathName() + "/stolen.xml" } },
        { "renamefile", { d, root.getFullPathName() + "/elsewhere" } },
        { "makeFolder", { d + "/settings.xml/sub" } },
    };

    for (auto& [name, args] : refused)
    {
        // The control files are checked after each call, so a failure points at the call just
        // made.
        EXPECT_EQ (describe (h.call (name, args)), describe (no)) << name << " " << args[0].toString();
        expectControlFilesUntouched();
    }

    // A missing control file cannot be planted either.
    data.getChildFile ("spices.json").deleteFile();
    // With spices.json removed, nothing may take its name: not a rename onto it, a folder of that
    // name, or a file below it.
    EXPECT_EQ (describe (call ("renamefile", { source.getFullPathName(), d + "/spices.json" })), describe (no));
    EXPECT_EQ (describe (call ("makeFolder", { d + "/spices.json" })), describe (no));
    EXPECT_EQ (describe (call ("writefile", { d + "/spices.json/x", "x" })), describe (no));
    EXPECT_FALSE (data.getChildFile ("spices.json").exists());
    // The file is restored, so later checks of every control file still pass.
    data.getChildFile ("spices.json").replaceWithText ("original spices.json");

    // Unzipping onto them is refused with a text, also into the data folder itself.
    const auto zip = makeZip (root, { { "settings.xml", "<forged/>" } });
    // Unzip answers text starting "Refused" for the data folder, a link to it, and a control file
    // used as the target.
    EXPECT_TRUE (call ("unzipfile", { zip.getFullPathName(), d, true }).toString().startsWith ("Refused"));
    EXPECT_TRUE (call ("unzipfile", { zip.getFullPathName(), root.getFullPathName() + "/door", true }).toString().startsWith ("Refused"));
    EXPECT_TRUE (call ("unzipfile", { zip.getFullPathName(), d + "/settings.xml", true }).toString().startsWith ("Refused"));
    expectControlFilesUntouched();

    // Reading them, and everything else in the data folder, works.
    EXPECT_EQ (call ("readfile", { d + "/settings.xml" }).toString(), "original settings.xml");
    // Control files can still be read and copied out. Other files, folders and the output folder
    // in data stay writable and removable.
    EXPECT_EQ (describe (call ("copyfile", { d + "/settings.xml", root.getFullPathName() + "/copy.xml" })), describe (yes));
    EXPECT_EQ (describe (call ("writefile", { d + "/output/result.txt", "ok" })), describe (yes));
    EXPECT_EQ (describe (call ("writefile", { d + "/log.txt", "ok" })), describe (yes));
    // makeFolder on the existing data folder answers true without changing anything.
    EXPECT_EQ (describe (call ("makeFolder", { d })), describe (yes));
    EXPECT_EQ (describe (call ("deletefolder", { d + "/output" })), describe (yes));
    // Unzipping into a new folder inside data is allowed and answers empty text.
    EXPECT_EQ (call ("unzipfile", { zip.getFullPathName(), d + "/unpacked", true }).toString(), "");

    // Without a known data folder nothing is protected (and nothing breaks).
    Harness bare;
    // bare never had dataFolder set, so isProtectedControlFile answers false. h, set up in SetUp,
    // answers true.
    EXPECT_FALSE (isProtectedControlFile (data.getChildFile ("settings.xml"), bare.helpers));
    EXPECT_TRUE (isProtectedControlFile (data.getChildFile ("settings.xml"), h.helpers));
}
