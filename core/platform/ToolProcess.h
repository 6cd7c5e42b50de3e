#pragma once

#include <array>
#include <atomic>
#include <thread>
#include <sys/types.h>
#include <juce_core/juce_core.h>

/**
    The running job's ring of tool output: 32 text slots run by an
    AbstractFifo of capacity 32, so at most 31 chunks wait at a time.
    One writer (a tool's output reader thread) and one reader (the tool
    runner on the "Pool" thread) share it without a lock.
*/
struct ToolOutputRing
{
    ToolOutputRing (std::array<juce::String, 32>& slotsToUse, juce::AbstractFifo& fifoToUse)
        : slots (slotsToUse), fifo (fifoToUse) {}

    /** Writer side: stores one chunk when fewer than 31 wait, else drops it. */
    bool push (const juce::String& chunk);

    /** Reader side: every waiting chunk in order, joined; empty when none waits. */
    juce::String drain();

    /** Empties the ring; only while no writer runs. */
    void reset();

    std::array<juce::String, 32>& slots;
    juce::AbstractFifo& fifo;
};

/**
    Takes one chunk of a tool's output: the bytes go to the buffer as they
    came; the ring gets them as text (invalid sequences as U+FFFD), up to the
    first zero byte. Either pointer may be null.
*/
void onToolOutput (ToolOutputRing* ring, juce::MemoryBlock* buffer, const char* bytes, size_t count);

/**
    Holds back an incomplete UTF-8 sequence at the end of a chunk, so that a
    character split between two reads reaches the ring whole.
*/
class Utf8ChunkSplitter
{
public:
    /** Appends the chunk to what was held back and moves the complete part into out. */
    void take (const char* bytes, size_t count, juce::MemoryBlock& out);

    /** Whatever is still held back (an unfinished sequence at the end of output). */
    void flush (juce::MemoryBlock& out);

private:
    juce::MemoryBlock pending;
};

/** Text of UTF-8 bytes up to the first zero byte; each invalid byte becomes U+FFFD. */
juce::String decodeUtf8Lenient (const char* bytes, size_t count);

/**
    One started external tool: a POSIX child process started from its full
    path (no PATH search, no shell) with a pipe on its standard input and one
    pipe for its standard output and error together. Every other descriptor
    is closed in the child, and the child starts with default signal actions
    and an empty signal mask.

    A reader thread hands the output to the ring and the buffer as it comes.
    Threads: everything but the reader runs on the thread that owns the
    record (the job's "Pool" thread); the reader touches only the ring, the
    buffer and its own descriptors. The destructor stops a tool that still
    runs (SIGTERM, then SIGKILL after a bound) and joins the reader.
*/
class ToolProcess
{
public:
    ToolProcess() = default;
    ~ToolProcess();

    /** Set once the tool has ended with a status other than 0 (see finish). */
    bool failed = false;

    /** Starts the tool and its reader; false (with getStartError) when it could not be started. */
    bool start (const juce::String& fullPath, const juce::StringArray& arguments,
                ToolOutputRing* ring, juce::MemoryBlock* outputBuffer);

    juce::String getStartError() const          { return startError; }

    /** True while the tool has not ended; notes its status when it has. */
    bool isRunning();

    /** Asks the tool to end (SIGTERM). */
    void terminate();

    /** SIGTERM, and SIGKILL when the tool is still there after graceMs; then reaps it. */
    void stop (int graceMs);

    /** Writes to the tool's standard input; dropped (false) when the tool has closed it,
        has ended, or takes nothing for a while. */
    bool writeInput (const void* data, size_t size);

    /** After the end: lets the reader take the rest of the output, for at most boundMs
        (a grandchild may keep the pipe open), then stops and joins it. */
    void finishOutput (int boundMs);

    /** The exit status, or the signal number when a signal ended the tool. */
    int getExitStatus() const                   { return exitStatus; }
    bool wasEndedBySignal() const               { return endedBySignal; }

    pid_t getProcessId() const                  { return pid; }

private:
    void readOutput();
    void noteStatus (int waitStatus);
    void closeInput();

    pid_t pid = -1;
    int inputFd = -1, outputFd = -1;
    int wakeFds[2] = { -1, -1 };
    bool exited = false, endedBySignal = false;
    int exitStatus = 0;
    juce::String startError;

    ToolOutputRing* ring = nullptr;
    juce::MemoryBlock* buffer = nullptr;
    std::thread reader;
    juce::WaitableEvent readerFinished { true };

    JUCE_DECLARE_NON_COPYABLE (ToolProcess)
};

/** The literal that separates the argument texts in one argument text. */
extern const char* const toolArgumentSeparator;

/**
    Starts the tool named by its full path with the arguments of the argument
    text (split at the separator; an empty text gives one empty argument) and
    its output reader; returns at once. False when it could not be started.
*/
bool launchToolProcess (ToolProcess& process, const juce::String& launchPath, const juce::String& argumentText,
                        juce::MemoryBlock* outputBuffer, ToolOutputRing* ring);
