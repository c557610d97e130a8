/*
 * Moves messages between two processes through shared memory: Send copies a message into a free
 * slot and marks it full, and Take copies out the slot at the read index, clears its mark and
 * advances the index. The marks and the read index live in the block and are touched under the
 * ring mutex, while each side keeps its own copy of slot count and size. Create or Open must
 * succeed before a message can pass, since both set up the mutex, the conditions and the pointers
 * used here.
 */
#include "hostlink/transport/MessageQueue.h"

#include <chrono>
#include <cstring>
#include <limits>

#include "hostlink/transport/InterProcessException.h"

namespace {

constexpr std::int64_t kHeaderInts = 3;

// The sum is made in 64 bits, so two large int32 arguments cannot wrap before the callers compare
// it with a limit. Eight slots of 768 bytes need 772 * 8 + 12 = 6188 bytes.
std::int64_t RingBytes(std::int64_t count, std::int64_t size) {
    return (size + 4) * count + 4 * kHeaderInts;
}

}  // namespace

// The one wait of Send and Receive. A signal nobody took stays pending in the
// event and can end a wait before anything changed, so the wait goes on for
// what is left of its time-out until `ready` holds or the time is up.
template <class Ready>
bool MessageQueue::WaitFor(NamedCondition& condition, int milliseconds, ScopedLock& lock,
                           Ready ready) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // With a time-out of 100 ms and a stale signal after 30, the next wait gets about 70. A
        // part of a millisecond rounds down to 0, which makes the last wait a poll.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        bool signalled = false;
        try {
            signalled = condition.timed_wait(static_cast<int>(left > 0 ? left : 0), *mutex_);
        } catch (...) {
            // timed_wait reports a failed wait before it retakes the ring mutex, so the mutex is
            // not held here and the scope guard must not unlock it.
            lock.Release();
            throw;
        }
        // Tested before the time-out, so a change that arrives just as the time runs out still
        // counts.
        if (ready()) {
            return true;
        }
        if (!signalled || left <= 0) {
            return false;
        }
    }
}

void MessageQueue::Create(const std::string& name, std::int32_t slotCount, std::int32_t slotSize) {
    name_ = name;
    owner_ = true;
    const std::int64_t bytes = RingBytes(slotCount, slotSize);
    // Refused before any named object is made.
    if (slotCount <= 0 || slotSize <= 0 || bytes > std::numeric_limits<std::int32_t>::max()) {
        throw InterProcessException("IPC cannot create file mapping");
    }
    mutex_ = NamedMutex::Create(name + "_mutex");
    sentCondition_ = NamedCondition::Create(name + "_sentCond");
    receivedCondition_ = NamedCondition::Create(name + "_receivedCond");
    // Open takes the same mutex before it attaches, so no opener can read the header while it is
    // being filled in under this lock.
    ScopedLock lock(*mutex_);
    block_ = std::make_shared<IPCMemoryBuffer>(name, "", static_cast<std::int32_t>(bytes), false);
    header_ = reinterpret_cast<std::int32_t*>(block_->Data());
    header_[0] = slotCount;
    header_[1] = slotSize;
    header_[2] = 0;
    fullFlags_ = header_ + kHeaderInts;
    std::memset(fullFlags_, 0, sizeof(std::int32_t) * static_cast<std::size_t>(slotCount));
    // With 8 slots the flags start at byte 12 and the slots at 12 + 32 = 44.
    slots_ = reinterpret_cast<unsigned char*>(fullFlags_ + slotCount);
    slotCount_ = slotCount;
    slotSize_ = slotSize;
}

void MessageQueue::Open(const std::string& name) {
    name_ = name;
    owner_ = false;
    mutex_ = NamedMutex::Open(name + "_mutex");
    sentCondition_ = NamedCondition::Open(name + "_sentCond");
    receivedCondition_ = NamedCondition::Open(name + "_receivedCond");
    ScopedLock lock(*mutex_);
    block_ = std::make_shared<IPCMemoryBuffer>(false);
    block_->Attach(name);
    if (block_->Size() < 4 * kHeaderInts) {
        throw InterProcessException("IPC cannot create file mapping");
    }
    auto* header = reinterpret_cast<std::int32_t*>(block_->Data());
    const std::int32_t count = header[0];
    const std::int32_t size = header[1];
    // A block larger than needed is accepted; only one too small for its own header is refused.
    if (count <= 0 || size <= 0 || RingBytes(count, size) > block_->Size()) {
        throw InterProcessException("IPC cannot create file mapping");
    }
    header_ = header;
    fullFlags_ = header_ + kHeaderInts;
    slots_ = reinterpret_cast<unsigned char*>(fullFlags_ + count);
    slotCount_ = count;
    slotSize_ = size;
}

