#pragma once

#include <vector>
#include <juce_core/juce_core.h>

/**
    A fixed ring of 1000 slots that hands entries from any thread to one reader
    (the main window's timer on the message thread).

    As with every juce::AbstractFifo one slot always stays free, so the ring
    holds at most 999 entries. Pushes may come from several threads at once
    (the "Pool" thread and the message thread); they are serialised by a lock
    held only for the copy. The reader takes no lock. A slot keeps its old
    content after it is read until a later push overwrites it.
*/
template <typename Entry>
class Ring
{
public:
    static constexpr int numSlots = 1000;

    explicit Ring (const Entry& emptySlot = Entry())
        : slots ((size_t) numSlots, emptySlot)
    {
    }

    /** Any thread: copies the entry into the next free slot; false when the ring is full. */
    bool tryPush (const Entry& entry)
    {
        const juce::ScopedLock sl (pushLock);

        if (fifo.getFreeSpace() < 1)
            return false;

        const auto scope = fifo.write (1);
        slots[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = entry;
        return true;
    }

    /** The reader's thread only: copies the oldest entry out; false when the ring is empty. */
    bool pop (Entry& out)
    {
        if (fifo.getNumReady() < 1)
            return false;

        const auto scope = fifo.read (1);
        out = slots[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        return true;
    }

    int getNumReady() const noexcept    { return fifo.getNumReady(); }
    bool isFull() const noexcept        { return fifo.getFreeSpace() < 1; }

private:
    juce::AbstractFifo fifo { numSlots };
    std::vector<Entry> slots;
    juce::CriticalSection pushLock;

    JUCE_DECLARE_NON_COPYABLE (Ring)
};
