/*
 * Runs an external tool through pipes. start spawns it with stdin from one pipe and stdout and
 * stderr merged into another. A reader thread hands the output on in whole UTF-8 pieces to an
 * optional ToolOutputRing and an optional raw byte buffer. A third pipe exists only to wake the
 * reader when finishOutput stops waiting for it. isRunning, stop and writeInput poll waitpid and
 * record the end once through noteStatus, which also closes the input pipe. launchToolProcess
 * splits one argument text at toolArgumentSeparator before starting.
 */
#include "core/platform/ToolProcess.h"
#include "core/platform/SpawnArguments.h"
#include "core/TextRules.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

const char* const toolArgumentSeparator = "_CUVANTREL_PLACEHOLDER_";

//==============================================================================
bool ToolOutputRing::push (const juce::String& chunk)
{
    // One slot holds one chunk. When no slot is free, the chunk is not stored and push answers
    // false.
    if (fifo.getFreeSpace() < 1)
        return false;

    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        slots[(size_t) scope.startIndex1] = chunk;
    else if (scope.blockSize2 > 0)
        slots[(size_t) scope.startIndex2] = chunk;
    return true;
}

// Takes every ready slot in fifo order and joins them into one String, leaving each slot empty so
// its string's memory is released.
juce::String ToolOutputRing::drain()
{
    juce::String text;
    const auto scope = fifo.read (fifo.getNumReady());

    for (int i = 0; i < scope.blockSize1; ++i)
        text += std::exchange (slots[(size_t) (scope.startIndex1 + i)], {});
    for (int i = 0; i < scope.blockSize2; ++i)
        text += std::exchange (slots[(size_t) (scope.startIndex2 + i)], {});

    return text;
}

void ToolOutputRing::reset()
{
    fifo.reset();
    for (auto& s : slots)
        s = {};
}

//==============================================================================
juce::String decodeUtf8Lenient (const char* bytes, size_t count)
{
    return TextRules::decodeUtf8Lenient (bytes, count, TextRules::ZeroByte::ends);
}

void Utf8ChunkSplitter::take (const char* bytes, size_t count, juce::MemoryBlock& out)
{
    pending.append (bytes, count);
    const auto* p = static_cast<const uint8_t*> (pending.getData());
    const size_t size = pending.getSize();

    // Only the last three bytes can start a sequence that is still incomplete.
    size_t keepFrom = size;
    // Walks back over trailing continuation bytes, up to three, to the lead byte of the last
    // sequence. If utf8SequenceLength gives -1 for it, the bytes from that lead byte on are held
    // for the next call. For example, data ending in E2 82: back 1 is the continuation 82, back 2
    // is E2, which needs three bytes, so both bytes are kept. Three continuation bytes with no
    // lead byte before them are all passed on.
    for (size_t back = 1; back <= 3 && back <= size; ++back)
    {
        const size_t start = size - back;
        if ((p[start] & 0xc0) == 0x80)
            continue;                       // a continuation byte: look further back

        if (TextRules::utf8SequenceLength (p + start, back) == -1)
            keepFrom = start;
        break;
    }

    // out is replaced, not appended to, so each call yields only the bytes that are now complete.
    out.replaceAll (pending.getData(), keepFrom);
    juce::MemoryBlock rest (p + keepFrom, size - keepFrom);
    pending.swapWith (rest);
}

void Utf8ChunkSplitter::flush (juce::MemoryBlock& out)
{
    // Hands over whatever is held, whether complete or not, for the lenient decoder to deal with.
    out.swapWith (pending);
    pending.reset();
}

void onToolOutput (ToolOutputRing* ring, juce::MemoryBlock* buffer, const char* bytes, size_t count)
{
    // The raw buffer gets the bytes unchanged, while the ring gets them decoded. A piece that
    // finds the ring full is not stored there.
    if (buffer != nullptr && count > 0)
        buffer->append (bytes, count);

    if (ring != nullptr)
        ring->push (decodeUtf8Lenient (bytes, count));
}

//==============================================================================
namespace
{
    void ignoreBrokenPipes()
    {
        // Writing to a tool that has ended must fail with EPIPE, not end the program.
        static std::once_flag once;
        // Applies to the whole process and is set only once, however many tools are started.
        std::call_once (once, [] { ::signal (SIGPIPE, SIG_IGN); });
    }

    // Setting the descriptor to -1 turns any later close of the same member into a no-op. The
    // destructor relies on this after noteStatus or finishOutput have already closed descriptors.
    void closeFd (int& fd)
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    // Owns the spawn objects so that every return path from start destroys them.
    struct SpawnSetup
    {
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;

        SpawnSetup()
        {
            posix_spawn_file_actions_init (&actions);
            posix_spawnattr_init (&attributes);
        }

