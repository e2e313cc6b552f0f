//===- CObjectTest.cpp - Tests of the common object base ------------------===//
#include "standard/CObject.h"

#include <gtest/gtest.h>

namespace {

// A value whose text form is its number, to see the base reach the overrides.
class Counter : public tern::CObject {
public:
  bool fromString(const std::string& text) override {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
      return false;
    value = std::stoi(text);
    return true;
  }
  std::string string() const override { return std::to_string(value); }
  int value = 0;
};

TEST(CObjectTest, AssignTextAndAsTextReachTheOverrides) {
  Counter counter;
  tern::CObject& object = counter;
  EXPECT_TRUE(object.assignText("42"));
  EXPECT_EQ(counter.value, 42);
  EXPECT_EQ(object.asText(), "42");
  EXPECT_FALSE(object.assignText("4x"));
  EXPECT_EQ(counter.value, 42);
}

TEST(CObjectTest, ClassNameIsThatOfAConstantObjectPointer) {
  Counter counter;
  const tern::CObject& object = counter;
  EXPECT_EQ(object.className(), "tern::CObject const*");
}

} // namespace
