#include <gtest/gtest.h>
#include <fcntl.h>
#include <atomic>
#include <functional>
#include <thread>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/SingleInstance.h"
#include "tests/support/TestTime.h"

namespace
{
    struct Received
    {
        juce::CriticalSection lock;
        juce::Array<juce::StringArray> messages;

        SingleInstance::Receiver receiver()
        {
            return [this] (const juce::StringArray& a) { const juce::ScopedLock sl (lock); messages.add (a); };
        }

        int count() { const juce::ScopedLock sl (lock); return messages.size(); }
    };

    // A folder in /tmp, unique across parallel test processes. Each is removed when
    // the test process ends, however the test went.
    juce::File tempFolder (const char* name)
    {
        static struct Made
        {
            juce::Array<juce::File> folders;
            ~Made()     { for (auto& f : folders) f.deleteRecursively(); }
        } made;

        auto f = juce::File::createTempFile (name);
        f.createDirectory();
        made.folders.add (f);
        return f;
    }
}

TEST (SingleInstance, TheSecondStartHandsItsArgumentsToTheFirst)
{
    const auto data = tempFolder ("cuvantrel-instance");
    Received got;

    SingleInstance first (data);
    ASSERT_EQ (first.start ({ "/first" }, got.receiver()), SingleInstance::Role::primary);

    const juce::StringArray args { "/a b/it's.wav", "-run", juce::CharPointer_UTF8 ("/gr\xc3\xbc\xc3\x9f" "e.wav") };
    {
        SingleInstance second (data);
        EXPECT_EQ (second.start (args, {}), SingleInstance::Role::handedOver);
    }
    ASSERT_EQ (got.count(), 1);
    EXPECT_EQ (got.messages[0], args);

    // Only the owner may use the socket.
    struct stat st {};
    ASSERT_EQ (::stat (first.socketPaths()[0].toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0600u);

    // Another data folder is another instance.
    const auto otherData = tempFolder ("cuvantrel-instance-other");
    {
        SingleInstance other (otherData);
        EXPECT_EQ (other.start ({}, {}), SingleInstance::Role::primary);
    }
    otherData.deleteRecursively();
    data.deleteRecursively();
}

TEST (SingleInstance, AFirstInstanceThatEndedLeavesNothingInTheWay)
{
    const auto data = tempFolder ("cuvantrel-instance");
    {
        SingleInstance first (data);
        ASSERT_EQ (first.start ({}, {}), SingleInstance::Role::primary);
    }
    // A stale socket file from a crash does not block the next start either.
    data.getChildFile ("instance.sock").replaceWithText ("stale");

    Received got;
    SingleInstance again (data);
    EXPECT_EQ (again.start ({}, got.receiver()), SingleInstance::Role::primary);
    EXPECT_TRUE (SingleInstance::send (again.socketPaths()[0], { "/x" }));
    EXPECT_EQ (got.count(), 1);
    data.deleteRecursively();
}

TEST (SingleInstance, ALockHolderThatDoesNotAnswerIsReportedNotTrusted)
{
    const auto data = tempFolder ("cuvantrel-instance");
    const auto lockFile = data.getChildFile ("instance.lock");
    lockFile.create();
    const int fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR);
    ASSERT_EQ (::flock (fd, LOCK_EX), 0);

    // flock locks belong to the open file description: a second open in this process conflicts.
    SingleInstance second (data);
    EXPECT_EQ (second.start ({ "/x" }, {}, 300), SingleInstance::Role::unreachable);
    ::close (fd);
    data.deleteRecursively();
}

