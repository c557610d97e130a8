/*
 * Places a pthread mutex in a named shared block so that several processes can lock it. Create
 * sets the mutex up and publishes a ready mark last; Open accepts the block only with that mark in
 * place. Lock and Unlock go through shared_, which points into block_'s memory and owns nothing.
 */
#include "hostlink/transport/NamedMutex.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "hostlink/transport/SharedSync.h"

using transport_detail::kReadyMark;
using transport_detail::ObjectName;

struct NamedMutex::Shared {
    std::atomic<std::uint32_t> ready;
    pthread_mutex_t mutex;
};

std::unique_ptr<NamedMutex> NamedMutex::Create(const std::string& name) {
    auto mutex = std::unique_ptr<NamedMutex>(new NamedMutex);
    if (mutex->block_.Create(ObjectName(name), sizeof(Shared)) !=
        platform::SharedMemoryBlock::Status::kOk) {
        throw std::runtime_error("Cannot create NamedMutex");
    }
    auto* shared = reinterpret_cast<Shared*>(mutex->block_.Data());
    new (&shared->ready) std::atomic<std::uint32_t>(0);
    if (!transport_detail::InitSharedMutex(&shared->mutex, true)) {
        throw std::runtime_error("Cannot create NamedMutex");
    }
    // The release store pairs with the acquire load in Open: whoever reads the mark also sees the
    // finished mutex. Stored before the init, it would let an opener lock a half-made one.
    shared->ready.store(kReadyMark, std::memory_order_release);
    mutex->shared_ = shared;
    return mutex;
}

std::unique_ptr<NamedMutex> NamedMutex::Open(const std::string& name) {
    auto mutex = std::unique_ptr<NamedMutex>(new NamedMutex);
    if (mutex->block_.Open(ObjectName(name), sizeof(Shared)) !=
        platform::SharedMemoryBlock::Status::kOk) {
        throw std::runtime_error("Cannot open NamedMutex");
    }
    auto* shared = reinterpret_cast<Shared*>(mutex->block_.Data());
    // Open does not wait: coming before the creator's mark, it throws at once.
    if (shared->ready.load(std::memory_order_acquire) != kReadyMark) {
        throw std::runtime_error("Cannot open NamedMutex");
    }
    mutex->shared_ = shared;
    return mutex;
}

void NamedMutex::Lock() {
    // No error path: a lock that cannot be taken leaves the later Unlock to
    // fail harmlessly (the mutex checks its holder).
    transport_detail::LockSharedMutex(&shared_->mutex);
}

void NamedMutex::Unlock() {
    pthread_mutex_unlock(&shared_->mutex);
}
