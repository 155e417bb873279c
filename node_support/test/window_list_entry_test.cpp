// The shared window-list reader against the simulated window server: what each key reads as,
// including keys that are missing or hold another type, and a list that cannot be had.
#include <gtest/gtest.h>

#include "macsim/faults.h"
#include "macsim/world.h"
#include "node_support/window_list_entry.h"

namespace {

using node_support::CopyWindowList;

macsim::CFRef<CFTypeRef> number64(int64_t value) {
  return macsim::CFRef<CFTypeRef>::adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
}

class WindowListReader : public ::testing::Test {
 protected:
  void SetUp() override {
    macsim::world().reset();
    macsim::window_server().addDisplay({});
  }
  void TearDown() override { macsim::faults().clearAll(); }

  CGWindowID add(macsim::WindowSpec details) { return macsim::window_server().addWindow(std::move(details)); }
};

TEST_F(WindowListReader, ReadsEveryKeyOfAWindow) {
  macsim::WindowSpec details;
  details.pid = 321;
  details.owner = "Notes";
  details.title = "Groceries";
  details.bounds = CGRectMake(10, 20, 300, 200);
  details.layer = 3;
  const CGWindowID id = add(details);

  auto list = CopyWindowList(kCGWindowListOptionIncludingWindow, id);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  const auto& entry = list->front();
  EXPECT_EQ(entry.number, int64_t{id});
  EXPECT_EQ(entry.windowId(), id);
  EXPECT_EQ(entry.ownerPid, 321);
  EXPECT_EQ(entry.name, "Groceries");
  EXPECT_EQ(entry.ownerName, "Notes");
  EXPECT_EQ(entry.layer, 3);
  ASSERT_TRUE(entry.bounds);
  EXPECT_TRUE(CGRectEqualToRect(*entry.bounds, CGRectMake(10, 20, 300, 200)));
}

TEST_F(WindowListReader, MissingKeysAndOtherTypesReadAsAbsent) {
  macsim::WindowSpec details;
  details.owner = "Odd";
  details.keyOverrides["kCGWindowOwnerPID"] = {};                                    // removed
  details.keyOverrides["kCGWindowBounds"] = number64(5);                             // wrong type
  details.keyOverrides["kCGWindowLayer"] = macsim::CFRef<CFTypeRef>::retain(CFSTR("x"));  // wrong type
  const CGWindowID id = add(details);

  auto list = CopyWindowList(kCGWindowListOptionIncludingWindow, id);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  const auto& entry = list->front();
  EXPECT_FALSE(entry.ownerPid);
  EXPECT_FALSE(entry.bounds);
  EXPECT_FALSE(entry.layer);
  EXPECT_FALSE(entry.name);  // a window without a title has no name key
  EXPECT_EQ(entry.ownerName, "Odd");
}

TEST_F(WindowListReader, AWindowNumberBeyond32BitsKeepsItsLowBitsAsTheId) {
  macsim::WindowSpec details;
  details.keyOverrides["kCGWindowNumber"] = number64((int64_t{1} << 32) + 77);
  add(details);
  auto list = CopyWindowList(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().number, (int64_t{1} << 32) + 77);
  EXPECT_EQ(list->front().windowId(), 77u);
}

TEST_F(WindowListReader, AnUnavailableListIsNullopt) {
  add({});
  macsim::faults().set("CGWindowListCopyWindowInfo", macsim::Fault::null());
  EXPECT_FALSE(CopyWindowList(kCGWindowListOptionOnScreenOnly, kCGNullWindowID));
}

TEST_F(WindowListReader, AnElementThatIsNotADictionaryHasNoKeys) {
  const auto entry = node_support::ReadWindowListEntry(CFSTR("not an entry"));
  EXPECT_FALSE(entry.number);
  EXPECT_EQ(entry.windowId(), 0u);
  EXPECT_FALSE(node_support::ReadWindowListEntry(nullptr).bounds);
}

}  // namespace
