/*
 * Keeps one running instance per data folder. claim takes an exclusive flock on the lock file and,
 * when it gets it, binds a Unix-domain socket; otherwise it sends the launch arguments to
 * whichever socket path answers. A message is a fixed text marker, a 4-byte little-endian length
 * and a JSON array of strings, built by encode and checked by decode. listen starts the thread
 * whose run loop polls the listening socket, a wake pipe and every accepted client, and feeds
 * readFrom until each message is whole or the client's deadline passes. The destructor wakes that
 * loop through the pipe, joins it, then closes the descriptors and removes the socket file.
 */
#include "app/SingleInstance.h"
#include "core/TextRules.h"
#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    // The marker that opens every message; its 17 characters, without the terminating zero, are
    // what is sent and compared.
    const char magic[] = "cuvantrel-args-1\n";

    bool makeAddress (const juce::String& path, sockaddr_un& address)
    {
        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;
        // The count is in UTF-8 bytes, and ">=" keeps the last byte of sun_path as the zero left
        // by memset.
        const auto bytes = path.getNumBytesAsUTF8();
        if (path.isEmpty() || bytes >= sizeof (address.sun_path))
            return false;
        std::memcpy (address.sun_path, path.toRawUTF8(), bytes);
        return true;
    }

    // SO_PEERCRED reports the process at the other end of the connected socket; a failed query
    // also counts as another user.
    bool peerIsSameUser (int fd)
    {
        ucred credentials {};
        socklen_t length = sizeof (credentials);
        return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
            && credentials.uid == ::geteuid();
    }

    void setTimeouts (int fd, int ms)
    {
        // Splits milliseconds into seconds and microseconds: 1500 ms gives { 1, 500000 }.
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
            // Zero means the peer closed the connection, and a timeout from SO_RCVTIMEO or
            // SO_SNDTIMEO comes back as -1 with EAGAIN, so both end the transfer with false.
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
    // Written on one line; the length that follows counts UTF-8 bytes, not characters, because
    // non-ASCII text takes several bytes each.
    const auto json = juce::JSON::toString (juce::var (list), true);

    juce::MemoryOutputStream out;
    out.write (magic, sizeof (magic) - 1);
    // MemoryOutputStream::writeInt writes little-endian, which is the order that decode and
    // readFrom read back.
    out.writeInt ((int) json.getNumBytesAsUTF8());
    out.write (json.toRawUTF8(), json.getNumBytesAsUTF8());
    return out.getMemoryBlock();
}

namespace
{
    // The 17-byte marker plus the 4-byte length: 21 bytes before the JSON body.
    constexpr size_t headerBytes = sizeof (magic) - 1 + 4;
}

bool SingleInstance::decode (const void* data, size_t size, juce::StringArray& arguments)
{
    const auto* bytes = static_cast<const char*> (data);

    // Anything shorter than the 21-byte header, or with a different marker, is not a message.
    if (size < headerBytes || std::memcmp (bytes, magic, sizeof (magic) - 1) != 0)
        return false;

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + sizeof (magic) - 1);
    const auto* body = bytes + headerBytes;

    // The body must fill the rest of the block exactly: a 5-byte body is valid only in a 26-byte
    // block, with nothing before or after it.
    if (length > maxMessageBytes || length != size - headerBytes)
        return false;

    const auto json = juce::String::fromUTF8 (body, (int) length);
    // readJson stops at the nesting limit and accepts only an object or an array at the top;
    // getArray then rejects an object.
    const auto parsed = TextRules::readJson (json, { maxNesting, TextRules::SurrogatePairs::keepHalves,
                                                     TextRules::JsonTop::objectOrArray }).value;
    auto* list = parsed.getArray();
    if (list == nullptr)
        return false;

    // The output is cleared only once the bytes have passed every check, so a rejected message
    // leaves the caller's list as it was.
    arguments.clear();
    // Items that are not strings are turned into text with toString rather than refused.
    for (auto& item : *list)
        arguments.add (item.toString());
    return true;
}

// One accepted connection while its message arrives: its deadline is fixed when it is accepted,
// and the destructor closes the socket, so erasing a Client from the list ends the connection.
struct SingleInstance::Client
{
    explicit Client (int descriptor)
        : fd (descriptor), deadline (juce::Time::getMillisecondCounter() + (juce::uint32) clientDeadlineMs) {}

    ~Client()   { ::close (fd); }

