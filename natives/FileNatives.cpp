#include "natives/FileNatives.h"

#include <sys/stat.h>

#include "core/TextRules.h"
#include "natives/ControlFiles.h"
#include "natives/NativeValues.h"
#include "core/PathUtils.h"

namespace FileNatives
{
namespace
{
    using Args = juce::var::NativeFunctionArgs;

    constexpr size_t streamBufferSize = 16384;
    constexpr const char* lineEnd = "\r\n";

    juce::File pathArgument (const Args& args, int k)
    {
        return fileFromScriptPath (NativeArgs::text (args, k));
    }

    bool isEmptyPath (const juce::File& f)  { return f.getFullPathName().isEmpty(); }

    /** Permission bits of an item (links followed), or -1 when it has none. */
    int permissionBits (const juce::File& f)
    {
        struct stat info;

        if (stat (f.getFullPathName().toRawUTF8(), &info) != 0)
            return -1;

        return (int) (info.st_mode & 0777);
    }

    void restorePermissionBits (const juce::File& f, int bits)
    {
        if (bits >= 0 && f.existsAsFile() && permissionBits (f) != bits)
            chmod (f.getFullPathName().toRawUTF8(), (mode_t) bits);
    }

    /** The stream's writes and its final flush all went through. */
    bool finishedCleanly (juce::FileOutputStream& out)
    {
        out.flush();
        return out.getStatus().wasOk();
    }

    /** Replaces the file whole through a hidden temporary file beside it, as
        juce::File::replaceWithText does, but fails (leaving the target as it
        was) when writing the temporary file fails, and keeps the target's
        permission bits. */
    template <typename Write>
    bool replaceWhole (const juce::File& target, Write&& write)
    {
        const int bits = permissionBits (target);
        juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

        {
            juce::FileOutputStream out (temp.getFile(), streamBufferSize);

            if (out.failedToOpen() || ! write (out) || ! finishedCleanly (out))
                return false;
        }

        if (! temp.overwriteTargetFileWithTemporary())
            return false;

        restorePermissionBits (target, bits);
        return true;
    }

    bool replaceWithText (const juce::File& target, const juce::String& text)
    {
        return replaceWhole (target, [&] (juce::OutputStream& out)
        {
            return out.writeText (text, false, false, lineEnd);
        });
    }

    bool replaceWithData (const juce::File& target, const juce::MemoryBlock& data)
    {
        if (data.isEmpty())
            return target.deleteFile();

        return replaceWhole (target, [&] (juce::OutputStream& out)
        {
            return out.write (data.getData(), data.getSize());
        });
    }

    /** Appends (or writes into a new file) through a stream; true when all went through. */
    bool writeThroughStream (const juce::File& f, const juce::String& text)
    {
        juce::FileOutputStream out (f, streamBufferSize);

        if (out.failedToOpen())
            return false;

        out.writeText (text, false, false, lineEnd);
        return finishedCleanly (out);
    }

    /** Something, even a dangling link, is at the path. */
    bool anythingAt (const juce::File& f)
    {
        return f.exists() || f.isSymbolicLink();
    }

    juce::String wildcardForEveryName (const juce::String& pattern)
    {
        // Where other systems read "*.*" as every name, names without a dot
        // would be missed here: that token is widened to "*".
        juce::StringArray tokens;
        tokens.addTokens (pattern, ";,", "\"'");
        tokens.trim();

        if (! tokens.contains ("*.*"))
            return pattern;

        for (auto& t : tokens)
            if (t == "*.*")
                t = "*";

        return tokens.joinIntoString (";");
    }

    bool isStrictlyInside (const juce::String& path, const juce::String& folder)
    {
        return folder == "/" ? (path.length() > 1 && path.startsWithChar ('/'))
                             : path.startsWith (folder + "/");
    }

    juce::String refusalText (const juce::File& f)
    {
        return "Refused to write a control file of the data folder: " + f.getFullPathName();
    }

