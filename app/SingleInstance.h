#pragma once

#include <functional>
#include <juce_core/juce_core.h>

/**
    One running instance per data folder, and the hand-over of a later
    launch's arguments to it.

    The first launch takes an exclusive lock on "instance.lock" in the data
    folder and listens on a Unix-domain socket ("instance.sock" there, or a
    name keyed by the data folder in XDG_RUNTIME_DIR when the path is too long
    or the folder holds no sockets). A later launch finds the lock taken,
    connects, and sends its arguments; both ends check the peer's user with
    SO_PEERCRED, so no other user can send commands or receive them.
    Because both live in the data folder's name space, two data folders (two
    HOMEs, or a portable copy) never meet.

    The listener runs on its own thread and hands each message to the
    callback there; the owner moves it to the message thread. It serves every
    client at once, each within an overall deadline, so a client that sends
    slowly or not at all holds up no other launch; it is woken, never killed,
    when the object goes.
*/
class SingleInstance : private juce::Thread
{
public:
    using Receiver = std::function<void (const juce::StringArray& arguments)>;

    explicit SingleInstance (const juce::File& dataFolder);
    ~SingleInstance() override;

    enum class Role
    {
        primary,        // this process holds the lock and listens
        handedOver,     // another instance runs and took the arguments
        unreachable,    // another instance holds the lock but took nothing
        lockFailed      // the lock file cannot be opened or locked (see lockError)
    };

    /** Takes the lock and starts listening, or hands the arguments to the holder. */
    Role start (const juce::StringArray& arguments, Receiver receiver, int connectTimeoutMs = 5000);

    /** Takes the lock and binds the socket (later launches wait in its queue
        until listen), or hands the arguments to the holder. */
    Role claim (const juce::StringArray& arguments, int connectTimeoutMs = 5000);

    /** Starts serving the socket that claim bound. */
    void listen (Receiver receiver);

    /** Why the lock could not be taken, after claim answered lockFailed. */
    juce::String lockError() const      { return lockErrorText; }

    /** The arguments in a complete message (header, length, JSON list of
        texts), or false when the bytes are not one. Never recurses deeper
        than maxNesting into the JSON. */
    static bool decode (const void* data, size_t size, juce::StringArray& arguments);

    /** The socket paths tried, in order. */
    juce::StringArray socketPaths() const;

    /** Sends arguments to the socket at path; true when the listener confirmed them.
        Refuses a listener that runs as another user. */
    static bool send (const juce::String& socketPath, const juce::StringArray& arguments);

    /** The bytes sent for a list of arguments. */
    static juce::MemoryBlock encode (const juce::StringArray& arguments);

    /** Sends encoded bytes to the socket at path; true when the listener confirmed them.
        Refuses a listener that runs as another user. Uses no heap: safe in a forked child. */
    static bool sendBytes (const char* socketPath, const void* data, size_t size);

    /** Longest message a listener accepts. */
    static constexpr size_t maxMessageBytes = 1 << 20;

    /** Deepest JSON nesting a message may have. */
    static constexpr int maxNesting = 8;

    /** Time a client has for its whole message. */
    static constexpr int clientDeadlineMs = 3000;

    /** Clients served at once; a new one beyond replaces the oldest. */
    static constexpr int maxClients = 16;

private:
    struct Client;

    void run() override;
    bool listenOn (const juce::String& path);
    void readFrom (Client& client);

    juce::File dataFolder;
    Receiver receiver;
    int lockFd = -1;
    int listenFd = -1;
    int wakeFds[2] { -1, -1 };
    juce::String listenPath, lockErrorText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleInstance)
};
