/*
 * Decides whether a path reaches one of the app's control files in the data folder, and does file
 * changes relative to an open folder. Paths are made canonical by their own walk through links,
 * then compared with each control file's path, both as written and as resolved, and items are also
 * matched by device and inode so hard links and hidden links are caught. GuardedFolder opens a
 * target's parent folder once; every later create, append, replace, move or remove runs relative
 * to that descriptor, and opened items are checked by identity again before writing. Writers write
 * through DescriptorStream, which records any failed write.
 */
#include "natives/ControlFiles.h"

#include <cerrno>
#include <fcntl.h>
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

// Empty parts are dropped, so doubled and trailing slashes vanish; for example "/a/b/" yields a
// and b, stored as b then a, so a is popped first.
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

// On the root (the empty string) rfind finds nothing and the erase leaves it empty, so ".." at the
// root stays at the root; "/a/b" becomes "/a".
static void dropLastComponent (std::string& resolved)
{
    const auto slash = resolved.rfind ('/');
    resolved.erase (slash == std::string::npos ? 0 : slash);
}

// Walks the path as the kernel would: ".." drops the part resolved so far, so after a link it
// leaves the link's target, not the link's own folder. After the first missing part the rest is
// appended literally, since nothing below it can be a link.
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

        // The post-decrement lets exactly 40 links be followed; past that, links are kept as plain
        // names. A link in the last part is followed only when followLastLink is set.
        if (S_ISLNK (info.st_mode) && (followLastLink || ! isLast) && linksLeft-- > 0)
        {
            // The buffer holds st_size plus one and at least 256 bytes; a result that fills it may
            // be cut short, so the link is then kept as a name.
            std::vector<char> target ((size_t) juce::jmax ((off_t) 256, info.st_size + 1));
            const auto length = readlink (candidate.c_str(), target.data(), target.size());

            if (length > 0 && (size_t) length < target.size())
            {
                const std::string destination (target.data(), (size_t) length);

                // A relative target is resolved from the link's own folder, because resolved does
                // not yet hold the link's name.
                if (destination[0] == '/')
                    resolved.clear();

                pushComponents (pending, destination);
                continue;
            }
        }

        resolved = candidate;
    }

    // The empty string stands for the root, so it becomes "/".
    return juce::String::fromUTF8 (resolved.empty() ? "/" : resolved.c_str());
}

static juce::String dataFolderOf (Helpers& helpers)
{
    juce::String dataFolder;
    ListenerArray::call (helpers.appListeners, [&] (AppListener& l) { l.getDataFolder (dataFolder); });
    // Empty when no listener sets a data folder, and every check below then finds nothing to
    // guard.
    return dataFolder.isEmpty() ? juce::String() : juce::File (dataFolder).getFullPathName();
}

static bool sameItem (const struct stat& a, const struct stat& b)
{
    // Equal device and inode mean the same item under any name, hard links included.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/** The item is one of the control files (or a control file that is a link), under any name. */
static bool isControlFileItem (const struct stat& item, const juce::String& dataFolder)
{
    if (dataFolder.isEmpty())
        return false;

    for (auto& name : names())
    {
        const auto path = juce::File (dataFolder).getChildFile (name).getFullPathName();
        struct stat control;

        // stat matches the target of a control file that is a link, lstat the control file itself.
        if ((::stat (path.toRawUTF8(), &control) == 0 && sameItem (item, control))
             || (::lstat (path.toRawUTF8(), &control) == 0 && sameItem (item, control)))
            return true;
    }

    return false;
}

// The added "/" keeps "/data2" from counting as below "/data"; the root needs its own case, as "/"
// plus "/" would be "//".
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

    const auto dataFolder = dataFolderOf (helpers);

    if (dataFolder.isEmpty())
        return false;

    const auto folder = canonicalPath (dataFolder);
    // A write goes through a final link, so for writes the link's target is compared; other uses
    // act on the link itself.
    const auto target = canonicalPath (file.getFullPathName(), use == Use::write);

    for (auto& name : names())
    {
        const auto controlFile = folder == "/" ? "/" + name : folder + "/" + name;

        // A control file that is itself a link is guarded at both ends.
        for (auto& guarded : { controlFile, canonicalPath (controlFile, true) })
        {
            if (isSameOrBelow (target, guarded))
                return true;

            // Removing a folder removes everything below it, so a folder holding a control file is
            // refused too.
            if (use == Use::remove && isSameOrBelow (guarded, target))
                return true;
        }
    }

    // Another name for the same item: a hard link, or a link the path spelling hid.
    const auto path = file.getFullPathName();
    struct stat item;

    // stat catches a link to a control file or a hard link to one; lstat catches a control file
    // that is itself a link.
    return (::stat (path.toRawUTF8(), &item) == 0 && isControlFileItem (item, dataFolder))
        || (::lstat (path.toRawUTF8(), &item) == 0 && isControlFileItem (item, dataFolder));
}

