// The network dialogs on the dialog kit, answered by a presenter.
#include <gtest/gtest.h>

#include "game/net/NetKitDialogs.h"
#include "platform/dialog.h"

namespace {

class KitDialogs : public ::testing::Test {
 protected:
  void TearDown() override { plat::SetDialogPresenter(nullptr); }
  KitNetDialogs dialogs;
};

TEST_F(KitDialogs, TheButtonsListsAndFieldsGiveTheAnswers) {
  plat::SetDialogPresenter([](plat::Dialog&) { return 1001; });
  EXPECT_EQ(dialogs.AskHostOrJoin(), 1);
  plat::SetDialogPresenter([](plat::Dialog&) { return 1002; });
  EXPECT_EQ(dialogs.AskHostOrJoin(), 0);
  plat::SetDialogPresenter([](plat::Dialog& d) { return d.default_id; });
  EXPECT_EQ(dialogs.AskHostOrJoin(), -1);

  plat::SetDialogPresenter([](plat::Dialog& d) {
    d.Select(1003, 1);
    return 1;
  });
  EXPECT_EQ(dialogs.ChooseConnection({"Local network (TCP/IP)", "Loopback"}), 1);
  EXPECT_EQ(dialogs.ChooseConnection({}), -1);

  plat::SetDialogPresenter([](plat::Dialog& d) {
    EXPECT_EQ(d.Find(1004)->value, "10.0.0.1");
    d.Find(1004)->value = "10.0.0.5:20000";
    return 1;
  });
  std::u16string address = u"10.0.0.1";
  EXPECT_TRUE(dialogs.AskAddress(&address));
  EXPECT_EQ(address, u"10.0.0.5:20000");
}

TEST_F(KitDialogs, OnAClientCheckingOneNetworkUnchecksTheOther) {
  plat::SetDialogPresenter([](plat::Dialog& d) {
    d.Find(1009)->checked = true;
    d.on_change(d, 1009);
    EXPECT_FALSE(d.Find(1008)->checked);
    d.Find(1010)->value = "20000";
    return 1;
  });
  std::uint16_t port = 19991;
  EXPECT_EQ(dialogs.ChooseNetworkSystem(false, &port), 1);
  EXPECT_EQ(port, 20000);
  plat::SetDialogPresenter([](plat::Dialog& d) {
    d.Find(1009)->checked = true;
    d.on_change(d, 1009);
    EXPECT_TRUE(d.Find(1008)->checked);
    return 1;
  });
  EXPECT_EQ(dialogs.ChooseNetworkSystem(true, &port), 3);
}

TEST_F(KitDialogs, TheSessionListIsRefreshedOnOpeningAndOnAskingAndOkNeedsASession) {
  int refreshes = 0;
  auto refresh = [&] {
    ++refreshes;
    return refreshes < 2 ? std::vector<std::string>{} : std::vector<std::string>{"table", "other"};
  };
  int runs = 0;
  plat::SetDialogPresenter([&](plat::Dialog& d) {
    ++runs;
    if (runs == 1) return 1012;  // nothing listed yet: refresh
    d.Select(1005, 1);
    return 1;
  });
  EXPECT_EQ(dialogs.ChooseSession(refresh), 1);
  EXPECT_EQ(refreshes, 2);
  plat::SetDialogPresenter([](plat::Dialog&) { return 1; });
  EXPECT_EQ(dialogs.ChooseSession([] { return std::vector<std::string>{}; }), -1);
}

}  // namespace
