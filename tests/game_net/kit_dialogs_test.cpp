// The network dialogs on the dialog kit, answered by a presenter.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/net/NetKitDialogs.h"
#include "platform/dialog.h"
#include "platform/session.h"

namespace {

// Runs the kit dialogs without a person: each test installs a presenter, a callback that receives
// the built dialog, may alter its controls, and returns the id of the button pressed. The dialog
// code turns that id and the control state into its answer, with -1 or false for giving up. An
// installed presenter serves every later dialog until it is replaced.
class KitDialogs : public ::testing::Test {
 protected:
  // The presenter is set globally and several tests' lambdas capture locals by reference, so it
  // must not outlive the test body.
  void TearDown() override { plat::SetDialogPresenter(nullptr); }
  KitNetDialogs dialogs;
};

TEST_F(KitDialogs, TheButtonsListsAndFieldsGiveTheAnswers) {
  plat::SetDialogPresenter([](plat::Dialog&) { return 1001; });
  EXPECT_EQ(dialogs.AskHostOrJoin(), 1);
  plat::SetDialogPresenter([](plat::Dialog&) { return 1002; });
  EXPECT_EQ(dialogs.AskHostOrJoin(), 0);
  // The default button is neither of the two choices above, so pressing it counts as no answer.
  plat::SetDialogPresenter([](plat::Dialog& d) { return d.default_id; });
  EXPECT_EQ(dialogs.AskHostOrJoin(), -1);

  plat::SetDialogPresenter([](plat::Dialog& d) {
    d.Select(1003, 1);
    return 1;
  });
  EXPECT_EQ(dialogs.ChooseConnection({"Local network (TCP/IP)", "Loopback"}), 1);
  // The presenter still presses 1 here, but with no connection to pick the result is -1 and not a
  // row index.
  EXPECT_EQ(dialogs.ChooseConnection({}), -1);

  plat::SetDialogPresenter([](plat::Dialog& d) {
    // The field opens with the caller's address, and the edited text is written back through the
    // same pointer.
    EXPECT_EQ(d.Find(1004)->value, "10.0.0.1");
    d.Find(1004)->value = "10.0.0.5:20000";
    return 1;
  });
  std::u16string address = u"10.0.0.1";
  EXPECT_TRUE(dialogs.AskAddress(&address));
  EXPECT_EQ(address, u"10.0.0.5:20000");
}

TEST_F(KitDialogs, EveryDialogThatAsksHasACancelThatTurnsBack) {
  // Cancel is a button of its own; pressing it gives up as closing the window does.
  int offered = 0;
  plat::SetDialogPresenter([&offered](plat::Dialog& d) {
    const plat::DialogControl* cancel = d.Find(2);
    if (cancel && cancel->kind == plat::DialogControlKind::Button) ++offered;
    return 2;
  });
  std::u16string address = u"10.0.0.1";
  std::uint16_t port = 19991;
  EXPECT_EQ(dialogs.AskHostOrJoin(), -1);
  EXPECT_EQ(dialogs.ChooseConnection({"Loopback"}), -1);
  EXPECT_FALSE(dialogs.AskAddress(&address));
  EXPECT_EQ(dialogs.ChooseSession([] { return std::vector<plat::SessionInfo>{}; }), -1);
  EXPECT_EQ(dialogs.ChooseNetworkSystem(true, &port), -1);
  // One count for each of the five dialogs asked above; a dialog lacking a button with id 2 would
  // leave the total short.
  EXPECT_EQ(offered, 5);
  EXPECT_EQ(address, u"10.0.0.1");
  EXPECT_EQ(port, 19991);
}

TEST_F(KitDialogs, OnAClientCheckingOneNetworkUnchecksTheOther) {
  plat::SetDialogPresenter([](plat::Dialog& d) {
    d.Find(1009)->checked = true;
    // The presenter changes the control itself, so it also has to call the handler that applies
    // the exclusion rule.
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
  // The host keeps box 1008 checked beside 1009, so the answer is 2 + 1 = 3, where the client's
  // was 1.
  EXPECT_EQ(dialogs.ChooseNetworkSystem(true, &port), 3);
}

plat::SessionInfo Listed(std::uint8_t id, const char* name) {
  plat::SessionInfo s;
  s.instance.bytes[0] = id;
  // The same in every listed session, so the id in the first byte is what tells them apart.
  s.instance.bytes[15] = 0x5A;
  s.name = name;
  return s;
}

TEST_F(KitDialogs, TheSessionListIsRefreshedOnOpeningAndOnAskingAndOkNeedsASession) {
  int refreshes = 0;
  auto refresh = [&] {
    ++refreshes;
    return refreshes < 2 ? std::vector<plat::SessionInfo>{}
                         : std::vector<plat::SessionInfo>{Listed(7, "table"), Listed(9, "other")};
  };
  int runs = 0;
  plat::SetDialogPresenter([&](plat::Dialog& d) {
    ++runs;
    // Returning 1012 fetches the list again and presents the dialog once more, so opening plus one
    // request makes the two refreshes expected below.
    if (runs == 1) return 1012;  // nothing listed yet: refresh
    d.Select(1005, 1);
    return 1;
  });
  EXPECT_EQ(dialogs.ChooseSession(refresh), 1);
  EXPECT_EQ(refreshes, 2);
  plat::SetDialogPresenter([](plat::Dialog&) { return 1; });
  EXPECT_EQ(dialogs.ChooseSession([] { return std::vector<plat::SessionInfo>{}; }), -1);
}

TEST_F(KitDialogs, TheChosenSessionStaysChosenWhenOthersComeAndGo) {
  // The person picks "c"; on each refresh sessions listed before it vanish or
  // appear, and the list keeps pointing at "c".
  const std::vector<std::vector<plat::SessionInfo>> lists = {
      {Listed(1, "a"), Listed(2, "b"), Listed(3, "c")},
      {Listed(2, "b"), Listed(3, "c")},
      {Listed(4, "d"), Listed(5, "e"), Listed(2, "b"), Listed(3, "c")},
      {Listed(3, "c")},
  };
  std::size_t refreshes = 0;
  // The index stops at the last list, so a surplus refresh would repeat it and fail the count
  // check below, not read past the end.
  auto refresh = [&] { return lists[std::min(refreshes++, lists.size() - 1)]; };
  int runs = 0;
  plat::SetDialogPresenter([&](plat::Dialog& d) {
    ++runs;
    const plat::DialogControl* list = d.Find(1005);
    if (runs == 1) {
      // The only selection made; later runs just read it. Row 2 is "c", which the following lists
      // hold at rows 1, 3 and 0.
      d.Select(1005, 2);
      return 1012;
    }
    EXPECT_EQ(list->items[static_cast<std::size_t>(list->selection)], "c") << "after refresh " << refreshes;
    return runs < 4 ? 1012 : 1;
  });
  const int chosen = dialogs.ChooseSession(refresh);
  ASSERT_EQ(refreshes, 4u);
  EXPECT_EQ(chosen, 0) << "the index of \"c\" in the last list";
}

}  // namespace
