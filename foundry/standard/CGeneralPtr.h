//===- CGeneralPtr.h - Reference-counted pointer built from policies ------===//
//
// A smart pointer whose behaviour is assembled from policy classes:
//   - ownership: CMTOwnerPolicy counts the owners in a heap block guarded by a
//     mutex, and the last owner deletes the pointee;
//   - method lock: CNoMethodLockPolicy hands out a CLockProxy per dereference
//     and locks nothing;
//   - object lock: CNoObjectLockPolicy locks nothing;
//   - copy: CConstructorDeepCopyPolicy names copying by the pointee's copy
//     constructor; copies of the smart pointer itself share the pointee.
//
// Dereferencing an empty pointer throws "Cannot dereference pointer." /
// "Pointee is null.".
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CGENERALPTR_H
#define FOUNDRY_STANDARD_CGENERALPTR_H

#include "standard/CGuard.h"
#include "standard/CNRMutex.h"
#include "standard/CThrowSite.h"

#include <cstdint>

namespace tern {

/// One per owned pointee, shared by all of its owners.
struct CSharedCount {
  int32_t count = 0;
  CNRMutex mutex;
};

template <class T, int DeleteOnLastRelease>
class CLockedOwnershipPolicy {
public:
  explicit CLockedOwnershipPolicy(T* pointee)
      : pointee_(pointee), shared_(pointee != nullptr ? new CSharedCount : nullptr) {}
  CLockedOwnershipPolicy(const CLockedOwnershipPolicy& other)
      : pointee_(other.pointee_), shared_(other.shared_) {}
  CLockedOwnershipPolicy& operator=(const CLockedOwnershipPolicy&) = delete;
  virtual ~CLockedOwnershipPolicy() = default;

protected:
  void addReference() {
    CGuard<CNRMutex> guard(shared_->mutex);
    ++shared_->count;
  }

  /// Drops one owner; true when it was the last. The decision is taken on
  /// the value read under the lock, the freeing after it is released.
  bool removeReference() {
    int32_t remaining;
    {
      CGuard<CNRMutex> guard(shared_->mutex);
      remaining = --shared_->count;
    }
    return remaining == 0;
  }

  void freeCount() {
    delete shared_;
    shared_ = nullptr;
  }

  static constexpr bool deletesPointee() { return DeleteOnLastRelease != 0; }

  T* pointee_;
  CSharedCount* shared_;
};

template <class T>
class CMTOwnerPolicy : public CLockedOwnershipPolicy<T, 1> {
public:
  using CLockedOwnershipPolicy<T, 1>::CLockedOwnershipPolicy;
  ~CMTOwnerPolicy() override = default;
};

template <class T, class MethodLockPolicy>
class CLockProxy;

template <class T>
class CNoMethodLockPolicy {
public:
  explicit CNoMethodLockPolicy(T* pointee) : pointee_(pointee) {}
  virtual ~CNoMethodLockPolicy() = default;

  CLockProxy<T, CNoMethodLockPolicy> proxy() const {
    return CLockProxy<T, CNoMethodLockPolicy>(pointee_, this);
  }

private:
  T* pointee_;
};

template <class T>
class CNoObjectLockPolicy {
public:
  explicit CNoObjectLockPolicy(T* pointee) : pointee_(pointee) {}
  virtual ~CNoObjectLockPolicy() = default;

private:
  T* pointee_;
};

template <class T>
class CConstructorDeepCopyPolicy {};

/// The temporary through which a dereferenced pointee is reached; it lives
/// as long as the expression that made it.
template <class T, class MethodLockPolicy>
class CLockProxy {
public:
  CLockProxy(T* pointee, const MethodLockPolicy* policy) : pointee_(pointee), policy_(policy) {}
  CLockProxy(const CLockProxy&) = default;
  CLockProxy& operator=(const CLockProxy&) = delete;

  T* operator->() { return pointee_; }
  const T* operator->() const { return pointee_; }
  operator T&() { return *pointee_; }
  operator const T&() const { return *pointee_; }

  virtual ~CLockProxy() { pointee_ = nullptr; }

private:
  T* pointee_;
  const MethodLockPolicy* policy_;
};

template <class T, template <class> class OwnershipPolicy = CMTOwnerPolicy,
          template <class> class MethodLockPolicy = CNoMethodLockPolicy,
          template <class> class ObjectLockPolicy = CNoObjectLockPolicy,
          template <class> class CopyPolicy = CConstructorDeepCopyPolicy,
          template <class, class> class Proxy = CLockProxy>
class CGeneralPtr : public OwnershipPolicy<T>,
                    public MethodLockPolicy<T>,
                    public ObjectLockPolicy<T>,
                    public CopyPolicy<T> {
  using Ownership = OwnershipPolicy<T>;
  using MethodLock = MethodLockPolicy<T>;

public:
  using ProxyType = Proxy<T, MethodLock>;

  /// Takes ownership of `pointee`; null makes an empty pointer.
  explicit CGeneralPtr(T* pointee = nullptr)
      : Ownership(pointee), MethodLock(pointee), ObjectLockPolicy<T>(pointee), pointee_(pointee) {
    if (pointee_ != nullptr)
      this->addReference();
  }
  /// Shares the pointee, counted as one more owner.
  CGeneralPtr(const CGeneralPtr& other)
      : Ownership(other), MethodLock(other), ObjectLockPolicy<T>(other), CopyPolicy<T>(),
        pointee_(other.pointee_) {
    if (pointee_ != nullptr)
      this->addReference();
  }
  CGeneralPtr& operator=(const CGeneralPtr&) = delete;

  virtual ~CGeneralPtr() {
    if (pointee_ == nullptr || !this->removeReference())
      return;
    this->freeCount();
    if (Ownership::deletesPointee())
      delete pointee_;
    pointee_ = nullptr;
  }

  virtual ProxyType operator*() { return checkedProxy(this, "CGeneralPtr::operator*"); }
  virtual ProxyType operator*() const { return checkedProxy(this, "CGeneralPtr::operator*"); }
  virtual ProxyType operator->() { return checkedProxy(this, "CGeneralPtr::operator->"); }
  virtual ProxyType operator->() const { return checkedProxy(this, "CGeneralPtr::operator->"); }

  /// The pointee, or null; never throws.
  T* get() const { return pointee_; }

private:
  // `self` keeps the constness of the caller, which the exception names.
  template <class Self>
  static ProxyType checkedProxy(Self* self, const char* function) {
    if (self->pointee_ == nullptr)
      CThrowSite(CThrowSite::typeNameOf(self), __FILE__, __LINE__, self, "standard", function)
          .message("Cannot dereference pointer.")
          .reason("Pointee is null.")
          .raise();
    return self->proxy();
  }

  T* pointee_;
};

} // namespace tern

#endif
