//===- CExNoResponse.h - The console port query got no answer -------------===//
//
// Thrown when the console port query cannot be sent or no accepted reply
// comes within the wait limit, so that an application can tell a server
// that is not there from other failures. It adds nothing to the system's
// exception; callers may catch it as a tern::CException.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_RCONSOLE_BASE_CEXNORESPONSE_H
#define FOUNDRY_RCONSOLE_BASE_CEXNORESPONSE_H

#include "standard/CException.h"

class CExNoResponse : public tern::CException {
public:
  /// An empty exception.
  CExNoResponse() = default;
  /// Copies the base part of `other`.
  explicit CExNoResponse(const tern::CException& other) : tern::CException(other) {}
  CExNoResponse(const CExNoResponse& other) = default;
  CExNoResponse& operator=(const CExNoResponse& other) = default;
  ~CExNoResponse() override;
};

#endif