    // The difference is taken as signed, so the test still holds when the millisecond counter
    // wraps past zero.
    bool isLate() const     { return (juce::int32) (juce::Time::getMillisecondCounter() - deadline) >= 0; }

    int fd;
    juce::uint32 deadline;
    std::vector<char> bytes;
    // The first read asks only for the header; once the length is known this grows to header plus
    // body.
    size_t wanted = headerBytes;
    bool done = false;
};

SingleInstance::SingleInstance (const juce::File& folder)
    : juce::Thread ("instance listener"), dataFolder (folder)
{
}

SingleInstance::~SingleInstance()
{
    // The listener waits in poll only: waking it ends it at once, whatever the clients do.
    signalThreadShouldExit();
    // Writing one byte makes the listener's poll return on the pipe's read end; the result is
    // dropped on purpose.
    if (wakeFds[1] >= 0)
        (void) ! ::write (wakeFds[1], "x", 1);
    // Waits without a limit, which is bounded in practice because the loop only blocks in poll and
    // checks threadShouldExit after every wake.
    waitForThreadToExit (-1);

    for (auto fd : wakeFds)
        if (fd >= 0)
            ::close (fd);

    // The socket file is removed only when this instance bound it.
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
    // The data folder is tried first; the runtime folder comes second only when XDG_RUNTIME_DIR
    // names an existing absolute folder.
    juce::StringArray paths { dataFolder.getChildFile ("instance.sock").getFullPathName() };

    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    if (juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
    {
        // The first 24 hex digits of the SHA-256 of the data folder's path, so every process using
        // the same folder computes the same name and other folders get different ones.
        juce::SHA256 hash (dataFolder.getFullPathName().toUTF8());
        paths.add (juce::File (runtime).getChildFile ("cuvantrel-" + hash.toHexString().substring (0, 24) + ".sock")
                       .getFullPathName());
    }
    return paths;
}

SingleInstance::Role SingleInstance::start (const juce::StringArray& arguments, Receiver r, int connectTimeoutMs)
{
    const auto role = claim (arguments, connectTimeoutMs);
    if (role == Role::primary)
        listen (std::move (r));
    return role;
}

SingleInstance::Role SingleInstance::claim (const juce::StringArray& arguments, int connectTimeoutMs)
{
    // The folder is created first so the lock file can be made on a first launch.
    dataFolder.createDirectory();

    const auto lockPath = dataFolder.getChildFile ("instance.lock").getFullPathName();

    // Whatever else carries the name (a folder, a link, a FIFO) is no lock: never a grant.
    lockFd = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (lockFd < 0)
    {
        lockErrorText = "cannot open the instance lock " + lockPath + ": " + juce::String (std::strerror (errno));
        return Role::lockFailed;
    }

    struct stat info {};
    // The type is checked on the open descriptor rather than on the path, so the file checked is
    // the file that gets locked.
    if (::fstat (lockFd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        lockErrorText = "the instance lock " + lockPath + " is not a file";
        ::close (lockFd);
        lockFd = -1;
        return Role::lockFailed;
    }

    // With LOCK_NB the call returns at once; the lock lasts as long as lockFd stays open.
    if (::flock (lockFd, LOCK_EX | LOCK_NB) == 0)
    {
        // The first path that binds is used; when none binds, the role is still primary but
        // listenFd stays -1, so listen starts no thread.
        for (auto& path : socketPaths())
            if (listenOn (path))
                break;

        return Role::primary;
    }

    const auto lockErrno = errno;
    ::close (lockFd);
    lockFd = -1;

    // EWOULDBLOCK means another process holds the lock; any other error is a failure to lock, not
    // a reason to hand over.
    if (lockErrno != EWOULDBLOCK)
    {
        lockErrorText = "cannot lock the instance lock " + lockPath + ": " + juce::String (std::strerror (lockErrno));
        return Role::lockFailed;
    }

    // The holder may still be starting: try until its listener answers.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) connectTimeoutMs;
    // A do-while, so the arguments are offered at least once even with a timeout of zero, retried
    // every 100 ms after that.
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

void SingleInstance::listen (Receiver r)
{
    receiver = std::move (r);

    // The receiver is kept even when no thread starts: no socket bound, a thread already running,
    // or no wake pipe.
    if (listenFd < 0 || isThreadRunning() || ::pipe2 (wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    startThread();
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

    // A backlog of 8 lets later launches wait in the queue until listen starts serving the socket.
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
    std::vector<std::unique_ptr<Client>> clients;

    while (! threadShouldExit())
    {
        // Slots 0 and 1 are the listening socket and the wake pipe, so clients[i] is polled in
        // slot i + 2.
        std::vector<pollfd> polled { { listenFd, POLLIN, 0 }, { wakeFds[0], POLLIN, 0 } };
        int timeoutMs = -1;

        for (auto& c : clients)
        {
            polled.push_back ({ c->fd, POLLIN, 0 });
            const auto left = (juce::int32) (c->deadline - juce::Time::getMillisecondCounter());
            // The timeout is the shortest time left among the clients, clipped to 0..3000 ms:
            // clients with 2500 and 800 ms left give 800, and a client already late gives 0, so
            // the loop comes round at once to drop it.
            timeoutMs = juce::jlimit (0, clientDeadlineMs, timeoutMs < 0 ? left : juce::jmin (timeoutMs, left));
        }

        if (::poll (polled.data(), (nfds_t) polled.size(), timeoutMs) < 0 && errno != EINTR)
            break;

        if (threadShouldExit())
            break;

        // Clients are read before any is erased or added, so the slot indices still match the
        // list.
        for (size_t i = 0; i < clients.size(); ++i)
            if (polled[i + 2].revents != 0)
                readFrom (*clients[i]);

        clients.erase (std::remove_if (clients.begin(), clients.end(),
                                       [] (const std::unique_ptr<Client>& c) { return c->done || c->isLate(); }),
                       clients.end());

        if ((polled[0].revents & POLLIN) != 0)
        {
            const int fd = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);

            // A connection from another user is closed before a single byte is read from it.
            if (fd >= 0 && ! peerIsSameUser (fd))
                ::close (fd);
            else if (fd >= 0)
            {
                // At 16 clients the oldest is dropped to make room; its destructor closes its
                // socket.
                if ((int) clients.size() >= maxClients)
                    clients.erase (clients.begin());

                clients.push_back (std::make_unique<Client> (fd));
            }
        }
    }
}

void SingleInstance::readFrom (Client& client)
{
    char chunk[65536];
    const auto have = client.bytes.size();
    // Never reads beyond what is still wanted, so the header arrives on its own and no bytes past
    // the message are taken.
    const auto n = ::recv (client.fd, chunk, juce::jmin (sizeof (chunk), client.wanted - have), MSG_DONTWAIT);

    // Nothing to read yet or an interrupted call: the client stays and poll tries again.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;

    if (n <= 0)
    {
        client.done = true;
        return;
    }

    client.bytes.insert (client.bytes.end(), chunk, chunk + n);

    // True only on the read that completes the header, so the length is read once.
    if (have < headerBytes && client.bytes.size() == headerBytes)
    {
        const auto length = (size_t) juce::ByteOrder::littleEndianInt (client.bytes.data() + sizeof (magic) - 1);

        if (std::memcmp (client.bytes.data(), magic, sizeof (magic) - 1) != 0 || length > maxMessageBytes)
        {
            client.done = true;
            return;
        }

        client.wanted = headerBytes + length;
    }

    if (client.bytes.size() < client.wanted)
        return;

    // Marked done before decoding, so a message that fails to decode still ends the connection.
    client.done = true;
    juce::StringArray arguments;

    if (! decode (client.bytes.data(), client.bytes.size(), arguments))
        return;

    // The receiver runs on this listener thread, and "ok" is sent only after it returns for a
    // decoded message, so the sender's confirmation means delivery.
    if (receiver)
        receiver (arguments);

    ::send (client.fd, "ok\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT);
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
    // The zero-initialised address keeps the terminating zero after a path shorter than sun_path.
    const auto length = std::strlen (socketPath);
    if (length == 0 || length >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, socketPath, length);

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;

    bool confirmed = false;
    // The peer's user is checked before anything is written, so the arguments go to no listener
    // run by another user.
    if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 && peerIsSameUser (fd))
    {
        // Each send and each receive then waits at most 5000 ms, so a listener that stops
        // answering cannot hold the launch.
        setTimeouts (fd, 5000);
        char answer[3] {};
        // Confirmation needs the whole message written and exactly the three bytes "ok\n" back.
        confirmed = writeAll (fd, data, size)
                 && readAll (fd, answer, sizeof (answer))
                 && std::memcmp (answer, "ok\n", 3) == 0;
    }

    ::close (fd);
    return confirmed;
}
