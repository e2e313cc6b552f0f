//===- CDirEnt.h - One entry of a directory listing -----------------------===//
//
// An entry that CStat's listings hand back: its full path (the listed
// directory, "/" and the name), its name as the directory gives it, and
// whether its file status says directory. Entries order and compare by
// their paths alone.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CDIRENT_H
#define FOUNDRY_STANDARD_CDIRENT_H

#include <string>

namespace tern {

class CDirEnt {
public:
  /// Empty path and name, not a directory.
  CDirEnt() = default;
  CDirEnt(const std::string& path, const std::string& name, bool isDirectory);
  CDirEnt(const CDirEnt& other) = default;
  CDirEnt& operator=(const CDirEnt& other) = default;
  virtual ~CDirEnt();

  std::string path() const { return path_; }
  std::string name() const { return name_; }
  bool isDirectory() const { return isDirectory_; }
  void path(const std::string& path) { path_ = path; }
  void name(const std::string& name) { name_ = name; }

  /// Byte-wise comparison of the paths; name and flag take no part.
  bool operator==(const CDirEnt& other) const { return path_ == other.path_; }
  bool operator!=(const CDirEnt& other) const { return path_ != other.path_; }
  bool operator<(const CDirEnt& other) const { return path_ < other.path_; }

private:
  std::string path_;
  std::string name_;
  bool isDirectory_ = false;
};

} // namespace tern

#endif
