//===- CBuffer.h - Growable array with inline storage and its iterators ---===//
//
// CBuffer<T, N> keeps up to N elements inside the object and moves to one
// heap block when it grows beyond them, doubling its capacity each time so
// that appending element by element costs amortised constant time. The
// capacity never shrinks; clear() keeps it and zeroes all of it. The library
// uses one instance, CBuffer<unsigned char, 64>, under CHexStore.
//
// The buffer has no copy operations of its own: assign(other) copies another
// buffer's elements into it. Note the argument orders:
//
//   buffer.append(0xFF, 3);   // value, then count: three bytes 0xFF added
//   buffer.assign(3, 0xFF);   // count, then value: the buffer is 0xFF 0xFF 0xFF
//
// Its iterators belong to it and live here too. Every two at-end iterators
// compare equal whatever they walk, so end() is one shared iterator that
// walks nothing:
//
//   for (auto it = buffer.begin(); it != buffer.end(); ++it) ...
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CBUFFER_H
#define FOUNDRY_STANDARD_CBUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace tern {

template <class T, size_t N>
class CBuffer;

/// Forward iterator with modifiable access.
template <class T, size_t N>
class CBufferIterator {
public:
  /// At the first element; at end at once when the buffer is empty.
  explicit CBufferIterator(CBuffer<T, N>* owner)
      : owner_(owner), index_(0), atEnd_(owner == nullptr || owner->empty()) {}
  /// Walks nothing, at end.
  CBufferIterator() : owner_(nullptr), index_(0), atEnd_(true) {}
  CBufferIterator(const CBufferIterator& other) = default;
  CBufferIterator& operator=(const CBufferIterator& other) = default;
  virtual ~CBufferIterator() = default;

  /// Two at-end iterators are equal; otherwise owner and index must match.
  bool operator==(const CBufferIterator& other) const {
    if (atEnd_ && other.atEnd_)
      return true;
    return atEnd_ == other.atEnd_ && index_ == other.index_ && owner_ == other.owner_;
  }
  bool operator!=(const CBufferIterator& other) const { return !(*this == other); }

  T& operator*() const { return (*owner_)[index_]; }
  CBufferIterator& operator++() {
    ++index_;
    if (owner_ == nullptr || index_ >= owner_->size())
      atEnd_ = true;
    return *this;
  }
  CBufferIterator operator++(int) {
    CBufferIterator before(*this);
    ++*this;
    return before;
  }

  size_t index() const { return index_; }

private:
  CBuffer<T, N>* owner_;
  size_t index_;
  bool atEnd_;
};

/// Forward iterator with read-only access.
template <class T, size_t N>
class CBufferConstIterator {
public:
  explicit CBufferConstIterator(const CBuffer<T, N>* owner)
      : owner_(owner), index_(0), atEnd_(owner == nullptr || owner->empty()) {}
  CBufferConstIterator() : owner_(nullptr), index_(0), atEnd_(true) {}
  CBufferConstIterator(const CBufferConstIterator& other) = default;
  CBufferConstIterator& operator=(const CBufferConstIterator& other) = default;
  virtual ~CBufferConstIterator() = default;

  bool operator==(const CBufferConstIterator& other) const {
    if (atEnd_ && other.atEnd_)
      return true;
    return atEnd_ == other.atEnd_ && index_ == other.index_ && owner_ == other.owner_;
  }
  bool operator!=(const CBufferConstIterator& other) const { return !(*this == other); }

  const T& operator*() const { return (*owner_)[index_]; }
  CBufferConstIterator& operator++() {
    ++index_;
    if (owner_ == nullptr || index_ >= owner_->size())
      atEnd_ = true;
    return *this;
  }
  CBufferConstIterator operator++(int) {
    CBufferConstIterator before(*this);
    ++*this;
    return before;
  }

private:
  const CBuffer<T, N>* owner_;
  size_t index_;
  bool atEnd_;
};