    /** Why an entry may not be extracted below the target, or the empty text. */
    juce::String checkZipEntry (juce::ZipFile& archive, int index, const juce::File& target,
                                const juce::String& canonicalTarget, Helpers& helpers)
    {
        const auto* entry = archive.getEntry (index);
        const auto entryPath = entry->filename.replaceCharacter ('\\', '/');

        if (entryPath.isEmpty())
            return {};

        const auto outside = "Entry " + entryPath + " is outside the target directory";

        if (canonicalTarget.isEmpty())
            return outside;

        const auto file = target.getChildFile (entryPath);
        const bool isFolder = entryPath.endsWithChar ('/');

        // A file entry replaces whatever is at its place (a link itself, not
        // what it points to); a folder entry is made through links.
        const auto place = ControlFiles::canonicalPath (file.getFullPathName(), isFolder);

        if (! isStrictlyInside (place, canonicalTarget))
            return outside;

        if (isProtectedControlFile (file, helpers))
            return refusalText (file);

        if (entry->isSymbolicLink)
        {
            std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));

            if (in == nullptr)
                return "Failed to open the zip file for reading";

            const auto link = in->readEntireStreamAsString();
            const auto destination = link.startsWithChar ('/')
                                       ? link
                                       : juce::File::createFileWithoutCheckingPath (place).getParentDirectory().getFullPathName() + "/" + link;
            const auto resolved = ControlFiles::canonicalPath (destination);

            if (resolved != canonicalTarget && ! isStrictlyInside (resolved, canonicalTarget))
                return "Entry " + entryPath + " links outside the target directory";
        }

        return {};
    }
}


juce::var findFile (Helpers&, const Args& args)
{
    const auto folder = pathArgument (args, 1);

    if (isEmptyPath (folder) || ! folder.exists())
        return false;

    // Links are followed, but never round a loop back into a folder already searched.
    const auto found = folder.findChildFiles (juce::File::findFilesAndDirectories, true,
                                              wildcardForEveryName (NativeArgs::text (args, 2)),
                                              juce::File::FollowSymlinks::noCycles);
    juce::Array<juce::var> paths;

    for (auto& f : found)
        paths.add (f.getFullPathName());

    return paths;
}

juce::var unzipFile (Helpers& helpers, const Args& args)
{
    const auto zip = pathArgument (args, 1);
    const auto target = pathArgument (args, 2);
    const bool overwrite = (bool) NativeArgs::get (args, 3);

    if (! isEmptyPath (target) && isProtectedControlFile (target, helpers))
        return refusalText (target);

    target.createDirectory();

    if (isEmptyPath (zip) || ! zip.exists() || zip.isDirectory())
        return "not enough args";

    juce::ZipFile archive (zip);
    const auto canonicalTarget = isEmptyPath (target) ? juce::String()
                                                      : ControlFiles::canonicalPath (target.getFullPathName());

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto refused = checkZipEntry (archive, i, target, canonicalTarget, helpers);

        if (refused.isNotEmpty())
            return refused;

        const auto result = archive.uncompressEntry (i, target, overwrite);

        if (result.failed())
            return result.getErrorMessage();
    }

    return juce::String();
}

juce::var getFileBytes (Helpers&, const Args& args)
{
    return pathArgument (args, 1).getSize();
}

juce::var getPathInfo (Helpers&, const Args& args)
{
    const auto text = NativeArgs::text (args, 1);
    auto* info = new juce::DynamicObject();

    if (text.containsChar ('/') || text.containsChar ('\\'))
    {
        const auto f = fileFromScriptPath (text);
        info->setProperty ("folder", f.getParentDirectory().getFullPathName());
        info->setProperty ("filename", f.getFileName());
        info->setProperty ("path", f.getFullPathName());
        info->setProperty ("ext", f.getFileExtension().removeCharacters ("."));
        info->setProperty ("basename", f.getFileNameWithoutExtension());
        info->setProperty ("isfile", f.existsAsFile());
    }

    info->setProperty ("sep", "/");
    return juce::var (info);
}

juce::var readFile (Helpers&, const Args& args)
{
    return pathArgument (args, 1).loadFileAsString();
}

