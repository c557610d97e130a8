#pragma once
// A process-local, re-entrant lock. Throws std::runtime_error
// "Cannot create or open NamedMutex" when the lock cannot be made.

#include <pthread.h>

#include "hostlink/transport/IMutex.h"

class Mutex : public IMutex {
public:
    Mutex();
    ~Mutex() override;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void Lock() override;
    void Unlock() override;

private:
    pthread_mutex_t mutex_;
};
