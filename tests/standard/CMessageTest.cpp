#include "standard/CMessage.h"
#include <gtest/gtest.h>
TEST(CMessageTest, Smoke) { tern::CMessage m("a %1"); m << 1; EXPECT_EQ(m.text(), "a 1"); }
