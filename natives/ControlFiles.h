#pragma once

#include <functional>
#include <string>
#include <juce_core/juce_core.h>
#include "natives/NativeCall.h"

/**
    The data folder's control files: settings.xml, the section store files and
    cmd_hashes.table. They change only through their own operations, so no
    native that writes, deletes, renames, copies to, unzips to or downloads to
    a path may touch them: otherwise a recipe could trust a signing key,
    whitelist a tool or forge a tool fingerprint behind the user's back.

    Paths are compared after "." and ".." and every symbolic link have been
    resolved, so neither a detour through a link nor a relative spelling
    reaches a control file; identities (device and inode) are compared too,
    so a hard link to a control file is one as well. The writes themselves go
    through GuardedFolder, which checks the item it actually opened, so a
    link swapped in after the check reaches nothing either.
*/
namespace ControlFiles
{
    /** The file names, in the data folder, that no native may change. */
    const juce::StringArray& names();

    /** The canonical form of a path: every symbolic link along it resolved
        (also where later parts do not exist yet), "." and ".." removed. With
        followLastLink false a link in the last place is kept as it is (what a
        deletion or a rename acts on). */
    juce::String canonicalPath (const juce::String& absolutePath, bool followLastLink = true);

    enum class Use
    {
        write,      // the item at the path is created, replaced or written to
        remove      // the item at the path goes away or moves, with everything inside it
    };
}

/**
    True when acting on the file as the given use would change one of the data
    folder's control files: for a write, when the path is a control file or
    lies below one; for a removal or a move, also when the path is a folder
    that holds one. The data folder comes from AppListener::getDataFolder on
    the helpers' application listeners; with none known nothing is protected.
*/
bool isProtectedControlFile (const juce::File& file, Helpers& helpers,
                             ControlFiles::Use use = ControlFiles::Use::write);

/**
    The folder of one file to be written, held open, so that the file is made,
    replaced or appended to in the folder that was checked, whatever links are
    swapped in along its path meanwhile. The last part of the path is never
    followed as a link, and nothing is written into an item that is one of the
    data folder's control files (by identity), nor under a control file's name
    in the data folder.
*/
class GuardedFolder
{
public:
    using Writer = std::function<bool (juce::OutputStream&)>;

    /** Opens the folder of the target (links on the way to it are followed). */
    GuardedFolder (const juce::File& target, Helpers& helpers);
    ~GuardedFolder();

    /** The folder could be opened and the target's name may be written in it. */
    bool isUsable() const noexcept      { return usable; }

    /** The opened folder's own path, every link resolved. */
    juce::String folderPath() const;

    /** Something, even a dangling link, carries the target's name. */
    bool holdsItem() const;

    /** Writes the file anew through a hidden temporary file in the folder that
        is then renamed over the target; keeps the old file's permission bits.
        On failure the target stays as it was. A mode of 0 or more sets the
        new file's permission bits instead. */
    bool replace (const Writer& write, int mode = -1);

    /** Writes a new file through a hidden temporary file in the folder, then
        gives it the target's name only when nothing carries that name yet: a
        reader never sees it half written. */
    bool place (const Writer& write);

    /** Appends to the existing regular file (never through a link, never to a
        FIFO or device). */
    bool append (const Writer& write);

    /** Makes a new file; false when anything already carries the name. */
    bool create (const Writer& write, juce::Time modified = {});

    /** Renames the item to the other folder's target, never over anything
        that is there; errno tells why it failed. */
    bool moveTo (const GuardedFolder& destination);

    /** Removes the item carrying the target's name (a link itself, not what it points to). */
    bool removeItem();

private:
    bool writeTo (int fd, const Writer& write) const;
    bool writeThroughTemporary (const Writer& write, int mode, bool keepExisting);
    bool isControlFile (int fd) const;

    Helpers& helpers;
    int folderFd = -1;
    std::string name;
    bool usable = false;

    JUCE_DECLARE_NON_COPYABLE (GuardedFolder)
};
