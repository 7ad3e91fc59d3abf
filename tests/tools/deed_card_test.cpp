// The title deeds and the cards: what every deed prints against the rules'
// tables, goldens of a deed and a card, and the card-draw sequences the
// control bar's steps start.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TrevLib/L_Types.h"
#include "game/board/BoardSquares.h"
#include "game/core/GameState.h"
#include "game/core/Options.h"
#include "game/rules/RuleBuild.h"
#include "golden.h"
#include "platform/bytes.h"
#include "platform/wstr.h"
#include "tools/datamaker/CardPictures.h"
#include "tools/datamaker/DeedPictures.h"
#include "tools/datamaker/TextPicture.h"
#include "tools/datamaker/Voices.h"
#include "tools/meshwriter/BoardModel.h"

namespace {

using datawriter::Bytes;

datawriter::TextTable Texts() {
  std::string text, error;
  datawriter::TextTable texts;
  EXPECT_TRUE(datawriter::ReadTextFile(ESTATORY_CONTENT_DIR "/texts_en.tsv", &text));
  EXPECT_TRUE(datawriter::ParseTextTable(text, &texts, &error)) << error;
  return texts;
}

// One deed as its records print it: the name and the amounts in order.
struct Printed {
  std::string name;
  std::vector<std::int32_t> amounts;
};

// The deeds of the records text by data ID.
std::map<std::uint32_t, Printed> ReadRecords(const std::string& text) {
  std::map<std::uint32_t, Printed> deeds;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (!line.empty() && line.back() == '\t') f.emplace_back();
    EXPECT_EQ(f.size(), 5u) << line;
    if (f.size() != 5) continue;
    Printed& deed = deeds[static_cast<std::uint32_t>(std::stoul(f[0], nullptr, 16))];
    if (f[3] == "name") deed.name = f[4];
    else if (!f[4].empty()) deed.amounts.push_back(std::stoi(f[4]));
  }
  return deeds;
}

// The cash a seat needs to redeem a mortgaged square, asked of the rules at
// the house rules' interest.
std::int32_t RedeemCost(int square, int interest) {
  GameState state;
  OPTS_SetDefaultRules(&state.rules);
  state.rules.mortgage_interest = interest;
  state.lots[square].owner = 0;
  state.lots[square].mortgaged = 1;
  std::int32_t cash = 0;
  while (cash < 10000) {
    state.seats[0].cash = cash;
    if (RULE_CanAffordUnmortgage(0, square, &state, 0)) return cash;
    ++cash;
  }
  return -1;
}

TEST(Deeds, EveryDeedOfTwoBoardsPrintsTheRulesTables) {
  const datawriter::TextTable texts = Texts();
  std::string text, error;
  ASSERT_TRUE(datawriter::DeedRecordsText(ESTATORY_CONTENT_DIR, texts, &text, &error)) << error;
  const std::map<std::uint32_t, Printed> deeds = ReadRecords(text);
  EXPECT_EQ(deeds.size(), 2u * 28 * 11);
  for (int board : {0, 7}) {
    for (int square = 0; square < 40; ++square) {
      const int lot = square_lot_index[square];
      if (lot < 0) continue;
      SCOPED_TRACE("board " + std::to_string(board) + ", square " + std::to_string(square));
      const LotInfo& info = lot_info_table[square];
      const auto face = deeds.find(0x50CD0 + lot + 28 * board), back = deeds.find(0x50B53 + lot + 28 * board);
      ASSERT_NE(face, deeds.end());
      ASSERT_NE(back, deeds.end());
      // The board's own name of the lot (a "*" takes the classic name).
      auto name = texts.find(1001 + 42 * board + square);
      if (name->second == u"*") name = texts.find(1001 + square);
      EXPECT_EQ(face->second.name, plat::WideToUtf8(name->second));
      EXPECT_EQ(back->second.name, face->second.name);
      std::vector<std::int32_t> expected;
      if (info.kind == SQUARE_RAILWAY) {
        expected = {info.rent[1], info.rent[2], info.rent[3], info.rent[4], info.mortgage};
      } else if (info.kind == SQUARE_UTILITY) {
        expected = {4, 10, info.mortgage};
      } else {
        expected.assign(info.rent, info.rent + 6);
        expected.insert(expected.end(), {info.building_cost, info.building_cost, info.mortgage});
      }
      EXPECT_EQ(face->second.amounts, expected);
      // The back prints no sum a house rule changes: the redeem cost is
      // another at each interest the house rules offer.
      EXPECT_EQ(back->second.amounts, (std::vector<std::int32_t>{info.mortgage}));
      std::set<std::int32_t> costs;
      for (int interest : {0, 5, 10, 20}) costs.insert(RedeemCost(square, interest));
      EXPECT_EQ(costs.size(), info.mortgage >= 20 ? 4u : costs.size());
      for (std::int32_t cost : costs) {
        if (cost == info.mortgage) continue;
        EXPECT_EQ(std::count(back->second.amounts.begin(), back->second.amounts.end(), cost), 0);
      }
    }
  }
  // The boards name their lots apart.
  int differing = 0;
  for (int lot = 0; lot < 28; ++lot) differing += deeds.at(0x50CD0 + lot).name != deeds.at(0x50CD0 + lot + 28 * 7).name;
  EXPECT_GT(differing, 10);
}

