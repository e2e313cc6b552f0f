//===- CNRMutex.cpp - A non-recursive mutex over ACE ----------------------===//
#include "standard/CNRMutex.h"

namespace tern {

CNRMutex::CNRMutex() : mutex_(USYNC_THREAD) {}

CNRMutex::~CNRMutex() { mutex_.remove(); }

int CNRMutex::acquire() { return mutex_.acquire(); }

int CNRMutex::tryAcquire() { return mutex_.tryacquire(); }

int CNRMutex::release() { return mutex_.release(); }

} // namespace tern
