//===- EntryRecord.h - A named, counted entry -----------------------------===//
#ifndef APPS_UTIL_DHCPRC_ENTRYRECORD_H
#define APPS_UTIL_DHCPRC_ENTRYRECORD_H

#include <cstdint>
#include <string>

/// A value with a name, an id and a current and total use count.
class EntryRecord {
public:
  uint64_t value() const { return value_; }
  void setValue(uint64_t value) { value_ = value; }
  const std::string& name() const { return name_; }
  void setName(const std::string& name) { name_ = name; }
  int32_t id() const { return id_; }
  void setId(int32_t id) { id_ = id; }

  void increment() {
    ++current_;
    ++total_;
  }
  void decrement() { --current_; }
  int32_t current() const { return current_; }
  int32_t total() const { return total_; }

private:
  uint64_t value_ = 0;
  std::string name_;
  int32_t id_ = -1;
  int32_t current_ = 0;
  int32_t total_ = 0;
};

#endif
