// The keyed collection: positions, keys without case, removal, and its three errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/vb/collection.h"

namespace {

// Returns 0 when f finishes without a vb::Error, so a check for an error code also fails if
// nothing was thrown. Other exception types pass through and fail the test.
int Number(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::Error& e) {
    return e.number();
  }
  return 0;
}

TEST(Collection, PositionsKeysAndErrors) {
  vb::Collection<std::string> c;
  c.Add(std::make_shared<std::string>("one"), "First");
  c.Add(std::make_shared<std::string>("two"));
  c.Add(std::make_shared<std::string>("three"), "third");
  EXPECT_EQ(c.Count(), 3);
  EXPECT_EQ(c.Item("FIRST"), "one");
  EXPECT_EQ(c.Item(3), "three");
  EXPECT_EQ(Number([&] { c.Add(std::make_shared<std::string>("x"), "first"); }), vb::errDuplicateKey);
  // The refused Add must leave no trace, neither an item nor a count.
  EXPECT_EQ(c.Count(), 3);
  EXPECT_EQ(Number([&] { c.Item(0); }), vb::errSubscriptOutOfRange);
  EXPECT_EQ(Number([&] { c.Remove(4); }), vb::errSubscriptOutOfRange);
  EXPECT_EQ(Number([&] { c.Item("second"); }), vb::errInvalidProcedureCall);
  EXPECT_EQ(Number([&] { c.Item(""); }), vb::errInvalidProcedureCall);
  c.Remove("First");
  // Removal closes the gap: "two" moves from position 2 to 1, and the key "third" follows its item
  // from 3 to 2.
  EXPECT_EQ(c.Item(1), "two");
  EXPECT_EQ(c.Item("third"), "three");
  EXPECT_EQ(c.Find(3), nullptr);
  // Removing the item also freed its key, so "first" can be used again; the new item goes to the
  // end.
  c.Add(std::make_shared<std::string>("again"), "first");
  EXPECT_EQ(c.Item(3), "again");
}

TEST(Collection, KeysIgnoreTheCaseOfWindows1252Letters) {
  vb::Collection<std::string> c;
  c.Add(std::make_shared<std::string>("walls"), "W\xE4nde");
  EXPECT_EQ(c.Item("W\xC4NDE"), "walls");
  EXPECT_EQ(Number([&] { c.Add(std::make_shared<std::string>("x"), "w\xc4nde"); }), vb::errDuplicateKey);
  EXPECT_EQ(Number([&] { c.Item("W\xC4NDE\xF7"); }), vb::errInvalidProcedureCall);
  // 0xF7 lies among the lower-case letters but is a sign, and 0xDF has no capital in this code
  // page, so both stay. 0xFF and 0x9A have capitals outside the usual distance of 0x20.
  EXPECT_EQ(vb::UCase("a\xE0\xF7\xFE\xFF\x9A\xDF"), "A\xC0\xF7\xDE\x9F\x8A\xDF");
}

}  // namespace
