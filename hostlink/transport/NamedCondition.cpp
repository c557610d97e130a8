/*
 * Builds a condition that works across processes from a shared int32 count of waiters, a named
 * event and a named mutex guarding the count. A waiter counts itself in, gives up the caller's
 * lock and waits on the event; Notify sets the event only when the count is above zero, so a
 * notice with nobody waiting is dropped.
 */
#include "hostlink/transport/NamedCondition.h"

#include <cstring>

#include "hostlink/transport/InterProcessException.h"

std::unique_ptr<NamedCondition> NamedCondition::Create(const std::string& name) {
    auto condition = std::unique_ptr<NamedCondition>(new NamedCondition);
    condition->owner_ = true;
    condition->counterBlock_ = std::make_unique<IPCMemoryBuffer>(name, "", 4, false);
    condition->waitersCount_ = reinterpret_cast<std::int32_t*>(condition->counterBlock_->Data());
    *condition->waitersCount_ = 0;
    condition->event_ = transport_detail::NamedEvent::Create(name + "_signalEvent");
    if (!condition->event_) {
        throw InterProcessException("Error creating event in NamedCondition");
    }
    condition->waitersCountLock_ = NamedMutex::Create(name + "_waitersCountLock");
    return condition;
}

std::unique_ptr<NamedCondition> NamedCondition::Open(const std::string& name) {
    auto condition = std::unique_ptr<NamedCondition>(new NamedCondition);
    condition->counterBlock_ = std::make_unique<IPCMemoryBuffer>(false);
    condition->counterBlock_->Attach(name);
    if (condition->counterBlock_->Size() < 4) {
        throw InterProcessException("IPC cannot create file mapping");
    }
    condition->waitersCount_ = reinterpret_cast<std::int32_t*>(condition->counterBlock_->Data());
    condition->event_ = transport_detail::NamedEvent::Open(name + "_signalEvent");
    if (!condition->event_) {
        throw InterProcessException("Error opening event in NamedCondition");
    }
    condition->waitersCountLock_ = NamedMutex::Open(name + "_waitersCountLock");
    return condition;
}

// The caller holds `lock`. It is held again on return, whether signalled or timed out, but not
// when a failed wait throws.
bool NamedCondition::timed_wait(int milliseconds, IMutex& lock) {
    // Counting in comes before the unlock: a notifier that changes state under `lock` then sees
    // this waiter, and its notice is not lost.
    waitersCountLock_->Lock();
    ++*waitersCount_;
    waitersCountLock_->Unlock();

    lock.Unlock();
    const auto result = event_->Wait(milliseconds);

    // Done before the failure check, so a failed wait does not stay counted.
    waitersCountLock_->Lock();
    --*waitersCount_;
    waitersCountLock_->Unlock();

    if (result == transport_detail::NamedEvent::WaitResult::kFailed) {
        throw InterProcessException("Wait failed in NamedCondition::timed_wait");
    }
    // Taken only after the count lock is free. Notify may be called with `lock` held and needs the
    // count lock, so holding one while waiting for the other could deadlock.
    lock.Lock();
    return result == transport_detail::NamedEvent::WaitResult::kSignalled;
}

void NamedCondition::Notify() {
    waitersCountLock_->Lock();
    const bool waiting = *waitersCount_ > 0;
    waitersCountLock_->Unlock();
    if (waiting) {
        event_->Set();
    }
}

void NamedCondition::SetOwner(bool owner) {
    owner_ = owner;
    counterBlock_->SetCreator(owner);
    event_->SetOwner(owner);
    waitersCountLock_->SetOwner(owner);
}
