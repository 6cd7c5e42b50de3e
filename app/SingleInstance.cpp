#include "app/SingleInstance.h"
#include <juce_cryptography/juce_cryptography.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    const char magic[] = "cuvantrel-args-1\n";

    bool makeAddress (const juce::String& path, sockaddr_un& address)
    {
        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;
        const auto bytes = path.getNumBytesAsUTF8();
        if (path.isEmpty() || bytes >= sizeof (address.sun_path))
            return false;
        std::memcpy (address.sun_path, path.toRawUTF8(), bytes);
        return true;
    }

    bool peerIsSameUser (int fd)
    {
        ucred credentials {};
        socklen_t length = sizeof (credentials);
        return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
            && credentials.uid == ::geteuid();
    }

    void setTimeouts (int fd, int ms)
    {
        timeval tv { ms / 1000, (ms % 1000) * 1000 };
        ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof (tv));
        ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof (tv));
    }

    // Moves every byte through send or recv, retrying after signals; false when the peer went or timed out.
    template <typename Byte, typename Transfer>
    bool transferAll (Byte* p, size_t size, Transfer&& transfer)
    {
        while (size > 0)
        {
            const auto n = transfer (p, size);
            if (n <= 0)
            {
                if (n < 0 && errno == EINTR)
                    continue;
                return false;
            }
            p += n;
            size -= (size_t) n;
        }
        return true;
    }

    bool writeAll (int fd, const void* data, size_t size)
    {
        return transferAll (static_cast<const char*> (data), size,
                            [fd] (const char* p, size_t n) { return ::send (fd, p, n, MSG_NOSIGNAL); });
    }

    bool readAll (int fd, void* data, size_t size)
    {
        return transferAll (static_cast<char*> (data), size,
                            [fd] (char* p, size_t n) { return ::recv (fd, p, n, 0); });
    }

}

juce::MemoryBlock SingleInstance::encode (const juce::StringArray& arguments)
{
    juce::Array<juce::var> list;
    for (auto& a : arguments)
        list.add (a);
    const auto json = juce::JSON::toString (juce::var (list), true);

    juce::MemoryOutputStream out;
    out.write (magic, sizeof (magic) - 1);
    out.writeInt ((int) json.getNumBytesAsUTF8());
    out.write (json.toRawUTF8(), json.getNumBytesAsUTF8());
    return out.getMemoryBlock();
}

SingleInstance::SingleInstance (const juce::File& folder)
    : juce::Thread ("instance listener"), dataFolder (folder)
{
}

SingleInstance::~SingleInstance()
{
    stopThread (2000);

    if (listenFd >= 0)
    {
        ::close (listenFd);
        ::unlink (listenPath.toRawUTF8());
    }
    if (lockFd >= 0)
        ::close (lockFd);   // releases the lock
}

juce::StringArray SingleInstance::socketPaths() const
{
    juce::StringArray paths { dataFolder.getChildFile ("instance.sock").getFullPathName() };

    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    if (juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
    {
        juce::SHA256 hash (dataFolder.getFullPathName().toUTF8());
        paths.add (juce::File (runtime).getChildFile ("cuvantrel-" + hash.toHexString().substring (0, 24) + ".sock")
                       .getFullPathName());
    }
    return paths;
}

SingleInstance::Role SingleInstance::start (const juce::StringArray& arguments, Receiver r, int connectTimeoutMs)
{
    receiver = std::move (r);
    dataFolder.createDirectory();

    const auto lockPath = dataFolder.getChildFile ("instance.lock").getFullPathName();
    lockFd = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    // Without a lock file (read-only folder) there is no way to tell: run alone.
    if (lockFd < 0)
        return Role::primary;

    if (::flock (lockFd, LOCK_EX | LOCK_NB) == 0)
    {
        for (auto& path : socketPaths())
            if (listenOn (path))
                break;

        if (listenFd >= 0)
            startThread();
        return Role::primary;
    }

    ::close (lockFd);
    lockFd = -1;

    // The holder may still be starting: try until its listener answers.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) connectTimeoutMs;
    do
    {
        for (auto& path : socketPaths())
            if (send (path, arguments))
                return Role::handedOver;
        juce::Thread::sleep (100);
    }
    while (juce::Time::getMillisecondCounter() < end);

    return Role::unreachable;
}

bool SingleInstance::listenOn (const juce::String& path)
{
    sockaddr_un address;
    if (! makeAddress (path, address))
        return false;

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;

    // We hold the lock, so a socket file left here belongs to an instance that ended.
    ::unlink (address.sun_path);

    // Owner only; the peer check on every connection stands behind this.
    const bool bound = ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
                    && ::chmod (address.sun_path, 0600) == 0;

    if (! bound || ::listen (fd, 8) != 0)
    {
        ::close (fd);
        return false;
    }

    listenFd = fd;
    listenPath = path;
    return true;
}

void SingleInstance::run()
{
    while (! threadShouldExit())
    {
        pollfd p { listenFd, POLLIN, 0 };
        if (::poll (&p, 1, 100) <= 0)
            continue;

        const int client = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;

        serve (client);
        ::close (client);
    }
}

void SingleInstance::serve (int client)
{
    if (! peerIsSameUser (client))
        return;

    setTimeouts (client, 2000);

    char header[sizeof (magic) - 1];
    if (! readAll (client, header, sizeof (header)) || std::memcmp (header, magic, sizeof (header)) != 0)
        return;

    juce::uint8 lengthBytes[4];
    if (! readAll (client, lengthBytes, 4))
        return;

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (lengthBytes);
    if (length > maxMessageBytes)
        return;

    juce::MemoryBlock body (length);
    if (length > 0 && ! readAll (client, body.getData(), length))
        return;

    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) length));
    auto* list = parsed.getArray();
    if (list == nullptr)
        return;

    juce::StringArray arguments;
    for (auto& item : *list)
        arguments.add (item.toString());

    if (receiver)
        receiver (arguments);

    writeAll (client, "ok\n", 3);
}

bool SingleInstance::send (const juce::String& socketPath, const juce::StringArray& arguments)
{
    const auto message = encode (arguments);
    return sendBytes (socketPath.toRawUTF8(), message.getData(), message.getSize());
}

bool SingleInstance::sendBytes (const char* socketPath, const void* data, size_t size)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto length = std::strlen (socketPath);
    if (length == 0 || length >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, socketPath, length);

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;

    bool confirmed = false;
    if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 && peerIsSameUser (fd))
    {
        setTimeouts (fd, 5000);
        char answer[3] {};
        confirmed = writeAll (fd, data, size)
                 && readAll (fd, answer, sizeof (answer))
                 && std::memcmp (answer, "ok\n", 3) == 0;
    }

    ::close (fd);
    return confirmed;
}