// Reads the index afresh on each call because the other process moves it. The caller holds the
// ring mutex and must not use `index` as a subscript after false.
bool MessageQueue::ValidReadIndex(std::int32_t& index) const {
    index = header_[2];
    return index >= 0 && index < slotCount_;
}

bool MessageQueue::FindFreeSlot(std::int32_t& slot) const {
    std::int32_t start = 0;
    if (!ValidReadIndex(start)) {
        return false;
    }
    // Starting at the read index keeps messages in order: with 4 slots, read index 2 and slots 2
    // and 3 full, the scan tries 2, 3, then 0 and takes slot 0.
    for (std::int32_t step = 0; step < slotCount_; ++step) {
        const std::int32_t candidate = (start + step) % slotCount_;
        if (fullFlags_[candidate] == 0) {
            slot = candidate;
            return true;
        }
    }
    return false;
}

bool MessageQueue::Send(const void* message, std::size_t length, int milliseconds) {
    if (length > static_cast<std::size_t>(slotSize_)) {
        return false;  // never cut a message short
    }
    ScopedLock lock(*mutex_);
    std::int32_t slot = 0;
    bool found = FindFreeSlot(slot);
    if (!found) {
        found =
            WaitFor(*receivedCondition_, milliseconds, lock, [&] { return FindFreeSlot(slot); });
    }
    if (!found) {
        return false;
    }
    // The length is not stored in the slot, so the reader has to know it from the message itself.
    std::memcpy(slots_ + static_cast<std::size_t>(slot) * static_cast<std::size_t>(slotSize_),
                message, length);
    fullFlags_[slot] = 1;
    sentCondition_->Notify();
    return true;
}

// Looks only at the slot under the read index, so messages leave in ring order. On false the
// buffer is untouched.
bool MessageQueue::Take(void* buffer, std::size_t length, int milliseconds, bool wait) {
    ScopedLock lock(*mutex_);
    std::int32_t index = 0;
    if (!ValidReadIndex(index)) {
        return false;
    }
    if (fullFlags_[index] == 0) {
        if (!wait) {
            return false;
        }
        // The index is read again after each wake, since the ring mutex was free during the wait.
        if (!WaitFor(*sentCondition_, milliseconds, lock,
                     [&] { return ValidReadIndex(index) && fullFlags_[index] != 0; })) {
            return false;
        }
    }
    // A shorter buffer gets the start of the slot and the rest is dropped with it; a longer one
    // keeps its old bytes past the slot size.
    const std::size_t copied =
        length < static_cast<std::size_t>(slotSize_) ? length : static_cast<std::size_t>(slotSize_);
    std::memcpy(buffer,
                slots_ + static_cast<std::size_t>(index) * static_cast<std::size_t>(slotSize_),
                copied);
    // A woken sender still needs the ring mutex, held until this method returns, so it finds the
    // flag already cleared.
    receivedCondition_->Notify();
    fullFlags_[index] = 0;
    header_[2] = (index + 1) % slotCount_;
    return true;
}

bool MessageQueue::Receive(void* buffer, std::size_t length, int milliseconds) {
    return Take(buffer, length, milliseconds, true);
}

// Does not wait for a message, but can still block on the ring mutex.
bool MessageQueue::TryReceive(void* buffer, std::size_t length) {
    return Take(buffer, length, 0, false);
}

bool MessageQueue::Holds(std::int32_t selector) {
    if (slotSize_ < static_cast<std::int32_t>(sizeof selector)) {
        return false;
    }
    ScopedLock lock(*mutex_);
    // Checks every full slot, not just the next one to be read.
    for (std::int32_t slot = 0; slot < slotCount_; ++slot) {
        if (fullFlags_[slot] == 0) {
            continue;
        }
        std::int32_t first = 0;
        // Copied byte-wise because a slot size that is not a multiple of 4 leaves later slots
        // unaligned.
        std::memcpy(&first,
                    slots_ + static_cast<std::size_t>(slot) * static_cast<std::size_t>(slotSize_),
                    sizeof first);
        if (first == selector) {
            return true;
        }
    }
    return false;
}

// The null checks let this run before Create or Open, or after one that stopped halfway.
void MessageQueue::SetOwner(bool owner) {
    owner_ = owner;
    if (block_) {
        block_->SetCreator(owner);
    }
    if (mutex_) {
        mutex_->SetOwner(owner);
    }
    if (sentCondition_) {
        sentCondition_->SetOwner(owner);
    }
    if (receivedCondition_) {
        receivedCondition_->SetOwner(owner);
    }
}
