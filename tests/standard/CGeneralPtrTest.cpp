//===- CGeneralPtrTest.cpp - Shared ownership and locks -------------------===//
#include "standard/CGeneralPtr.h"

#include "standard/CGuard.h"
#include "standard/CMutex.h"
#include "standard/CNRMutex.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
      CGeneralPtr<Counted> second(owner);
      EXPECT_EQ(second.get(), raw);
    }
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(CGeneralPtrTest, CountSurvivesConcurrentOwners) {
  int deaths = 0;
  {
    CGeneralPtr<Counted> owner(new Counted(&deaths));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < 2000; ++i)
          CGeneralPtr<Counted> copy(owner);
      });
    for (auto& t : threads)
      t.join();
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);
}

template <class Mutex>
void expectGuardReleasesOnUnwind() {
  Mutex mutex;
  try {
    tern::CGuard<Mutex> guard(mutex);
    throw std::runtime_error("leave the scope");
  } catch (const std::runtime_error&) {
  }
  // Non-recursive: this would never return if the guard had kept the lock.
  std::thread other([&] {
    EXPECT_EQ(mutex.acquire(), 0);
    EXPECT_EQ(mutex.release(), 0);
  });
  other.join();
}

TEST(CGuardTest, ReleasesWhenTheScopeIsLeftByAnException) {
  expectGuardReleasesOnUnwind<tern::CNRMutex>();
  expectGuardReleasesOnUnwind<tern::CMutex>();
}

} // namespace
