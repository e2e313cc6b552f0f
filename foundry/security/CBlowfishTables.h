//===- CBlowfishTables.h - Blowfish initial tables (internal) -------------===//
//
// The published initial P-array and S-boxes that every key schedule of
// CBlowfish starts from. Internal to the security component.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_SECURITY_CBLOWFISHTABLES_H
#define FOUNDRY_SECURITY_CBLOWFISHTABLES_H

#include <cstdint>

namespace tern {
namespace blowfish {

extern const uint32_t kInitialP[18];
extern const uint32_t kInitialS[4][256];

} // namespace blowfish
} // namespace tern

#endif
