// What the network dialogs do with their controls.
#include <gtest/gtest.h>

#include "game/net/NetDialogModels.h"

namespace {

// Drives the dialog models by direct calls: clicks, port text and session lists go in, and each
// test reads back the resulting state or answer. The network answer adds 1 for the Winsock box and
// 2 for the session box, so 3 means both and 0 neither.
TEST(NetDialogs, OnAClientTheTwoNetworksExcludeEachOtherAndAHostMayOfferBoth) {
  NetSystemChoice client(false, 19991);
  EXPECT_TRUE(client.Checked(NetSystemChoice::kSessionBox));
  client.Click(NetSystemChoice::kWinsockBox);
  EXPECT_TRUE(client.Checked(NetSystemChoice::kWinsockBox));
  EXPECT_FALSE(client.Checked(NetSystemChoice::kSessionBox));
  client.Click(NetSystemChoice::kSessionBox);
  EXPECT_FALSE(client.Checked(NetSystemChoice::kWinsockBox));
  EXPECT_EQ(client.Ok("19991"), 2);

  // The session box starts checked here too: one click on the other box already gives 1 + 2 = 3.
  NetSystemChoice host(true, 19991);
  host.Click(NetSystemChoice::kWinsockBox);
  EXPECT_EQ(host.Ok("19991"), 3);
  host.Click(NetSystemChoice::kWinsockBox);
  host.Click(NetSystemChoice::kSessionBox);
  EXPECT_EQ(host.Ok("19991"), 0);
}

TEST(NetDialogs, ThePortIsTakenOnlyWhenItIsAPort) {
  struct Case {
    const char* text;
    // Refused text leaves the constructor's 19991 in place. 70000 must not wrap to 16 bits, which
    // would give 4464, while 40000 must pass although it exceeds a signed 16-bit range.
    std::uint16_t port;
  } cases[] = {{"20000", 20000}, {"65535", 65535},  {"70000", 19991}, {"0", 19991},
               {"", 19991},      {"123456", 19991}, {"40000", 40000}};
  for (const Case& c : cases) {
    NetSystemChoice choice(true, 19991);
    choice.Ok(c.text);
    EXPECT_EQ(choice.port(), c.port) << c.text;
  }
}

TEST(NetDialogs, TheSessionListKeepsItsSelectionBySessionAndFallsBackToTheFirst) {
  auto session = [](std::uint8_t id, const char* name) {
    plat::SessionInfo s;
    s.instance.bytes[0] = id;
    s.name = name;
    return s;
  };
  NetSessionList list;
  list.Refresh({});
  EXPECT_FALSE(list.ok_enabled());
  EXPECT_EQ(list.selected(), -1);
  list.Refresh({session(1, "a"), session(2, "b"), session(3, "c")});
  EXPECT_EQ(list.selected(), 0);
  list.Select(2);
  // Session 3 moves from row 2 to row 0, and the selected index has to follow it.
  list.Refresh({session(3, "c"), session(1, "a")});
  EXPECT_EQ(list.selected(), 0);
  EXPECT_EQ(list.sessions()[0].name, "c");
  list.Refresh({session(1, "a"), session(4, "d")});  // the chosen one vanished
  EXPECT_EQ(list.selected(), 0);
  EXPECT_TRUE(list.ok_enabled());
  list.Refresh({});
  EXPECT_FALSE(list.ok_enabled());
}

}  // namespace
