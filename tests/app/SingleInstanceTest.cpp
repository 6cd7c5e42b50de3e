#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/SingleInstance.h"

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

    juce::File tempFolder (const char* name)
    {
        auto f = juce::File::createTempFile (name);     // unique across parallel test processes
        f.createDirectory();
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
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (got.count() == 0 && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);
    ASSERT_EQ (got.count(), 1);
    EXPECT_EQ (got.messages[0], juce::StringArray ("/sentinel"));
    data.deleteRecursively();
}