TEST (SingleInstance, AnotherUsersListenerOrSenderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";

    const auto data = tempFolder ("cuvantrel-instance");
    ::chmod (data.getFullPathName().toRawUTF8(), 0777);
    const uid_t nobody = 65534;

    // A listener run by another user: our launch must not hand it anything.
    const auto squatPath = data.getChildFile ("squat.sock").getFullPathName().toStdString();
    int ready[2];
    ASSERT_EQ (::pipe (ready), 0);
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (::setgid (nobody) != 0 || ::setuid (nobody) != 0)
            ::_exit (2);
        const int s = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a {};
        a.sun_family = AF_UNIX;
        std::strcpy (a.sun_path, squatPath.c_str());
        if (::bind (s, reinterpret_cast<sockaddr*> (&a), sizeof (a)) != 0 || ::listen (s, 4) != 0)
            ::_exit (3);
        ::chmod (a.sun_path, 0777);
        (void) ! ::write (ready[1], "r", 1);
        const int c = ::accept (s, nullptr, nullptr);
        char buffer[64];
        const auto n = c >= 0 ? ::recv (c, buffer, sizeof (buffer), 0) : -1;
        ::_exit (n > 0 ? 10 : 0);      // 10: it received something
    }
    char r;
    ASSERT_EQ (::read (ready[0], &r, 1), 1);
    EXPECT_FALSE (SingleInstance::send (squatPath, { "/secret/path.wav" }));
    int status = 0;
    ::waitpid (child, &status, 0);
    EXPECT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "the other user's listener received the arguments";

    // A sender run by another user, even with the socket opened up to everyone: nothing arrives.
    Received got;
    SingleInstance first (data);
    ASSERT_EQ (first.start ({}, got.receiver()), SingleInstance::Role::primary);
    const auto ourPath = first.socketPaths()[0].toStdString();
    ::chmod (ourPath.c_str(), 0777);
    const auto message = SingleInstance::encode ({ "/from/nobody" });
    const pid_t sender = ::fork();
    if (sender == 0)
    {
        if (::setgid (nobody) != 0 || ::setuid (nobody) != 0)
            ::_exit (2);
        ::_exit (SingleInstance::sendBytes (ourPath.c_str(), message.getData(), message.getSize()) ? 10 : 0);
    }
    ::waitpid (sender, &status, 0);
    EXPECT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
    // Our own message after it is the first and only one to arrive.
    ASSERT_TRUE (SingleInstance::send (first.socketPaths()[0], { "/sentinel" }));
    EXPECT_TRUE (TestTime::waitFor ([&] { return got.count() > 0; }, 20000, 5));
    ASSERT_EQ (got.count(), 1);
    EXPECT_EQ (got.messages[0], juce::StringArray ("/sentinel"));
    data.deleteRecursively();
}

namespace
{
    int connectTo (const juce::String& path)
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a {};
        a.sun_family = AF_UNIX;
        std::strncpy (a.sun_path, path.toRawUTF8(), sizeof (a.sun_path) - 1);
        return ::connect (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0 ? fd : (::close (fd), -1);
    }

    juce::MemoryBlock rawMessage (const juce::String& json)
    {
        juce::MemoryOutputStream out;
        out.write ("cuvantrel-args-1\n", 17);
        out.writeInt ((int) json.getNumBytesAsUTF8());
        out.write (json.toRawUTF8(), json.getNumBytesAsUTF8());
        return out.getMemoryBlock();
    }
}

