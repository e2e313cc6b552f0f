//===- CDirEnt.cpp - One entry of a directory listing ---------------------===//
#include "standard/CDirEnt.h"

namespace tern {

CDirEnt::CDirEnt(const std::string& path, const std::string& name, bool isDirectory)
    : path_(path), name_(name), isDirectory_(isDirectory) {}

CDirEnt::~CDirEnt() = default;

} // namespace tern
