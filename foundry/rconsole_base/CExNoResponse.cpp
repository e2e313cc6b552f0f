//===- CExNoResponse.cpp - The console port query got no answer -----------===//

#include "rconsole_base/CExNoResponse.h"

CExNoResponse::~CExNoResponse() = default;
