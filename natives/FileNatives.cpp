#include "natives/FileNatives.h"

#include <cerrno>
#include <sys/stat.h>

#include "core/ListenerArray.h"
#include "core/TextRules.h"
#include "natives/ControlFiles.h"
#include "natives/NativeValues.h"
#include "core/PathUtils.h"

namespace FileNatives
{
namespace
{
    using Args = juce::var::NativeFunctionArgs;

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

    GuardedFolder::Writer textWriter (const juce::String& text)
    {
        return [text] (juce::OutputStream& out) { return out.writeText (text, false, false, lineEnd); };
    }

    /** Writes the file whole: anew through a temporary file when something is
        there, else as a new file (parent folders made here stay even when the
        file cannot be made). */
    bool writeWhole (const juce::File& f, Helpers& helpers, const GuardedFolder::Writer& write)
    {
        f.getParentDirectory().createDirectory();
        GuardedFolder folder (f, helpers);
        return folder.holdsItem() ? folder.replace (write) : folder.create (write);
    }

    /** A regular file (links followed): never a FIFO or device, whose reading may block for ever. */
    bool isRegularFile (const juce::File& f)
    {
        struct stat info;
        return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    void log (Helpers& helpers, const juce::String& text)
    {
        ListenerArray::call (helpers.appListeners, [&text] (AppListener& l) { l.writeToLog (text); });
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

        return {};
    }

    /** Extracts one checked entry; the error text, or the empty text. Link
        entries are skipped, and nothing is written through a link: the file is
        made in a folder that is checked, once opened, to lie in the target. */
    juce::String extractEntry (juce::ZipFile& archive, int index, const juce::File& target,
                               const juce::String& canonicalTarget, bool overwrite, Helpers& helpers)
    {
        const auto* entry = archive.getEntry (index);
        const auto entryPath = entry->filename.replaceCharacter ('\\', '/');

        if (entryPath.isEmpty())
            return {};

        if (entry->isSymbolicLink)
        {
            log (helpers, "unzip skipped the link entry " + entryPath);
            return {};
        }

        const auto file = target.getChildFile (entryPath);
        const auto outside = "Entry " + entryPath + " is outside the target directory";
        auto isInTarget = [&] (const juce::String& path)
        {
            return path == canonicalTarget || isStrictlyInside (path, canonicalTarget);
        };

        if (entryPath.endsWithChar ('/'))
        {
            file.createDirectory();
            return isInTarget (ControlFiles::canonicalPath (file.getFullPathName())) ? juce::String() : outside;
        }

        if (! file.getParentDirectory().createDirectory())
            return "Failed to create target folder: " + file.getParentDirectory().getFullPathName();

        GuardedFolder folder (file, helpers);

        if (! folder.isUsable())
            return refusalText (file);

        if (! isInTarget (folder.folderPath()))
            return outside;

        if (folder.holdsItem())
        {
            if (! overwrite)
                return {};

            if (! folder.removeItem())
                return "Failed to write to target file: " + file.getFullPathName();
        }

        std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));

        if (in == nullptr)
            return "Failed to open the zip file for reading";

        const bool written = folder.create ([&in] (juce::OutputStream& out)
        {
            return out.writeFromInputStream (*in, -1) >= 0 && in->isExhausted();
        }, entry->fileTime);

        return written ? juce::String() : "Failed to write to target file: " + file.getFullPathName();
    }
}


juce::var findFile (Helpers& helpers, const Args& args)
{
    const auto folder = pathArgument (args, 1);

    if (isEmptyPath (folder) || ! folder.exists())
        return false;

    // Links are neither followed nor listed: one that stays inside the folder leads
    // to an item the search lists under its own path, one that leads out would take
    // the search out of the folder or round a loop. So every item is listed once and
    // every folder searched once.
    // A large tree takes long: a job asked to exit stops the search and ends the
    // script, since false would read as "no folder" and a part as the whole list.
    juce::Array<juce::var> paths;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, wildcardForEveryName (NativeArgs::text (args, 2)),
                                                            juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
    {
        if (helpers.exitRequested())
            endScriptAsCancelled();

        if (! entry.getFile().isSymbolicLink())
            paths.add (entry.getFile().getFullPathName());
    }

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

        const auto failed = extractEntry (archive, i, target, canonicalTarget, overwrite, helpers);

        if (failed.isNotEmpty())
            return failed;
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
    const auto f = pathArgument (args, 1);
    return isRegularFile (f) ? f.loadFileAsString() : juce::String();
}

juce::var writeFile (Helpers& helpers, const Args& args)
{
    const auto f = pathArgument (args, 1);
    const auto text = NativeArgs::text (args, 2);

    if (isEmptyPath (f) || isProtectedControlFile (f, helpers))
        return false;

    return writeWhole (f, helpers, textWriter (text));
}

juce::var appendFile (Helpers& helpers, const Args& args)
{
    const auto f = pathArgument (args, 1);
    const auto text = NativeArgs::text (args, 2);

    if (isEmptyPath (f) || isProtectedControlFile (f, helpers))
        return false;

    // Into a folder that exists: appending makes no folders.
    GuardedFolder folder (f, helpers);
    return folder.holdsItem() ? folder.append (textWriter (text)) : folder.create (textWriter (text));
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
    const auto f = pathArgument (args, 1);

    if (! isRegularFile (f) || ! f.loadFileAsData (data) || data.isEmpty())
        return juce::String();

    return juce::Base64::toBase64 (data.getData(), data.getSize());
}

juce::var writeFileBase64 (Helpers& helpers, const Args& args)
{
    const auto f = pathArgument (args, 1);

    if (isEmptyPath (f) || isProtectedControlFile (f, helpers))
        return false;

    const auto data = TextRules::decodeBase64Prefix (NativeArgs::text (args, 2));

    // Nothing decodable deletes the file.
    if (data.isEmpty())
    {
        GuardedFolder folder (f, helpers);
        return ! folder.holdsItem() || folder.removeItem();
    }

    return writeWhole (f, helpers, [&data] (juce::OutputStream& out)
    {
        return out.write (data.getData(), data.getSize());
    });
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

    if (! isRegularFile (source))
        return false;

    juce::FileInputStream in (source);

    if (in.failedToOpen())
        return false;

    // A copied tool must stay executable: the copy takes the source's permission bits.
    GuardedFolder folder (target, helpers);
    return folder.replace ([&in] (juce::OutputStream& out)
    {
        return out.writeFromInputStream (in, -1) >= 0 && in.isExhausted() && in.getStatus().wasOk();
    }, permissionBits (source));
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
    GuardedFolder from (source, helpers), to (target, helpers);

    if (! from.moveTo (to) && ! (errno == EXDEV && source.moveFileTo (target)))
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