        ~SpawnSetup()
        {
            posix_spawn_file_actions_destroy (&actions);
            posix_spawnattr_destroy (&attributes);
        }
    };
}

ToolProcess::~ToolProcess()
{
    // A tool still running gets 2 s of grace before SIGKILL. finishOutput (0) then wakes a reader
    // that has not finished, so the reader drains for at most about 200 ms before it is joined.
    if (pid > 0 && ! exited)
        stop (2000);

    finishOutput (0);
    closeInput();
    closeFd (wakeFds[0]);
    closeFd (wakeFds[1]);
}

bool ToolProcess::start (const juce::String& fullPath, const juce::StringArray& arguments,
                         ToolOutputRing* ringToUse, juce::MemoryBlock* outputBuffer)
{
    // One start per object. O_CLOEXEC keeps these pipes out of other programs spawned at the same
    // time; the dup2 actions still give this child its copies as 0, 1 and 2, because dup2 clears
    // close-on-exec.
    jassert (pid < 0);
    ignoreBrokenPipes();
    ring = ringToUse;
    buffer = outputBuffer;

    int inPipe[2] = { -1, -1 }, outPipe[2] = { -1, -1 };

    if (::pipe2 (inPipe, O_CLOEXEC) != 0 || ::pipe2 (outPipe, O_CLOEXEC) != 0
         || ::pipe2 (wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        startError = juce::String (std::strerror (errno));
        for (int* fd : { &inPipe[0], &inPipe[1], &outPipe[0], &outPipe[1], &wakeFds[0], &wakeFds[1] })
            closeFd (*fd);
        return false;
    }

    SpawnSetup setup;
    posix_spawn_file_actions_adddup2 (&setup.actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2 (&setup.actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2 (&setup.actions, outPipe[1], 2);
    posix_spawn_file_actions_addclosefrom_np (&setup.actions, 3);

    // The program ignores SIGPIPE, and threads may block signals: the tool
    // gets neither.
    SpawnArguments::resetSignals (setup.attributes);

    SpawnArguments argv (fullPath, arguments);
    pid_t child = -1;
    const int rc = ::posix_spawn (&child, argv.program(), &setup.actions, &setup.attributes, argv.data(), environ);

    // The child's ends are closed in the parent straight after spawning. If outPipe[1] stayed open
    // here, the reader would never see end of output.
    closeFd (inPipe[0]);
    closeFd (outPipe[1]);

    if (rc != 0)
    {
        startError = juce::String (std::strerror (rc));
        closeFd (inPipe[1]);
        closeFd (outPipe[0]);
        closeFd (wakeFds[0]);
        closeFd (wakeFds[1]);
        return false;
    }

    pid = child;
    // Only the input end is made non-blocking, so writeInput can bound its wait; the output end
    // stays blocking for the reader's poll and read.
    inputFd = inPipe[1];
    outputFd = outPipe[0];
    ::fcntl (inputFd, F_SETFL, ::fcntl (inputFd, F_GETFL) | O_NONBLOCK);

    // Reset before the thread starts, so finishOutput waits for this run's reader.
    readerFinished.reset();
    reader = std::thread ([this] { readOutput(); });
    return true;
}

// Blocks in poll on the output pipe and the wake pipe, passing the bytes through the splitter so
// each delivered piece ends on a character boundary. The loop ends at end of output or on a read
// error. Once woken while the output has nothing ready, it reads whatever is readable for at most
// 200 ms.
void ToolProcess::readOutput()
{
    Utf8ChunkSplitter splitter;
    juce::MemoryBlock complete;
    char chunk[16384];
    bool draining = false;
    juce::uint32 drainEnd = 0;

    auto deliver = [&] (const char* bytes, size_t count)
    {
        splitter.take (bytes, count, complete);
        if (complete.getSize() > 0)
            onToolOutput (ring, buffer, static_cast<const char*> (complete.getData()), complete.getSize());
    };

    for (;;)
    {
        if (! draining)
        {
            pollfd fds[2] = { { outputFd, POLLIN, 0 }, { wakeFds[0], POLLIN, 0 } };

            if (::poll (fds, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                break;
            }

            // A wake-up counts only when the output has nothing pending; when both pipes are
            // ready, data is read first.
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0 && (fds[1].revents & POLLIN) != 0)
            {
                // Asked to stop (something still holds the pipe): take what is there now.
                draining = true;
                drainEnd = juce::Time::getMillisecondCounter() + 200;
                ::fcntl (outputFd, F_SETFL, ::fcntl (outputFd, F_GETFL) | O_NONBLOCK);
                continue;
            }
        }

        if (draining && juce::Time::getMillisecondCounter() > drainEnd)
            break;      // a grandchild that never stops writing

        const auto n = ::read (outputFd, chunk, sizeof (chunk));

        if (n > 0)
            deliver (chunk, (size_t) n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;      // end of output, or nothing more to take while draining
    }

    // Leftover bytes of an unfinished sequence are delivered last, so no output is lost.
    splitter.flush (complete);
    if (complete.getSize() > 0)
        onToolOutput (ring, buffer, static_cast<const char*> (complete.getData()), complete.getSize());

    // Lets the wait in finishOutput return.
    readerFinished.signal();
}

void ToolProcess::noteStatus (int waitStatus)
{
    exited = true;

    // A signal death stores the signal number in exitStatus, and any other end that is not a
    // normal exit stores -1. Since failed means any nonzero status, an end by signal always counts
    // as failed.
    if (WIFSIGNALED (waitStatus))
    {
        endedBySignal = true;
        exitStatus = WTERMSIG (waitStatus);
    }
    else
    {
        exitStatus = WIFEXITED (waitStatus) ? WEXITSTATUS (waitStatus) : -1;
    }

    failed = exitStatus != 0;
    closeInput();
}

bool ToolProcess::isRunning()
{
    if (pid <= 0 || exited)
        return false;

    int status = 0;
    const pid_t r = ::waitpid (pid, &status, WNOHANG);

    // A result of 0 means the tool is still running, and EINTR leaves the state unchanged; either
    // way it is checked again on the next call.
    if (r == pid)
        noteStatus (status);
    else if (r < 0 && errno != EINTR)
        noteStatus (0xff00);    // no longer our child to wait for: count it as ended with 255

    return ! exited;
}

void ToolProcess::terminate()
{
    if (pid > 0 && ! exited)
        ::kill (pid, SIGTERM);
}

// Sends SIGTERM, polls every 10 ms for graceMs, then sends SIGKILL and waits without a bound, so
// the status is always recorded. Returns at once when nothing is running.
void ToolProcess::stop (int graceMs)
{
    if (pid <= 0 || ! isRunning())
        return;

    ::kill (pid, SIGTERM);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, graceMs);

    while (isRunning() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);

    if (isRunning())
    {
        ::kill (pid, SIGKILL);
        int status = 0;
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        noteStatus (status);
    }
}

// Writes everything or fails, with partial writes advancing the pointer. While the pipe is full
// (EAGAIN) it polls in 50 ms steps for at most 2 s in total. For example, a large write to a tool
// that reads nothing fills the pipe and answers false after about 2 s.
bool ToolProcess::writeInput (const void* data, size_t size)
{
    if (inputFd < 0 || ! isRunning())
        return false;

    const auto* bytes = static_cast<const char*> (data);
    const auto end = juce::Time::getMillisecondCounter() + 2000;

    while (size > 0)
    {
        const auto n = ::write (inputFd, bytes, size);

        if (n > 0)
        {
            bytes += n;
            size -= (size_t) n;
            continue;
        }

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0 && errno == EAGAIN && juce::Time::getMillisecondCounter() < end)
        {
            pollfd fd { inputFd, POLLOUT, 0 };
            ::poll (&fd, 1, 50);
            continue;
        }

        return false;   // EPIPE (closed by the tool), or a tool that takes nothing
    }
    return true;
}

// Waits up to boundMs for the reader to end on its own, and if it does not, one byte on the wake
// pipe switches it to draining. Joining before closing outputFd keeps the reader from using a
// closed descriptor.
void ToolProcess::finishOutput (int boundMs)
{
    if (reader.joinable())
    {
        if (! readerFinished.wait (juce::jmax (0, boundMs)))
        {
            const char wake = 1;
            // The wake pipe is non-blocking, so this write cannot block even when bytes are
            // already in it.
            [[maybe_unused]] auto n = ::write (wakeFds[1], &wake, 1);
        }

        reader.join();
    }

    closeFd (outputFd);
}

void ToolProcess::closeInput()
{
    closeFd (inputFd);
}

//==============================================================================
bool launchToolProcess (ToolProcess& process, const juce::String& launchPath, const juce::String& argumentText,
                        juce::MemoryBlock* outputBuffer, ToolOutputRing* ring)
{
    // Splits argumentText at every separator and keeps empty pieces. Text without a separator is
    // one argument, "a", separator, separator, "b" gives "a", "" and "b", and empty text gives one
    // empty argument.
    juce::StringArray arguments;
    const juce::String separator (toolArgumentSeparator);

    for (int from = 0;;)
    {
        const int at = argumentText.indexOf (from, separator);
        if (at < 0)
        {
            arguments.add (argumentText.substring (from));
            break;
        }

        arguments.add (argumentText.substring (from, at));
        from = at + separator.length();
    }

    return process.start (launchPath, arguments, ring, outputBuffer);
}
