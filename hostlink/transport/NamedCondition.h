#pragma once
// A condition variable across processes, made of three named objects:
// the counter block C (4 data bytes: the int32 waiter count), the auto-reset
// event C + "_signalEvent" and the named mutex C + "_waitersCountLock" that
// guards the count. A waiter counts itself before it gives up the caller's
// lock and a notifier signals only when someone is counted, so a signal
// given between the release and the wait stays pending in the event.
//
// Create makes every object exclusively; Open only opens (it never makes the
// event). The owner unlinks the three names when destroyed: the creator,
// until SetOwner hands that over; a non-owner leaves them for the owner.

#include <cstdint>
#include <memory>
#include <string>

#include "hostlink/transport/IMutex.h"
#include "hostlink/transport/IPCMemoryBuffer.h"
#include "hostlink/transport/NamedMutex.h"
#include "hostlink/transport/SharedSync.h"

class NamedCondition {
public:
    // Throw InterProcessException (or the named mutex's runtime errors).
    static std::unique_ptr<NamedCondition> Create(const std::string& name);
    static std::unique_ptr<NamedCondition> Open(const std::string& name);

    // `lock` is held by the caller; it is given up during the wait and held
    // again on return. True when signalled, false when the time ran out.
    // A failed wait throws InterProcessException without the lock held.
    bool timed_wait(int milliseconds, IMutex& lock);
    // Wakes one waiter if one is counted.
    void Notify();
    void SetOwner(bool owner);

private:
    NamedCondition() = default;

    std::unique_ptr<IPCMemoryBuffer> counterBlock_;
    std::unique_ptr<transport_detail::NamedEvent> event_;
    std::unique_ptr<NamedMutex> waitersCountLock_;
    std::int32_t* waitersCount_ = nullptr;
    bool owner_ = false;
};
