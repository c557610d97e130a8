/*
 * Wraps a recursive pthread mutex, so a thread that holds the lock may take it again and must
 * unlock once for each lock.
 */
#include "hostlink/transport/Mutex.h"

#include <stdexcept>

Mutex::Mutex() {
    pthread_mutexattr_t attributes;
    bool made = pthread_mutexattr_init(&attributes) == 0;
    if (made) {
        made = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
               pthread_mutex_init(&mutex_, &attributes) == 0;
        // The mutex no longer needs the attributes once initialised.
        pthread_mutexattr_destroy(&attributes);
    }
    if (!made) {
        throw std::runtime_error("Cannot create or open NamedMutex");
    }
}

Mutex::~Mutex() {
    pthread_mutex_destroy(&mutex_);
}

void Mutex::Lock() {
    pthread_mutex_lock(&mutex_);
}

void Mutex::Unlock() {
    pthread_mutex_unlock(&mutex_);
}