// Hostile clients of the same user: none may crash the listener or hold up
// the hand-over of a real second launch.
TEST (SingleInstance, HostileMessagesAreDroppedAndTheListenerGoesOn)
{
    const auto data = tempFolder ("cuvantrel-instance");
    Received got;
    SingleInstance first (data);
    ASSERT_EQ (first.start ({}, got.receiver()), SingleInstance::Role::primary);
    const auto path = first.socketPaths()[0];

    const struct { const char* name; juce::MemoryBlock bytes; } cases[] = {
        { "100 KB of [", rawMessage (juce::String::repeatedString ("[", 100000)) },
        { "deep objects", rawMessage ("[" + juce::String::repeatedString ("{\"a\":", 50000) + "1" + juce::String::repeatedString ("}", 50000) + "]") },
        { "deep list after a quote in a single-quoted text",
          rawMessage ("['\"', " + juce::String::repeatedString ("[", 100000) + "]") },
        { "not a list", rawMessage ("{\"a\":1}") },
        { "length beyond the limit", [] { auto m = rawMessage ("[]"); m.setSize (17); juce::MemoryOutputStream o (m, true); o.writeInt (1 << 30); return m; }() },
        { "wrong magic", [] { auto m = rawMessage ("[\"/x\"]"); static_cast<char*> (m.getData())[0] = 'X'; return m; }() },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (SingleInstance::sendBytes (path.toRawUTF8(), c.bytes.getData(), c.bytes.getSize()));
        juce::StringArray decoded;
        EXPECT_FALSE (SingleInstance::decode (c.bytes.getData(), c.bytes.getSize(), decoded));
    }
    EXPECT_EQ (got.count(), 0);

    // Nesting up to the limit still decodes.
    const auto nested = rawMessage ("[\"a\", " + juce::String::repeatedString ("[", SingleInstance::maxNesting - 1)
                                    + juce::String::repeatedString ("]", SingleInstance::maxNesting - 1) + "]");
    juce::StringArray decoded;
    EXPECT_TRUE (SingleInstance::decode (nested.getData(), nested.getSize(), decoded));

    // A client that trickles a byte a second, and one that sends nothing: a real
    // launch is handed over meanwhile, and both are dropped at their deadline.
    std::atomic<bool> trickling { false };
    auto dropped = [&trickling] (int fd, bool trickle)
    {
        for (int i = 0; i < 30; ++i)
        {
            if (trickle && ::send (fd, "c", 1, MSG_NOSIGNAL) == 1)
                trickling = true;
            char c;
            pollfd p { fd, POLLIN, 0 };
            if (::poll (&p, 1, 1000) > 0 && ::recv (fd, &c, 1, 0) <= 0)
                return true;
        }
        return false;
    };
    const int slow = connectTo (path), silent = connectTo (path);
    ASSERT_GE (slow, 0);
    ASSERT_GE (silent, 0);
    std::atomic<bool> slowDropped { false };
    std::thread trickler ([&] { slowDropped = dropped (slow, true); });
    EXPECT_TRUE (TestTime::waitFor ([&] { return trickling.load(); }, 20000, 1));
    {
        SingleInstance second (data);
        EXPECT_EQ (second.start ({ "/after/slow" }, {}), SingleInstance::Role::handedOver);
    }
    ASSERT_EQ (got.count(), 1);
    EXPECT_EQ (got.messages[0], juce::StringArray ({ "/after/slow" }));

    EXPECT_TRUE (dropped (silent, false));
    trickler.join();
    EXPECT_TRUE (slowDropped.load());
    ::close (slow);
    ::close (silent);
    data.deleteRecursively();
}

// Ending the first instance with a client connected: the listener is woken,
// never killed, and the object goes at once.
TEST (SingleInstance, EndsWhileAClientIsConnected)
{
    const auto data = tempFolder ("cuvantrel-instance");
    int client = -1;
    {
        SingleInstance first (data);
        ASSERT_EQ (first.start ({}, {}), SingleInstance::Role::primary);
        client = connectTo (first.socketPaths()[0]);
        ASSERT_GE (client, 0);
        ASSERT_EQ (::send (client, "cuv", 3, MSG_NOSIGNAL), 3);
        juce::Thread::sleep (100);      // time for the listener to start reading it; what follows holds either way
    }
    // The lock is free again: a new start is primary.
    SingleInstance again (data);
    EXPECT_EQ (again.start ({}, {}), SingleInstance::Role::primary);
    ::close (client);
    data.deleteRecursively();
}

// Whatever is planted under the lock file's name, the launch is refused, never made primary.
TEST (SingleInstance, SomethingPlantedAsTheLockIsAnError)
{
    const struct { const char* name; std::function<void (const juce::File&)> plant; } cases[] = {
        { "folder", [] (const juce::File& f) { f.createDirectory(); } },
        { "link", [] (const juce::File& f) { juce::File::createSymbolicLink (f, f.getSiblingFile ("elsewhere").getFullPathName(), true); } },
        { "fifo", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto data = tempFolder ("cuvantrel-instance");
        const auto lock = data.getChildFile ("instance.lock");
        c.plant (lock);

        SingleInstance second (data);
        EXPECT_EQ (second.start ({ "/x" }, {}, 300), SingleInstance::Role::lockFailed);
        EXPECT_TRUE (second.lockError().contains (lock.getFullPathName())) << second.lockError();
        EXPECT_FALSE (data.getChildFile ("elsewhere").exists());
        data.deleteRecursively();
    }
}
