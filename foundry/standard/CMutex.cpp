//===- CMutex.cpp - A mutex on the operating system's own primitive -------===//
#include "standard/CMutex.h"

namespace tern {

CMutex::CMutex() { pthread_mutex_init(&handle_, nullptr); }

CMutex::~CMutex() { pthread_mutex_destroy(&handle_); }

int CMutex::acquire() { return pthread_mutex_lock(&handle_); }

int CMutex::tryAcquire() { return pthread_mutex_trylock(&handle_); }

int CMutex::release() { return pthread_mutex_unlock(&handle_); }

} // namespace tern