/// Reverse iterators: made by rbegin() (index = size) and rend(); nothing
/// in the library walks a buffer backwards, so they offer nothing more.
template <class T, size_t N>
class CBufferReverseIterator {
public:
  CBufferReverseIterator(CBuffer<T, N>* owner, size_t index)
      : owner_(owner), index_(index), atEnd_(index == 0) {}
  CBufferReverseIterator() : owner_(nullptr), index_(0), atEnd_(true) {}
  CBufferReverseIterator(const CBufferReverseIterator& other) = default;
  CBufferReverseIterator& operator=(const CBufferReverseIterator& other) = default;
  virtual ~CBufferReverseIterator() = default;

private:
  CBuffer<T, N>* owner_;
  size_t index_;
  bool atEnd_;
};

template <class T, size_t N>
class CBufferConstReverseIterator {
public:
  CBufferConstReverseIterator(const CBuffer<T, N>* owner, size_t index)
      : owner_(owner), index_(index), atEnd_(index == 0) {}
  CBufferConstReverseIterator() : owner_(nullptr), index_(0), atEnd_(true) {}
  CBufferConstReverseIterator(const CBufferConstReverseIterator& other) = default;
  CBufferConstReverseIterator& operator=(const CBufferConstReverseIterator& other) = default;
  virtual ~CBufferConstReverseIterator() = default;

private:
  const CBuffer<T, N>* owner_;
  size_t index_;
  bool atEnd_;
};

template <class T, size_t N>
class CBuffer {
  static_assert(std::is_trivially_copyable<T>::value, "elements are moved as raw memory");
  static_assert(N > 0, "the inline storage holds at least one element");

public:
  using iterator = CBufferIterator<T, N>;
  using const_iterator = CBufferConstIterator<T, N>;
  using reverse_iterator = CBufferReverseIterator<T, N>;
  using const_reverse_iterator = CBufferConstReverseIterator<T, N>;

  /// Empty; a request of N or less uses the inline storage (capacity N), a
  /// larger one a heap block of exactly that capacity.
  explicit CBuffer(size_t capacity = N) : storage_(inline_), size_(0), capacity_(N) {
    _allocate(capacity);
  }
  CBuffer(const CBuffer&) = delete;
  CBuffer& operator=(const CBuffer&) = delete;
  virtual ~CBuffer() { _release(capacity_); }

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  /// The storage, also when the buffer is empty.
  T* data() { return storage_; }
  const T* data() const { return storage_; }
  /// No bounds test: the caller passes an index below size().
  T& operator[](size_t index) { return storage_[index]; }
  const T& operator[](size_t index) const { return storage_[index]; }

  /// Zeroes the whole capacity and empties the buffer; the capacity stays.
  void clear() {
    std::memset(static_cast<void*>(storage_), 0, capacity_ * sizeof(T));
    size_ = 0;
  }
  /// Drops the last element and returns the new size; an empty buffer stays
  /// as it is and gives 0.
  size_t pop_back() {
    if (size_ > 0)
      --size_;
    return size_;
  }
  void reserve(size_t count) {
    if (capacity_ < count)
      _grow(count);
  }

  /// Copies `other`'s elements, growing to at least its capacity.
  void assign(const CBuffer& other) {
    if (&other == this)
      return;
    if (capacity_ < other.capacity_)
      _grow(other.capacity_);
    if (other.size_ > 0)
      std::memcpy(static_cast<void*>(storage_), other.storage_, other.size_ * sizeof(T));
    size_ = other.size_;
  }
  /// Copies `count` elements behind the last one. The source may lie in this
  /// buffer itself.
  void append(const T* values, size_t count) {
    if (count == 0)
      return;
    if (capacity_ < size_ + count) {
      if (_owns(values)) {
        const size_t offset = static_cast<size_t>(values - storage_);
        _grow(size_ + count);
        values = storage_ + offset;
      } else {
        _grow(size_ + count);
      }
    }
    std::memmove(static_cast<void*>(storage_ + size_), values, count * sizeof(T));
    size_ += count;
  }
  /// Adds `count` copies of `value` behind the last element.
  void append(T value, size_t count) {
    if (capacity_ < size_ + count)
      _grow(size_ + count);
    for (size_t i = 0; i < count; ++i)
      storage_[size_ + i] = value;
    size_ += count;
  }
  /// The buffer becomes `count` copies of `value`.
  void assign(size_t count, T value) {
    if (capacity_ < count)
      _grow(count);
    for (size_t i = 0; i < count; ++i)
      storage_[i] = value;
    size_ = count;
  }
  void push_back(T value) {
    if (capacity_ < size_ + 1)
      _grow(size_ + 1);
    storage_[size_++] = value;
  }
  /// Puts `value` at `index`, moving the elements from there on up by one.
  /// An index at (or beyond) the size appends.
  void insert(size_t index, T value) {
    if (capacity_ < size_ + 1)
      _grow(size_ + 1);
    if (index < size_)
      _shift(index, 1);
    else
      index = size_;
    storage_[index] = value;
    ++size_;
  }

