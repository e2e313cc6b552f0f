//===- CGeneralPtrTest.cpp - Shared ownership and locks -------------------===//
#include "standard/CGeneralPtr.h"

#include "standard/CGuard.h"
#include "standard/CMutex.h"
#include "standard/CNRMutex.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

using tern::CException;
using tern::CGeneralPtr;
using tern::test::thrownBy;

namespace {

struct Counted {
  explicit Counted(int* deaths) : deaths_(deaths) {}
  virtual ~Counted() { ++*deaths_; }
  int value = 17;
  int* deaths_;
};

TEST(CGeneralPtrTest, EmptyPointerThrowsOnEveryDereference) {
  CGeneralPtr<Counted> empty;
  const CGeneralPtr<Counted>& constEmpty = empty;
  // The class text names the pointer's constness; the object is the pointer.
  auto text = [&](auto&& dereference) {
    CException e = thrownBy(dereference);
    EXPECT_EQ(e.object(), &empty);
    const std::string kind = e.className();
    const bool constant = kind.size() > 7 && kind.compare(kind.size() - 7, 7, " const*") == 0;
    return std::string(constant ? "const " : "") + e.function() + ": " + e.text();
  };
  EXPECT_EQ(text([&] { (void)*empty; }),
            "CGeneralPtr::operator*: Cannot dereference pointer. (Pointee is null.)");
  EXPECT_EQ(text([&] { (void)*constEmpty; }),
            "const CGeneralPtr::operator*: Cannot dereference pointer. (Pointee is null.)");
  EXPECT_EQ(text([&] { (void)empty->value; }),
            "CGeneralPtr::operator->: Cannot dereference pointer. (Pointee is null.)");
  EXPECT_EQ(text([&] { (void)constEmpty->value; }),
            "const CGeneralPtr::operator->: Cannot dereference pointer. (Pointee is null.)");
}

TEST(CGeneralPtrTest, DeletesThePointeeOnceWhenTheLastOwnerGoes) {
  int deaths = 0;
  auto* raw = new Counted(&deaths);
  {
    CGeneralPtr<Counted> owner(raw);
    EXPECT_EQ(owner->value, 17);
    Counted& reached = *owner;
    EXPECT_EQ(&reached, raw);
    {
      // A second owner, not a reference: its end must not delete the pointee.
      CGeneralPtr<Counted> second(owner); // NOLINT(performance-unnecessary-copy-initialization)
      EXPECT_EQ(second.get(), raw);
    }
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);
}

// Exposes the count block of the ownership policy to the test.
template <class T>
struct ExposedOwner : tern::CMTOwnerPolicy<T> {
  using tern::CMTOwnerPolicy<T>::CMTOwnerPolicy;
  tern::CNRMutex& countLock() { return this->shared_->mutex; }
  int32_t count() const { return this->shared_->count; }
};

TEST(CGeneralPtrTest, OwnersAreCountedUnderTheCountLock) {
  using Pointer = CGeneralPtr<Counted, ExposedOwner>;
  int deaths = 0;
  {
    Pointer owner(new Counted(&deaths));
    EXPECT_EQ(owner.count(), 1);
    std::atomic<bool> copied{false};
    ASSERT_EQ(owner.countLock().acquire(), 0);
    std::thread other([&] {
      // Taking the count lock is the point of the copy.
      Pointer copy(owner); // NOLINT(performance-unnecessary-copy-initialization)
      copied = true;
    });
    // The pause only gives a copy that ignores the lock time to show it; a
    // copy that waits for the lock passes whatever the timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(copied.load());
    EXPECT_EQ(owner.countLock().release(), 0);
    other.join();
    EXPECT_TRUE(copied.load());
    EXPECT_EQ(owner.count(), 1);
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);
}

// Whether another thread can take `mutex` at this moment.
template <class Mutex>
bool freeForOthers(Mutex& mutex) {
  int result = -1;
  std::thread other([&] {
    result = mutex.tryAcquire();
    if (result == 0)
      mutex.release();
  });
  other.join();
  return result == 0;
}

// A mutex of its own for each way out, so that a guard which never releases
// fails the checks instead of blocking the second guard.
template <class Mutex>
void expectGuardHoldsItsScope() {
  Mutex left;
  {
    tern::CGuard<Mutex> guard(left);
    EXPECT_FALSE(freeForOthers(left));
  }
  EXPECT_TRUE(freeForOthers(left));

  Mutex thrown;
  try {
    tern::CGuard<Mutex> guard(thrown);
    EXPECT_FALSE(freeForOthers(thrown));
    throw std::runtime_error("leave the scope");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(freeForOthers(thrown));
}

TEST(CGuardTest, HoldsTheMutexForItsScopeOnly) {
  {
    SCOPED_TRACE("CNRMutex");
    expectGuardHoldsItsScope<tern::CNRMutex>();
  }
  {
    SCOPED_TRACE("CMutex");
    expectGuardHoldsItsScope<tern::CMutex>();
  }
}

} // namespace