//==============================================================================
namespace
{
    /** Writes straight to a descriptor; remembers a failed write. */
    class DescriptorStream : public juce::OutputStream
    {
    public:
        explicit DescriptorStream (int descriptor) : fd (descriptor) {}

        void flush() override {}
        bool setPosition (juce::int64) override     { return false; }
        juce::int64 getPosition() override          { return position; }

        bool write (const void* data, size_t size) override
        {
            auto* p = static_cast<const char*> (data);

            while (size > 0 && ! failed)
            {
                const auto n = ::write (fd, p, size);

                // A write interrupted by a signal is retried; a write that returns zero counts as
                // failed, or the loop would never end.
                if (n < 0 && errno == EINTR)
                    continue;

                if (n <= 0)
                {
                    failed = true;
                    break;
                }

                p += n;
                size -= (size_t) n;
                position += n;
            }

            return ! failed;
        }

        bool failed = false;

    private:
        int fd;
        juce::int64 position = 0;
    };

    constexpr int newFileMode = 0644;
}

// The target's name is kept and its parent is opened as a folder; an empty name, ".", ".." or a
// failed open leaves usable false, so every later operation refuses.
GuardedFolder::GuardedFolder (const juce::File& target, Helpers& h)
    : helpers (h)
{
    const auto fileName = target.getFileName();
    name = fileName.toStdString();

    if (target.getFullPathName().isEmpty() || fileName.isEmpty() || fileName == "." || fileName == "..")
        return;

    folderFd = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folderFd < 0)
        return;

    // The folder actually opened may be the data folder, whatever the path said.
    const auto dataFolder = ControlFiles::dataFolderOf (helpers);
    struct stat folder, data;

    // The opened folder is compared with the data folder by identity, so a control file's name is
    // refused there even when the path spelled the folder another way.
    if (dataFolder.isNotEmpty() && ControlFiles::names().contains (fileName)
         && ::fstat (folderFd, &folder) == 0 && ::stat (dataFolder.toRawUTF8(), &data) == 0
         && ControlFiles::sameItem (folder, data))
        return;

    usable = true;
}

GuardedFolder::~GuardedFolder()
{
    if (folderFd >= 0)
        ::close (folderFd);
}

// Reads the descriptor's current path from the /proc file system; empty when the open failed or
// the path does not fit 4096 bytes.
juce::String GuardedFolder::folderPath() const
{
    if (folderFd < 0)
        return {};

    char buffer[4096];
    const auto link = "/proc/self/fd/" + std::to_string (folderFd);
    const auto length = ::readlink (link.c_str(), buffer, sizeof (buffer));

    return length > 0 && (size_t) length < sizeof (buffer) ? juce::String::fromUTF8 (buffer, (int) length)
                                                           : juce::String();
}

bool GuardedFolder::holdsItem() const
{
    struct stat item;
    // AT_SYMLINK_NOFOLLOW makes a link, even one whose target is missing, count as an item.
    return usable && ::fstatat (folderFd, name.c_str(), &item, AT_SYMLINK_NOFOLLOW) == 0;
}

bool GuardedFolder::isControlFile (int fd) const
{
    struct stat item;
    // A descriptor that cannot be examined counts as a control file, so callers refuse it.
    return ::fstat (fd, &item) != 0 || ControlFiles::isControlFileItem (item, ControlFiles::dataFolderOf (helpers));
}

bool GuardedFolder::writeTo (int fd, const Writer& write) const
{
    DescriptorStream out (fd);
    return write (out) && ! out.failed;
}