  iterator begin() { return iterator(this); }
  const_iterator begin() const { return const_iterator(this); }
  const iterator& end() {
    static const iterator shared;
    return shared;
  }
  const const_iterator& end() const {
    static const const_iterator shared;
    return shared;
  }
  reverse_iterator rbegin() { return reverse_iterator(this, size_); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(this, size_); }
  const reverse_iterator& rend() {
    static const reverse_iterator shared;
    return shared;
  }
  const const_reverse_iterator& rend() const {
    static const const_reverse_iterator shared;
    return shared;
  }

  /// Equal sizes and equal elements.
  bool operator==(const CBuffer& other) const {
    if (size_ != other.size_)
      return false;
    for (size_t i = 0; i < size_; ++i)
      if (!(storage_[i] == other.storage_[i]))
        return false;
    return true;
  }
  bool operator!=(const CBuffer& other) const { return !(*this == other); }
  /// The first differing element decides; on a common prefix the shorter
  /// buffer is the smaller.
  bool operator<(const CBuffer& other) const {
    const size_t common = size_ < other.size_ ? size_ : other.size_;
    for (size_t i = 0; i < common; ++i) {
      if (storage_[i] < other.storage_[i])
        return true;
      if (other.storage_[i] < storage_[i])
        return false;
    }
    return size_ < other.size_;
  }
  bool operator>(const CBuffer& other) const { return !(*this < other) && !(*this == other); }
  bool operator<=(const CBuffer& other) const { return !(*this > other); }
  bool operator>=(const CBuffer& other) const { return !(*this < other); }

private:
  void _allocate(size_t capacity) {
    if (capacity <= N) {
      storage_ = inline_;
      capacity_ = N;
    } else {
      storage_ = new T[capacity];
      capacity_ = capacity;
    }
  }
  void _release(size_t capacity) {
    if (capacity > N)
      delete[] storage_;
  }
  // Doubles the capacity until it holds `needed`; only ever called when it
  // does not yet.
  void _grow(size_t needed) {
    size_t grown = capacity_;
    while (grown < needed)
      grown = grown > std::numeric_limits<size_t>::max() / 2 ? needed : grown * 2;
    T* block = new T[grown];
    if (size_ > 0)
      std::memcpy(static_cast<void*>(block), storage_, size_ * sizeof(T));
    _release(capacity_);
    storage_ = block;
    capacity_ = grown;
  }
  void _shift(size_t index, size_t count) {
    std::memmove(static_cast<void*>(storage_ + index + count), storage_ + index,
                 (size_ - index) * sizeof(T));
  }
  bool _owns(const T* values) const {
    // Compared as integers: relational operators on pointers into different
    // objects are unspecified.
    const uintptr_t at = reinterpret_cast<uintptr_t>(values);
    const uintptr_t first = reinterpret_cast<uintptr_t>(storage_);
    return at >= first && at < first + capacity_ * sizeof(T);
  }

  T inline_[N];
  T* storage_;
  size_t size_;
  size_t capacity_;
};

} // namespace tern

#endif
