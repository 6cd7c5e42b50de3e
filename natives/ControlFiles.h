#pragma once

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
    reaches a control file.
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
