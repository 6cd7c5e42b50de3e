#include "natives/ControlFiles.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/ListenerArray.h"

namespace ControlFiles
{
const juce::StringArray& names()
{
    // instance.lock and instance.sock keep one instance per data folder: a recipe that
    // removed them would let a second launch start beside the running one.
    static const juce::StringArray list { "settings.xml", "allowed_folders.json", "allowed_apps.json",
                                          "global_var.json", "spices.json", "cmd_hashes.table",
                                          "instance.lock", "instance.sock" };
    return list;
}

static void pushComponents (std::vector<std::string>& pending, const std::string& path)
{
    // Pending parts are a stack: the next part to walk is at the back.
    std::vector<std::string> parts;
    size_t start = 0;

    while (start <= path.size())
    {
        const auto slash = path.find ('/', start);
        const auto end = slash == std::string::npos ? path.size() : slash;

        if (end > start)
            parts.push_back (path.substr (start, end - start));

        if (slash == std::string::npos)
            break;

        start = slash + 1;
    }

    pending.insert (pending.end(), parts.rbegin(), parts.rend());
}

static void dropLastComponent (std::string& resolved)
{
    const auto slash = resolved.rfind ('/');
    resolved.erase (slash == std::string::npos ? 0 : slash);
}

juce::String canonicalPath (const juce::String& absolutePath, bool followLastLink)
{
    std::vector<std::string> pending;
    pushComponents (pending, absolutePath.toStdString());

    std::string resolved;          // "" stands for the root
    int linksLeft = 40;            // as the kernel's own limit on links in one lookup
    bool missing = false;          // once a part is missing, the rest is taken as written

    while (! pending.empty())
    {
        const auto part = pending.back();
        pending.pop_back();

        if (part == ".")
            continue;

        if (part == "..")
        {
            dropLastComponent (resolved);
            continue;
        }

        const auto candidate = resolved + "/" + part;

        if (missing)
        {
            resolved = candidate;
            continue;
        }

        struct stat info;

        if (lstat (candidate.c_str(), &info) != 0)
        {
            missing = true;
            resolved = candidate;
            continue;
        }

        const bool isLast = pending.empty();

        if (S_ISLNK (info.st_mode) && (followLastLink || ! isLast) && linksLeft-- > 0)
        {
            std::vector<char> target ((size_t) juce::jmax ((off_t) 256, info.st_size + 1));
            const auto length = readlink (candidate.c_str(), target.data(), target.size());

            if (length > 0 && (size_t) length < target.size())
            {
                const std::string destination (target.data(), (size_t) length);

                if (destination[0] == '/')
                    resolved.clear();

                pushComponents (pending, destination);
                continue;
            }
        }

        resolved = candidate;
    }

    return juce::String::fromUTF8 (resolved.empty() ? "/" : resolved.c_str());
}

static bool isSameOrBelow (const juce::String& path, const juce::String& folder)
{
    if (path == folder)
        return true;

    if (folder == "/")
        return path.startsWithChar ('/');

    return path.startsWith (folder + "/");
}
}

bool isProtectedControlFile (const juce::File& file, Helpers& helpers, ControlFiles::Use use)
{
    using namespace ControlFiles;

    if (file.getFullPathName().isEmpty())
        return false;

    juce::String dataFolder;
    ListenerArray::call (helpers.appListeners, [&] (AppListener& l) { l.getDataFolder (dataFolder); });

    if (dataFolder.isEmpty())
        return false;

    const auto folder = canonicalPath (juce::File (dataFolder).getFullPathName());
    const auto target = canonicalPath (file.getFullPathName(), use == Use::write);

    for (auto& name : names())
    {
        const auto controlFile = folder == "/" ? "/" + name : folder + "/" + name;

        // A control file that is itself a link is guarded at both ends.
        for (auto& guarded : { controlFile, canonicalPath (controlFile, true) })
        {
            if (isSameOrBelow (target, guarded))
                return true;

            if (use == Use::remove && isSameOrBelow (guarded, target))
                return true;
        }
    }

    return false;
}
