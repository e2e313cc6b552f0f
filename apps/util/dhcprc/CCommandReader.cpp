//===- CCommandReader.cpp - Command sequences from a file or standard input ===//
#include "CCommandReader.h"

#include "standard/tern_text.h"

bool CCommandReader::openFile(const std::string& path) {
  file_.open(path, std::ios::in);
  return file_.is_open();
}

void CCommandReader::closeFile() {
  if (file_.is_open())
    file_.close();
}

bool CCommandReader::readCommand(std::string& command) {
  return file_.is_open() ? readCommandFromFile(command) : readCommandFromStdin(command);
}

bool CCommandReader::readCommandFromFile(std::string& command) {
  command.clear();
  std::string line;
  while (true) {
    // A last line without a line feed still counts: the end test comes after
    // the line has been handled. (A getline at the end leaves `line` as it was.)
    line.clear();
    std::getline(file_, line);
    tern::strip_leading_any(line, " \t");
    if (!line.empty()) {
      if (line[0] != '#') {
        command += line;
        command += '\n';
      }
    } else if (!command.empty()) {
      return true;
    }
    if (!file_)
      return !command.empty();
  }
}

bool CCommandReader::readCommandFromStdin(std::string& command) {
  if (stdinAtEnd_)
    return false;
  std::string line;
  // getline fails only when it extracted nothing, so a last line without a
  // line feed is handled like any other line and the end is seen next time.
  while (std::getline(input_, line)) {
    if (line.empty() || line == "-") {
      command += '\n';
      return true;
    }
    if (line[0] != '#' && line[0] != ';') {
      command += line;
      command += '\n';
    }
  }
  stdinAtEnd_ = true;
  return true;
}