// Folders and control files are never replaced. A negative mode takes the old regular file's
// permission bits; with no such file the new file keeps newFileMode as the process's umask leaves
// it.
bool GuardedFolder::replace (const Writer& write, int mode)
{
    if (! usable)
        return false;

    struct stat old;
    const bool hadOld = ::fstatat (folderFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;

    if (hadOld && (S_ISDIR (old.st_mode) || ControlFiles::isControlFileItem (old, ControlFiles::dataFolderOf (helpers))))
        return false;

    if (mode < 0 && hadOld && S_ISREG (old.st_mode))
        mode = (int) (old.st_mode & 0777);

    return writeThroughTemporary (write, mode, false);
}

bool GuardedFolder::place (const Writer& write)
{
    return usable && writeThroughTemporary (write, -1, true);
}

bool GuardedFolder::writeThroughTemporary (const Writer& write, int mode, bool keepExisting)
{
    // O_EXCL and O_NOFOLLOW make the open fail rather than write into anything, link included,
    // that already has this name.
    const auto temp = ".cuvantrel-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp";
    const int fd = ::openat (folderFd, temp.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode);

    if (fd < 0)
        return false;

    bool ok = writeTo (fd, write);

    if (ok && mode >= 0)
        ok = ::fchmod (fd, (mode_t) mode) == 0;

    // A close error fails the whole write, since some file systems report write errors only at
    // close.
    ok = ::close (fd) == 0 && ok;

    if (ok && keepExisting)
    {
        // RENAME_NOREPLACE fails when the name already exists, so place never overwrites.
        ok = ::renameat2 (folderFd, temp.toRawUTF8(), folderFd, name.c_str(), RENAME_NOREPLACE) == 0;

        // A file system without that rename: a hard link also refuses an existing name.
        if (! ok && (errno == EINVAL || errno == ENOSYS))
            ok = ::linkat (folderFd, temp.toRawUTF8(), folderFd, name.c_str(), 0) == 0;
    }
    else if (ok)
    {
        ok = ::renameat (folderFd, temp.toRawUTF8(), folderFd, name.c_str()) == 0;
    }

    // Left over after a failure, or the second name of a hard-linked placing.
    ::unlinkat (folderFd, temp.toRawUTF8(), 0);
    return ok;
}

bool GuardedFolder::append (const Writer& write)
{
    if (! usable)
        return false;

    // Non-blocking only for the open itself: a FIFO must not hold the caller.
    const int fd = ::openat (folderFd, name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat item;
    bool ok = ::fstat (fd, &item) == 0 && S_ISREG (item.st_mode) && ! isControlFile (fd)
               && ::fcntl (fd, F_SETFL, O_APPEND) == 0;

    ok = ok && writeTo (fd, write);
    return ::close (fd) == 0 && ok;
}

bool GuardedFolder::create (const Writer& write, juce::Time modified)
{
    if (! usable)
        return false;

    // O_EXCL makes create fail when the name exists, so it only ever makes a new file.
    const int fd = ::openat (folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode);

    if (fd < 0)
        return false;

    bool ok = ! isControlFile (fd) && writeTo (fd, write);

    if (ok && modified != juce::Time())
    {
        const auto ms = modified.toMilliseconds();
        // Access and modification times are both set; for example 1500 ms gives 1 second and
        // 500000000 nanoseconds.
        const timespec times[2] { { (time_t) (ms / 1000), (long) (ms % 1000) * 1000000 },
                                  { (time_t) (ms / 1000), (long) (ms % 1000) * 1000000 } };
        ::futimens (fd, times);
    }

    return ::close (fd) == 0 && ok;
}

bool GuardedFolder::moveTo (const GuardedFolder& destination)
{
    if (! usable || ! destination.usable)
    {
        // EACCES tells the caller a refused folder is the reason; the rename itself refuses an
        // existing destination name.
        errno = EACCES;
        return false;
    }

    return ::renameat2 (folderFd, name.c_str(), destination.folderFd, destination.name.c_str(), RENAME_NOREPLACE) == 0;
}

bool GuardedFolder::removeItem()
{
    // A flags value of 0 makes unlinkat remove only non-folders; a folder fails.
    return usable && ::unlinkat (folderFd, name.c_str(), 0) == 0;
}
