//===- ExceptionCapture.h - A thrown exception as a value for checks ------===//
//
// Tests check what a throw site filled in (text, function, class, object...),
// which EXPECT_THROW cannot reach. These helpers run an action and hand back
// the exception it threw, as a copy the test may render and inspect:
//
//   CException e = thrownBy([&] { address._set("1.2.3"); });
//   EXPECT_EQ(e.function(), "CIPAddress::_set");
//
//   // In a table where some rows succeed: "" when nothing was thrown.
//   EXPECT_EQ(thrownText([&] { parser.parse(argc, argv); }), row.error);
//
// Only E and its subclasses are caught; any other exception leaves the
// helper and fails the test as an unexpected one.
//
//===----------------------------------------------------------------------===//
#ifndef TESTS_SUPPORT_EXCEPTIONCAPTURE_H
#define TESTS_SUPPORT_EXCEPTIONCAPTURE_H

#include "standard/CException.h"

#include <gtest/gtest.h>

#include <string>

namespace tern {
namespace test {

/// The E that `action` throws. When it throws nothing the test fails and an
/// empty E comes back, so the caller's checks fail too and show where.
template <class E = CException, class Action>
E thrownBy(Action&& action) {
  try {
    action();
  } catch (const E& e) {
    return e;
  }
  ADD_FAILURE() << "no exception thrown";
  return E();
}

/// The text of the E that `action` throws, or "" when it throws nothing.
template <class E = CException, class Action>
std::string thrownText(Action&& action) {
  try {
    action();
  } catch (const E& caught) {
    // text() renders into the exception, so it needs one of its own.
    E e(caught);
    return e.text();
  }
  return std::string();
}

} // namespace test
} // namespace tern

#endif