TEST(Deeds, IdsOutsideTheDeedsAreRefused) {
  const datawriter::TextTable texts = Texts();
  datawriter::Item item;
  std::string error;
  for (std::uint32_t id : {0x50B52u, 0x50C87u, 0x50CCFu, 0x50E04u}) {
    error.clear();
    EXPECT_FALSE(datawriter::DeedItem(id, ESTATORY_CONTENT_DIR, texts, &item, &error)) << std::hex << id;
    EXPECT_FALSE(error.empty());
  }
  for (std::uint32_t id : {0x50B53u, 0x50C86u, 0x50CD0u, 0x50E03u}) {
    EXPECT_TRUE(datawriter::DeedItem(id, ESTATORY_CONTENT_DIR, texts, &item, &error)) << error;
    EXPECT_EQ(item.type, LE_DATA_DataUAP);
  }
}

TEST(Deeds, Goldens) {
  const datawriter::TextTable texts = Texts();
  const struct {
    std::uint32_t id;
    const char* name;
  } cases[] = {
      {0x50CD0 + 0, "deeds/classic_lot_0"},              // a colour group's lot
      {0x50CD0 + 2 + 28 * 4, "deeds/city_4_railway"},    // a railway of a city
      {0x50CD0 + 20 + 28 * 0, "deeds/classic_utility"},  // square 28
      {0x50B53 + 27 + 28 * 9, "deeds/city_9_lot_27_mortgaged"},
  };
  for (const auto& c : cases) {
    datawriter::DeedRecord record;
    std::string error;
    ASSERT_TRUE(datawriter::DeedRecordOf(c.id, ESTATORY_CONTENT_DIR, texts, &record, &error)) << error;
    EXPECT_TRUE(MatchesGolden(c.name, datawriter::ToRgbaImage(datawriter::DeedPicture(record))));
  }
}

// A card-draw sequence as the bar starts it: its length and its frames.
struct Shown {
  std::uint32_t picture;
  std::int32_t start, end;  // end 0: never ends
  std::int32_t x, y;
  float scale_x;
};
struct Sequence {
  std::int32_t end = -1;
  std::vector<Shown> frames;
};

Sequence Decode(const Bytes& b) {
  Sequence s;
  auto word = [&](std::size_t at) { return plat::GetLE32(b.data() + at); };
  if (b.size() < 16 || word(0) >> 24 != 1 || (word(0) & 0xFFFFFF) != b.size()) return s;
  s.end = static_cast<std::int32_t>(word(8) & 0xFFFFFF);
  for (std::size_t at = 16; at + 4 <= b.size();) {
    const std::uint32_t head = word(at), length = head & 0xFFFFFF;
    if (length < 4 || at + length > b.size()) break;
    if (head >> 24 == 3 && length >= 20 + 32 && word(at + 20) >> 24 == 0x84) {
      Shown f{word(at + 16),
              static_cast<std::int32_t>(word(at + 4) & 0xFFFFFF),
              static_cast<std::int32_t>(word(at + 8) & 0xFFFFFF),
              static_cast<std::int32_t>(word(at + 24)),
              static_cast<std::int32_t>(word(at + 28)),
              plat::GetLEFloat(b.data() + at + 40)};
      s.frames.push_back(f);
    }
    at += length;
  }
  return s;
}

Sequence CardSequence(std::uint32_t id) {
  datawriter::Item item;
  std::string error;
  const datawriter::TextTable texts;
  EXPECT_TRUE(datawriter::CardItem(id, ESTATORY_CONTENT_DIR, texts, &item, &error)) << std::hex << id << error;
  EXPECT_EQ(item.type, LE_DATA_DataChunky) << std::hex << id;
  return Decode(item.bytes);
}