juce::var writeFile (Helpers& helpers, const Args& args)
{
    const auto f = pathArgument (args, 1);
    const auto text = NativeArgs::text (args, 2);

    if (isEmptyPath (f) || isProtectedControlFile (f, helpers))
        return false;

    if (f.exists())
        return replaceWithText (f, text);

    // Parent folders made here stay even when the file cannot be opened.
    if (f.create().failed())
        return false;

    return writeThroughStream (f, text);
}

juce::var appendFile (Helpers& helpers, const Args& args)
{
    const auto f = pathArgument (args, 1);
    const auto text = NativeArgs::text (args, 2);

    if (isEmptyPath (f) || isProtectedControlFile (f, helpers))
        return false;

    if (f.exists())
        return writeThroughStream (f, text);

    return replaceWithText (f, text);
}

juce::var deleteFile (Helpers& helpers, const Args& args)
{
    const auto f = pathArgument (args, 1);

    if (! f.exists() || isProtectedControlFile (f, helpers, ControlFiles::Use::remove))
        return false;

    return f.deleteFile();
}

juce::var readFileBase64 (Helpers&, const Args& args)
{
    juce::MemoryBlock data;

    if (! pathArgument (args, 1).loadFileAsData (data) || data.isEmpty())
        return juce::String();

    return juce::Base64::toBase64 (data.getData(), data.getSize());
}

juce::var writeFileBase64 (Helpers& helpers, const Args& args)
{
    const auto f = pathArgument (args, 1);

    if (isEmptyPath (f) || isProtectedControlFile (f, helpers))
        return false;

    const auto data = TextRules::decodeBase64Prefix (NativeArgs::text (args, 2));

    if (! f.exists())
        f.create();

    // Nothing decodable deletes the file.
    return replaceWithData (f, data);
}

juce::var bytesToDescription (Helpers&, const Args& args)
{
    return juce::File::descriptionOfSizeInBytes (NativeValues::toInt64 (NativeArgs::get (args, 1)));
}

juce::var copyFile (Helpers& helpers, const Args& args)
{
    const auto source = pathArgument (args, 1);
    const auto target = pathArgument (args, 2);

    if (! source.exists() || isEmptyPath (target) || ! target.getParentDirectory().exists())
        return false;

    if (isProtectedControlFile (target, helpers))
        return false;

    if (source == target)
        return true;

    // juce::File copies the bytes only; a copied tool must stay executable.
    const int bits = permissionBits (source);

    if (! source.copyFileTo (target))
        return false;

    restorePermissionBits (target, bits);
    return true;
}

juce::var renameFile (Helpers& helpers, const Args& args)
{
    const auto source = pathArgument (args, 1);
    const auto target = pathArgument (args, 2);

    if (! source.exists() || isEmptyPath (target) || anythingAt (target))
        return false;

    if (isProtectedControlFile (source, helpers, ControlFiles::Use::remove)
         || isProtectedControlFile (target, helpers))
        return false;

    // A move across file systems is a copy, which would drop the permission bits.
    const int bits = permissionBits (source);

    if (! source.moveFileTo (target))
        return false;

    restorePermissionBits (target, bits);
    return true;
}

juce::var fileExists (Helpers&, const Args& args)
{
    return pathArgument (args, 1).exists();
}

juce::var fileWritable (Helpers&, const Args& args)
{
    const auto f = pathArgument (args, 1);
    return ! isEmptyPath (f) && f.hasWriteAccess();
}

juce::var makeFolder (Helpers& helpers, const Args& args)
{
    const auto f = pathArgument (args, 1);

    if (isEmptyPath (f) || isProtectedControlFile (f, helpers))
        return false;

    f.createDirectory();
    return f.isDirectory();
}

juce::var deleteFolder (Helpers& helpers, const Args& args)
{
    const auto f = pathArgument (args, 1);

    if (! f.exists() || isProtectedControlFile (f, helpers, ControlFiles::Use::remove))
        return false;

    // Links inside are removed, not followed.
    return f.deleteRecursively (false);
}
}
