//===- CArgBuffer.h - Typed arguments of a message -----------------------===//
//
// A fixed-size store for the numbered arguments of a tern::CMessage. Values
// are packed back to back, unaligned, into an inline byte array so that an
// exception's arguments normally need no heap memory; only a string longer
// than MaxInline bytes (its terminating zero counted) is copied to the heap,
// and the store then holds its length and the heap pointer.
//
// Arguments are turned into text only when a message is rendered.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CARGBUFFER_H
#define FOUNDRY_STANDARD_CARGBUFFER_H

#include "standard/CArgBufferErrors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace tern {

template <std::size_t MaxArgs, std::size_t StoreSize, std::size_t MaxInline>
class CArgBuffer {
public:
  /// What the store holds for an argument and how it is rendered.
  enum Tag : uint32_t {
    TAG_INT8 = 0,
    TAG_UINT8 = 1,
    TAG_INT16 = 2,
    TAG_UINT16 = 3,
    TAG_LONG = 4,
    TAG_ULONG = 5,
    TAG_HEX32 = 6,
    TAG_INT32 = 7,
    TAG_UINT32 = 8,
    TAG_DOUBLE = 9,
    TAG_STRING = 10,
    TAG_HEAP_STRING = 11,
  };

  using OperationHandler = void (*)(const char* operation);
  using IndexHandler = void (*)(const char* operation, uint32_t index);

  CArgBuffer() = default;
  CArgBuffer(const CArgBuffer& other) { copyFrom(other, "CArgBuffer::CArgBuffer"); }
  CArgBuffer& operator=(const CArgBuffer& other) {
    if (this != &other) {
      clear();
      copyFrom(other, "CArgBuffer::operator=");
    }
    return *this;
  }
  virtual ~CArgBuffer() { releaseHeapBlocks(); }

  /// Frees the heap copies and empties the store; the handlers stay.
  virtual void clear() {
    releaseHeapBlocks();
    std::memset(store_, 0, sizeof store_);
    std::memset(descriptors_, 0, sizeof descriptors_);
    writePosition_ = 0;
    argCount_ = 0;
  }

  /// Checks the argument count and the free bytes before a value of `bytes`
  /// is written; returns the free bytes. Filling the store exactly is fine.
  virtual std::size_t _checkSpace(std::size_t bytes) {
    if (argCount_ >= MaxArgs)
      handlers_.tooManyArguments("CArgBuffer::_checkSpace");
    const std::size_t free = StoreSize - writePosition_;
    if (bytes > free)
      handlers_.notEnoughBufferSpace("CArgBuffer::_checkSpace");
    return free;
  }

  // The 32-bit integer kinds. On this platform int32_t is also the "long"
  // kind; the wider C++ long (size_t and friends) keeps its full value under
  // the long tags instead of being cut to 32 bits.
  CArgBuffer& push(int32_t value) { return pushValue(TAG_INT32, value); }
  CArgBuffer& push(uint32_t value) { return pushValue(TAG_UINT32, value); }
  CArgBuffer& push(long value) { return pushValue(TAG_LONG, value); }
  CArgBuffer& push(unsigned long value) { return pushValue(TAG_ULONG, value); }
  CArgBuffer& push(const std::string& value) { return pushs(value.c_str()); }

  /// Appends a zero-terminated string: inline up to MaxInline bytes with its
  /// zero, on the heap beyond that. A text object is taken up to its first
  /// zero byte.
  CArgBuffer& pushs(const char* value) {
    // The handlers never return; the returns only tell the compiler so.
    if (value == nullptr) {
      handlers_.invalidPointer("CArgBuffer::pushs");
      return *this;
    }
    const std::size_t n = std::strlen(value) + 1;
    if (n > MaxInline)
      return _push(value, n);
    _checkSpace(n);
    std::memcpy(store_ + writePosition_, value, n);
    addDescriptor(TAG_STRING, n);
    return *this;
  }

  /// Appends `n` bytes (the terminating zero included) as a heap-held string.
  CArgBuffer& _push(const char* value, std::size_t n) {
    if (value == nullptr) {
      handlers_.invalidPointer("CArgBuffer::_push");
      return *this;
    }
    _checkSpace(kHeapEntrySize);
    char* block = new (std::nothrow) char[n];
    if (block == nullptr) {
      handlers_.notEnoughMemory("CArgBuffer::_push");
      return *this;
    }
    std::memcpy(block, value, n);
    const uint64_t length = n;
    std::memcpy(store_ + writePosition_, &length, sizeof length);
    std::memcpy(store_ + writePosition_ + sizeof length, &block, sizeof block);
    addDescriptor(TAG_HEAP_STRING, kHeapEntrySize);
    return *this;
  }

  std::size_t count() const { return argCount_; }

  /// The text of the zero-based argument `index`.
  std::string arg(std::size_t index) const {
    if (index >= argCount_)
      handlers_.outOfBounds("CArgBuffer::arg", static_cast<uint32_t>(index));
    return _toString(descriptors_[index]);
  }