TEST(Cards, EveryStepOfEveryCardHasItsOwnSequenceOfThatCard) {
  using datawriter::CardStep;
  std::set<std::uint32_t> ids;
  for (int n = 0; n < datawriter::kCards; ++n) {
    const std::uint32_t face = datawriter::kCardFaceIds + n, back = datawriter::kCardBackIds + (n < 16 ? 0 : 1);
    for (CardStep step : {CardStep::TurnOver, CardStep::Shown, CardStep::Held, CardStep::Away}) {
      const std::uint32_t id = datawriter::CardStepId(n, step);
      SCOPED_TRACE("card " + std::to_string(n) + ", step " + std::to_string(static_cast<int>(step)));
      EXPECT_TRUE(ids.insert(id).second);
      const Sequence s = CardSequence(id);
      ASSERT_GE(s.frames.size(), 2u);
      EXPECT_GT(s.end, 0) << "a step ends, so the bar goes on to the next";
      // Frames follow each other up to the end; the last stays while held.
      std::int32_t at = 0;
      for (std::size_t i = 0; i < s.frames.size(); ++i) {
        EXPECT_EQ(s.frames[i].start, at);
        if (i + 1 < s.frames.size()) at += s.frames[i].end;
      }
      EXPECT_EQ(s.frames.back().end, 0);
      EXPECT_LT(at, s.end);
      EXPECT_EQ(s.frames.front().picture, step == CardStep::TurnOver ? back : face);
      EXPECT_EQ(s.frames.back().picture, face);
      if (step == CardStep::Away) {
        EXPECT_LT(s.frames.back().scale_x, 0.5f);
      }
    }
  }
  // Exactly the two runs the data set gives the steps.
  std::set<std::uint32_t> runs;
  for (std::uint32_t id = 0x50008; id <= 0x50057; ++id) runs.insert(id);
  for (std::uint32_t id = 0x50059; id <= 0x50088; ++id) runs.insert(id);
  EXPECT_EQ(ids, runs);
  // Deck 1's first card and deck 2's last, as the bar numbers their steps.
  EXPECT_EQ(datawriter::CardStepId(0, CardStep::TurnOver), 0x50038u);
  EXPECT_EQ(datawriter::CardStepId(0, CardStep::Away), 0x50048u);
  EXPECT_EQ(datawriter::CardStepId(31, CardStep::Shown), 0x50017u);
  EXPECT_EQ(datawriter::CardStepId(31, CardStep::Away), 0x50088u);
}

TEST(Cards, OpeningsRiseFromWhereTheirPresetShowsTheDeck) {
  std::set<std::pair<std::int32_t, std::int32_t>> starts[2];
  for (int deck = 0; deck < 2; ++deck)
    for (int preset = 0; preset < 39; ++preset) {
      SCOPED_TRACE("deck " + std::to_string(deck) + ", preset " + std::to_string(preset));
      const Sequence s = CardSequence(datawriter::kCardOpeningIds[deck] + preset);
      ASSERT_GE(s.frames.size(), 2u);
      EXPECT_GT(s.end, 0);
      for (const Shown& f : s.frames) EXPECT_EQ(f.picture, datawriter::kCardBackIds + deck);
      const Shown &first = s.frames.front(), &last = s.frames.back();
      EXPECT_TRUE(first.x >= 0 && first.x <= 800 && first.y >= 0 && first.y <= 450);
      EXPECT_LT(first.scale_x, 0.5f) << "small on its deck";
      // It ends where the next step turns the card over.
      EXPECT_EQ(last.x, datawriter::kCardCentreX);
      EXPECT_EQ(last.y, datawriter::kCardCentreY);
      EXPECT_FLOAT_EQ(last.scale_x, 1.0f);
      starts[deck].insert({first.x, first.y});
    }
  // The view decides where a deck is: the presets do not share one start.
  EXPECT_GT(starts[0].size(), 10u);
  EXPECT_GT(starts[1].size(), 10u);
  EXPECT_NE(starts[0], starts[1]);
}

