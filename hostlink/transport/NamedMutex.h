#pragma once
// A re-entrant lock that two processes of one user open by its logical name:
// a robust process-shared pthread mutex in the shared object
// "/emulsor-<uid>-" + name. Create makes the object exclusively (mode 0600)
// and fails when the name is taken; Open only opens. A holder that dies
// leaves the lock to the next locker.
//
// The holder of the name unlinks it when destroyed: the creator, unless
// SetOwner hands that duty to another holder.

#include <memory>
#include <string>

#include "hostlink/transport/IMutex.h"
#include "platform/SharedMemoryBlock.h"

class NamedMutex : public IMutex {
public:
    // Throws std::runtime_error "Cannot create NamedMutex".
    static std::unique_ptr<NamedMutex> Create(const std::string& name);
    // Throws std::runtime_error "Cannot open NamedMutex".
    static std::unique_ptr<NamedMutex> Open(const std::string& name);

    void Lock() override;
    void Unlock() override;
    void SetOwner(bool owner) { block_.SetUnlinkOnClose(owner); }

private:
    NamedMutex() = default;

    platform::SharedMemoryBlock block_;
    struct Shared;
    Shared* shared_ = nullptr;
};