  /// Replaces "%1".."%n" in `text` by the arguments' texts, one pass per
  /// argument in ascending order. A placeholder followed by a further digit
  /// belongs to a longer number ("%1" does not match the start of "%10").
  /// Inserted text is not searched again within its own pass, but later
  /// passes do see it.
  void substitute(std::string& text) const {
    for (std::size_t k = 1; k <= argCount_; ++k) {
      const std::string placeholder = "%" + std::to_string(k);
      const std::string value = arg(k - 1);
      std::size_t pos = text.find(placeholder);
      while (pos != std::string::npos) {
        const std::size_t end = pos + placeholder.size();
        if (end < text.size() && text[end] >= '0' && text[end] <= '9') {
          pos = text.find(placeholder, end);
          continue;
        }
        text.replace(pos, placeholder.size(), value);
        pos = text.find(placeholder, pos + value.size());
      }
    }
  }

  /// Bytes of the store in use; lets tests see the inline/heap decision.
  std::size_t used() const { return writePosition_; }

private:
  struct Descriptor {
    uint64_t offset;
    uint32_t tag;
  };
  struct Handlers {
    OperationHandler tooManyArguments = &CArgBufferErrors::tooManyArguments;
    OperationHandler notEnoughBufferSpace = &CArgBufferErrors::notEnoughBufferSpace;
    OperationHandler notEnoughMemory = &CArgBufferErrors::notEnoughMemory;
    OperationHandler invalidPointer = &CArgBufferErrors::invalidPointer;
    IndexHandler outOfBounds = &CArgBufferErrors::outOfBounds;
  };
  static constexpr std::size_t kHeapEntrySize = sizeof(uint64_t) + sizeof(char*);

  template <class T>
  CArgBuffer& pushValue(Tag tag, T value) {
    _checkSpace(sizeof value);
    std::memcpy(store_ + writePosition_, &value, sizeof value);
    addDescriptor(tag, sizeof value);
    return *this;
  }

  void addDescriptor(Tag tag, std::size_t bytes) {
    descriptors_[argCount_] = Descriptor{writePosition_, tag};
    ++argCount_;
    writePosition_ += bytes;
  }

  template <class T>
  T load(uint64_t offset) const {
    T value;
    std::memcpy(&value, store_ + offset, sizeof value);
    return value;
  }

  template <class T>
  static std::string format(const char* pattern, T value) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
  }

  std::string _toString(const Descriptor& d) const {
    switch (d.tag) {
    // clang-format off
    case TAG_INT8: return format("%li", static_cast<long>(load<int8_t>(d.offset)));
    case TAG_UINT8: return format("%lu", static_cast<unsigned long>(load<uint8_t>(d.offset)));
    case TAG_INT16: return format("%li", static_cast<long>(load<int16_t>(d.offset)));
    case TAG_UINT16: return format("%lu", static_cast<unsigned long>(load<uint16_t>(d.offset)));
    case TAG_LONG: return format("%li", load<long>(d.offset));
    case TAG_ULONG: return format("%lu", load<unsigned long>(d.offset));
    case TAG_HEX32: return format("%#x", load<uint32_t>(d.offset));
    case TAG_INT32: return format("%i", load<int32_t>(d.offset));
    case TAG_UINT32: return format("%u", load<uint32_t>(d.offset));
    case TAG_DOUBLE: return format("%g", load<double>(d.offset));
    // clang-format on
    case TAG_STRING:
      return std::string(reinterpret_cast<const char*>(store_ + d.offset));
    case TAG_HEAP_STRING: {
      const auto length = load<uint64_t>(d.offset);
      const auto* block = load<const char*>(d.offset + sizeof(uint64_t));
      // The length counts the terminating zero; _push may be given none.
      return length == 0 ? std::string() : std::string(block, length - 1);
    }
    default:
      return std::string();
    }
  }

  void releaseHeapBlocks() {
    for (std::size_t i = 0; i < argCount_; ++i)
      if (descriptors_[i].tag == TAG_HEAP_STRING)
        delete[] load<char*>(descriptors_[i].offset + sizeof(uint64_t));
  }

  // Expects an empty target. Every heap block is duplicated, so the two
  // buffers never free each other's memory. An allocation failure empties
  // the target before `operation` is reported: a copy constructor that
  // throws is never destroyed, so the blocks copied so far would be lost.
  void copyFrom(const CArgBuffer& other, const char* operation) {
    handlers_ = other.handlers_;
    std::memcpy(store_, other.store_, other.writePosition_);
    std::memcpy(descriptors_, other.descriptors_, sizeof(Descriptor) * other.argCount_);
    writePosition_ = other.writePosition_;
    for (std::size_t i = 0; i < other.argCount_; ++i) {
      const Descriptor& d = other.descriptors_[i];
      if (d.tag == TAG_HEAP_STRING) {
        const auto length = other.template load<uint64_t>(d.offset);
        const auto* source = other.template load<const char*>(d.offset + sizeof(uint64_t));
        char* block = new (std::nothrow) char[length];
        if (block == nullptr) {
          CArgBuffer::clear();
          handlers_.notEnoughMemory(operation);
          return;
        }
        std::memcpy(block, source, length);
        std::memcpy(store_ + d.offset + sizeof(uint64_t), &block, sizeof block);
      }
      argCount_ = i + 1;
    }
  }

  unsigned char store_[StoreSize];
  std::size_t writePosition_ = 0;
  Descriptor descriptors_[MaxArgs];
  std::size_t argCount_ = 0;
  Handlers handlers_;
};

} // namespace tern

#endif