TEST(Cards, FacesCarryTheirDecksWording) {
  const datawriter::TextTable texts = Texts();
  datawriter::Item a, b;
  std::string error;
  // The bank page's payout cards are the faces of cards 5 and 71.
  ASSERT_TRUE(datawriter::CardItem(0x50818, ESTATORY_CONTENT_DIR, texts, &a, &error)) << error;
  ASSERT_TRUE(datawriter::CardItem(datawriter::kCardFaceIds + 4, ESTATORY_CONTENT_DIR, texts, &b, &error)) << error;
  EXPECT_EQ(a.bytes, b.bytes);
  ASSERT_TRUE(datawriter::CardItem(0x508F1, ESTATORY_CONTENT_DIR, texts, &a, &error)) << error;
  ASSERT_TRUE(datawriter::CardItem(datawriter::kCardFaceIds + 22, ESTATORY_CONTENT_DIR, texts, &b, &error)) << error;
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_FALSE(datawriter::CardItem(datawriter::kCardBackIds + 2, ESTATORY_CONTENT_DIR, texts, &a, &error));
  EXPECT_FALSE(datawriter::CardItem(0x50058, ESTATORY_CONTENT_DIR, texts, &a, &error));

  std::string source;
  datawriter::TextTable cards;
  ASSERT_TRUE(datawriter::ReadTextFile(ESTATORY_CONTENT_DIR "/cards_en.tsv", &source));
  ASSERT_TRUE(datawriter::ParseTextTable(source, &cards, &error)) << error;
  EXPECT_TRUE(
      MatchesGolden("cards/card_5_face", datawriter::ToRgbaImage(datawriter::CardFacePicture(4, cards.at(5), texts))));
  EXPECT_TRUE(MatchesGolden("cards/card_73_face",
                            datawriter::ToRgbaImage(datawriter::CardFacePicture(24, cards.at(73), texts))));
  EXPECT_TRUE(MatchesGolden("cards/deck_2_back", datawriter::ToRgbaImage(datawriter::CardBackPicture(1, texts))));
}

}  // namespace

namespace {

// The Spanish board's names keep their accents from the text table to the
// board pictures, the deeds and the spoken names, and the deeds' font draws
// the accented letters.
TEST(Deeds, TheSpanishBoardKeepsItsAccentsEverywhere) {
  constexpr int kBoard = 3, kSquare = 5;  // Estación Sur
  const datawriter::TextTable texts = Texts();
  const std::u16string name = texts.at(1001 + 42 * kBoard + kSquare);
  EXPECT_EQ(name, u"Estaci\u00F3n Sur");
  // No name of the board spells a word without the accent it takes.
  for (int square = 0; square < 41; ++square) {
    const std::string n = plat::WideToUtf8(texts.at(static_cast<std::uint32_t>(1001 + 42 * kBoard + square)));
    for (const char* bare : {"Estacion", "Pequena", "Electrica", "Callejon", "del Rio", "Marques"})
      EXPECT_EQ(n.find(bare), std::string::npos) << n;
  }
  meshwriter::BoardDescription board;
  std::string error;
  ASSERT_TRUE(datawriter::LoadBoardDescription(ESTATORY_CONTENT_DIR, texts, kBoard, &board, &error)) << error;
  EXPECT_EQ(board.squares[kSquare].name, name) << "the board pictures' name";
  datawriter::DeedRecord deed;
  const int lot = square_lot_index[kSquare];
  ASSERT_TRUE(datawriter::DeedRecordOf(0x50CD0 + lot + 28 * kBoard, ESTATORY_CONTENT_DIR, texts, &deed, &error));
  EXPECT_EQ(deed.name, name);
  std::vector<datawriter::ManifestEntry> entries;
  std::map<std::uint32_t, datawriter::SpeechJob> jobs;
  std::string manifest;
  ASSERT_TRUE(datawriter::ReadTextFile(ESTATORY_CONTENT_DIR "/manifest.tsv", &manifest));
  ASSERT_TRUE(datawriter::ParseManifest(manifest, &entries, &error)) << error;
  ASSERT_TRUE(datawriter::VoiceJobs(entries, ESTATORY_CONTENT_DIR, &jobs, &error)) << error;
  EXPECT_EQ(jobs.at(0xA0968 + 41 * kBoard + kSquare).text, plat::WideToUtf8(name)) << "the spoken name";
  // The accent is drawn: the picture differs from the bare spelling's.
  const datawriter::TextStyle style{"Arial", 13, true};
  for (const auto& [with, without] :
       {std::pair{u"Estaci\u00F3n", u"Estacion"}, {u"Peque\u00F1a", u"Pequena"}, {u"El\u00E9ctrica", u"Electrica"}}) {
    EXPECT_EQ(datawriter::TextWidth(with, style), datawriter::TextWidth(without, style));
    EXPECT_NE(datawriter::LabelPicture(90, 24, with, style, 0x000000, 0xFFFFFF).indices,
              datawriter::LabelPicture(90, 24, without, style, 0x000000, 0xFFFFFF).indices);
  }
}

}  // namespace
