#pragma once
// A lock that the link's rings, conditions and request serialisation share:
// a process-local one (Mutex) or one two processes open by name (NamedMutex).
// Both are re-entrant for the thread that holds them.

class IMutex {
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual ~IMutex() = default;
};

// Holds an IMutex for a scope. Release() forgets the lock when a callee has
// already given it up (a failed condition wait returns without it).
class ScopedLock {
public:
    explicit ScopedLock(IMutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~ScopedLock() {
        if (held_) {
            mutex_.Unlock();
        }
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    void Release() { held_ = false; }

private:
    IMutex& mutex_;
    bool held_ = true;
};
