//===- TemporaryDirectory.h - A fresh directory for one test --------------===//
//
// Tests of files and directories work in a directory of their own under /tmp,
// made when the object is built and removed with everything in it when the
// object goes:
//
//   TemporaryDirectory dir("CStatTest");
//   dir.write("a.txt", "content");
//   CStat::exists(dir.at("a.txt"));  // true
//
//===----------------------------------------------------------------------===//
#ifndef TESTS_SUPPORT_TEMPORARYDIRECTORY_H
#define TESTS_SUPPORT_TEMPORARYDIRECTORY_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace tern {
namespace test {

class TemporaryDirectory {
public:
  explicit TemporaryDirectory(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
      ADD_FAILURE() << "cannot make a temporary directory like " << pattern;
    else
      path_ = name.data();
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!path_.empty())
      std::filesystem::remove_all(path_, ignored);
  }

  const std::string& path() const { return path_; }
  /// The path of `name` inside the directory.
  std::string at(const std::string& name) const { return path_ + "/" + name; }
  /// Writes `content` as the whole of the file `name`, bytes as they are.
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(at(name), std::ios::binary) << content;
  }

private:
  std::string path_;
};

} // namespace test
} // namespace tern

#endif
