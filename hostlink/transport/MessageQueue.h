#pragma once
// A ring of fixed-size slots in one named block, shared by one writing and
// one reading process. Block data: slot count, slot size, read index (int32
// each), then one int32 full flag per slot, then the slots. The ring mutex
// R + "_mutex" guards every scan, copy and index change; the conditions
// R + "_sentCond" and R + "_receivedCond" wake the other side. Send and
// Receive wait at most once (for at most their time-out) and never retry.
//
// An opener takes count and size from the header once and refuses a header
// that does not fit the block; a read index out of range fails the call.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "hostlink/transport/IPCMemoryBuffer.h"
#include "hostlink/transport/NamedCondition.h"
#include "hostlink/transport/NamedMutex.h"

class MessageQueue {
public:
    void Create(const std::string& name, std::int32_t slotCount, std::int32_t slotSize);
    void Open(const std::string& name);

    bool Send(const void* message, std::size_t length, int milliseconds);
    bool Receive(void* buffer, std::size_t length, int milliseconds);
    bool TryReceive(void* buffer, std::size_t length);
    // Whether a message that starts with `selector` waits in the ring; nothing is taken.
    bool Holds(std::int32_t selector);

    // Ring, block, mutex and conditions: whether this holder unlinks them.
    void SetOwner(bool owner);
    const std::string& Name() const { return name_; }

private:
    bool FindFreeSlot(std::int32_t& slot) const;
    bool ValidReadIndex(std::int32_t& index) const;
    template <class Ready>
    bool WaitFor(NamedCondition& condition, int milliseconds, ScopedLock& lock, Ready ready);
    bool Take(void* buffer, std::size_t length, int milliseconds, bool wait);

    std::int32_t* header_ = nullptr;
    std::int32_t* fullFlags_ = nullptr;
    unsigned char* slots_ = nullptr;
    bool owner_ = false;
    std::shared_ptr<IPCMemoryBuffer> block_;
    std::shared_ptr<NamedMutex> mutex_;
    std::shared_ptr<NamedCondition> sentCondition_;
    std::shared_ptr<NamedCondition> receivedCondition_;
    std::string name_;
    std::int32_t slotCount_ = 0;
    std::int32_t slotSize_ = 0;
};
