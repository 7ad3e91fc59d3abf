/*
 * Turns the content folder into the game's data files. BuildDataSet reads the manifest, makes an
 * item for each data ID, packs it and puts it in the list of its group (the ID's high 16 bits) at
 * the index in the low 16 bits; each list then becomes one file. The text table is shared state:
 * the "texts" entry fills it and labels and front-end items read it, so that entry must come
 * before them in the manifest. Deeds and cards are made last, in parallel, when the table no
 * longer changes. The parsers stop at the first fault and report its line.
 */
#include "tools/datamaker/DataSet.h"

#include <charconv>
#include <cstdio>
#include <set>
#include <sstream>

#include "TrevLib/L_Types.h"
#include "game/core/DataFiles.h"
#include "platform/process.h"
#include "platform/wstr.h"
#include "tools/meshwriter/BoardModel.h"
#include "tools/meshwriter/Canvas.h"
#include "tools/datamaker/CardPictures.h"
#include "tools/datamaker/ChatPictures.h"
#include "tools/datamaker/DeedPictures.h"
#include "tools/datawriter/ItemPack.h"
#include "tools/datamaker/TabPictures.h"
#include "tools/datamaker/AuctionPictures.h"
#include "tools/datamaker/TradePictures.h"
#include "tools/datamaker/BarPictures.h"
#include "tools/datamaker/StatusPictures.h"
#include "tools/datamaker/TradeInputPictures.h"
#include "tools/datamaker/FrontPictures.h"
#include "tools/datamaker/DiceSequences.h"
#include "tools/datamaker/Placeholders.h"
#include "tools/meshwriter/Models.h"
#include "tools/datawriter/Synth.h"
#include "tools/datamaker/TextPicture.h"
#include "tools/datamaker/TokenMoves.h"
#include "tools/datamaker/Voices.h"

namespace datawriter {

std::vector<DataFileName> DataFileNames() {
  std::vector<DataFileName> names;
  for (const GAME_DataFileRecord& f : game_data_files) names.push_back({f.group, f.name});
  for (const GAME_DataFileRecord& f : game_language_files) {
    char name[32];
    // A language file's name is itself a printf format that takes the language; a result longer
    // than 31 characters would be cut.
    std::snprintf(name, sizeof name, f.name, GAME_BUILT_LANGUAGE);
    names.push_back({f.group, name});
  }
  return names;
}

// The lines are views into text, which must outlive them. Empty lines are kept so that callers can
// count line numbers: "a\n\nb\n" gives "a", "" and "b", with no extra line after the last break.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// There is at least one field, even for an empty line, so callers may read fields[0] unchecked. A
// tab at the end gives an empty last field. The fields are views into line.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

bool ReadTextFile(const std::string& path, std::string* text) {
  Bytes bytes;
  if (!ReadFile(path, &bytes)) return false;
  text->assign(bytes.begin(), bytes.end());
  return true;
}

namespace {

constexpr std::uint32_t kTextIndexId = LANG_TEXT_INDEX_ID;
constexpr std::uint16_t kTextGroup = LANG_GROUP_TEXTS;

// Takes decimal or 0x numbers and refuses signs, overflow and anything left after the digits. A
// refused "12ab" has still set *value to 12, so callers must not use it after false.
bool ParseNumber(std::string_view s, std::uint32_t* value) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value, base);
  return ec == std::errc() && end == s.data() + s.size();
}

bool ParseInt(const std::string& s, int low, int high, int* value) {
  std::uint32_t v = 0;
  // The limits are compared as unsigned numbers, so low and high must not be negative.
  if (!ParseNumber(s, &v) || v < static_cast<std::uint32_t>(low) || v > static_cast<std::uint32_t>(high)) return false;
  *value = static_cast<int>(v);
  return true;
}

std::string Where(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }


// A colour of its own for each placeholder, so they can be told apart.
std::uint32_t PlaceholderColour(std::uint32_t id) {
  // Multiplying spreads neighbouring IDs far apart, and the shift brings high bits down into the
  // colour. The masks then hold each channel to 0x40-0x7F, so no placeholder is black or bright.
  // The same ID gives the same colour in every build.
  std::uint32_t h = id * 2654435761u;
  h ^= h >> 15;
  return (h & 0x7F7F7F) | 0x404040;
}

}  // namespace

void PaintBoardText(meshwriter::Canvas& c, int x0, int y0, int x1, int y1, std::u16string_view text, std::uint32_t rgb,
                    double stretch, int points) {
  // The text is laid out in a box that is 1/stretch as high and its rows are repeated when
  // painted, which makes the letters taller without making them wider. A box of 60 rows at stretch
  // 1.5 is laid out in 40.
  const int w = x1 - x0, h = static_cast<int>((y1 - y0) / stretch);
  if (w <= 0 || h <= 0 || text.empty()) return;
  TextStyle style;
  style.smooth = true;
  // Tries one point less each time until the wrapped lines fit in height and width. The width is
  // tested as well because a single long word cannot be wrapped. Size 4 is not tested: it is what
  // remains when 5 does not fit, and the text is then drawn at 4 anyway.
  for (style.points = points; style.points > 4; --style.points) {
    const std::vector<std::u16string> lines = WrapText(text, style, w);
    bool fits = TextLineHeight(style) * static_cast<int>(lines.size()) <= h;
    for (const std::u16string& line : lines) fits = fits && TextWidth(line, style) <= w;
    if (fits) break;
  }
  plat::RgbaImage ink;
  ink.width = w, ink.height = h;
  ink.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
  // The white is of no account, since only the alpha of the ink is read below, as coverage.
  if (!DrawText(&ink, {0, 0, w, h, TextAlign::Centre}, text, style, 0xFFFFFF)) return;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // h was rounded down, so the last rows can map past it: 5 rows at stretch 1.7 give h = 2,
      // and row 4 would read row 2. The limit makes it repeat row 1.
      const int ty = std::min(h - 1, static_cast<int>((y - y0) / stretch));
      // Coverage in quarters keeps the palette small.
      const int a = (ink.pixels[(static_cast<std::size_t>(ty) * w + (x - x0)) * 4 + 3] + 32) / 64;
      // Pixels without ink keep what is under them, and the parts of a box beyond the canvas are
      // dropped.
      if (a == 0 || x < 0 || y < 0 || x >= c.width() || y >= c.height()) continue;
      const std::uint32_t under = c.At(x, y);
      std::uint32_t mixed = 0;
      // Each channel is mixed by quarters: 200 over 100 with a = 1 gives (200 + 300) / 4 = 125.
      for (int sh = 0; sh < 24; sh += 8)
        mixed |= static_cast<std::uint32_t>((((rgb >> sh) & 0xFF) * a + ((under >> sh) & 0xFF) * (4 - a)) / 4) << sh;
      c.Set(x, y, mixed);
    }
}

// Reads the squares from board.tsv and puts in the city's names from the text table, so the table
// must already be filled. On false the board may be partly filled.
bool LoadBoardDescription(const std::string& content_dir, const TextTable& texts, int city,
                          meshwriter::BoardDescription* board, std::string* error) {
  std::string text;
  if (!ReadTextFile(content_dir + "/board.tsv", &text)) {
    *error = "cannot read board.tsv";
    return false;
  }
  if (!meshwriter::ParseBoard(text, board, error)) return false;
  board->city = city;
  for (std::uint32_t square = 0; square < 40; ++square) {
    // Each city has a block of 42 texts, of which the first 40 are its squares: city 1, square 5
    // is text 1048. A text of "*" means that the city uses the name of city 0, here text 1006.
    auto name = texts.find(1001 + 42 * static_cast<std::uint32_t>(city) + square);
    if (name != texts.end() && name->second == u"*") name = texts.find(1001 + square);
    if (name == texts.end()) {
      *error = "no text for the name of square " + std::to_string(square);
      return false;
    }
    board->squares[square].name = name->second;
  }
  return true;
}

bool BoardMesh(int n, const std::string& content_dir, const TextTable& texts, Bytes* out, std::string* error,
               int city) {
  meshwriter::BoardDescription board;
  // A city outside 0-10 asks for the default of the mesh: city 1 for meshes 0 and 1, city 0 for
  // the others.
  if (city < 0 || city > 10) city = n < 2 ? 1 : 0;
  return LoadBoardDescription(content_dir, texts, city, &board, error) &&
         meshwriter::BoardModel(n, board, PaintBoardText, out, error);
}

namespace {

// The item a manifest entry makes; false with a message on a fault.
bool MakeItem(const ManifestEntry& e, std::uint32_t id, const std::string& content_dir, Item* item, TextTable* texts,
              std::string* error) {
  // Each branch checks its parameters before it makes anything and returns false with the manifest
  // line in the message. id is the one item to make, while e may cover a run, so the kinds that
  // differ along a run work from id - e.id.
  const auto& p = e.parameters;
  auto size_params = [&](int* w, int* h) {
    if (p.size() < 2 || !ParseInt(p[0], 1, 4096, w) || !ParseInt(p[1], 1, 4096, h)) {
      *error = Where(e.line, e.kind + " needs a width and a height of 1-4096");
      return false;
    }
    return true;
  };
  int w = 0, h = 0;
  const std::uint32_t colour = PlaceholderColour(id);
  if (e.kind == "rendered") {
    // Made by the view builder; without its packs, a placeholder of the size.
    if (!size_params(&w, &h)) return false;
    *item = Item{LE_DATA_DataUAP, UapPicture(PlainPicture(w, h, colour))};
  } else if (e.kind == "uap") {
    int x = 0, y = 0;
    if (!size_params(&w, &h)) return false;
    // The offsets count only as a pair: with three parameters the third is not looked at and both
    // stay 0.
    if (p.size() >= 4) {
      std::istringstream xs(p[2]), ys(p[3]);
      if (!(xs >> x) || !(ys >> y) || x < -32768 || x > 65535 || y < -32768 || y > 65535) {
        *error = Where(e.line, "uap offsets must be numbers");
        return false;
      }
    }
    std::uint32_t flags = 0;
    // "keyed" is also what an entry without a fifth parameter gets, with flags 0.
    if (p.size() >= 5) {
      if (p[4] == "opaque") flags = 1;
      else if (p[4] == "translucent") flags = 2;
      else if (p[4] != "keyed") {
        *error = Where(e.line, "uap drawing must be keyed, opaque or translucent");
        return false;
      }
    }
    *item = Item{LE_DATA_DataUAP, UapPicture(PlainPicture(w, h, colour), flags, flags == 2 ? 2 : 0, x, y)};
  } else if (e.kind == "bmp" || e.kind == "gpic" || e.kind == "gtxr") {
    if (!size_params(&w, &h)) return false;
    // Only gpic and gtxr choose a form; a bmp entry is made as bmp24 whatever follows its size.
    const std::string form = p.size() >= 3 && e.kind != "bmp" ? p[2] : "bmp24";
    const IndexedPicture picture = PlainPicture(w, h, colour);
    Bytes bytes;
    if (form == "bmp24") bytes = BmpPicture(picture, 24);
    else if (form == "bmp24down") bytes = BmpPicture(picture, 24, true);
    else if (form == "bmp8") bytes = BmpPicture(picture, 8);
    else if (form == "uap") bytes = UapPicture(picture);
    else {
      *error = Where(e.line, e.kind + " form must be bmp24, bmp24down, bmp8 or uap");
      return false;
    }
    *item = Item{e.kind == "bmp"    ? LE_DATA_DataBMP
                 : e.kind == "gpic" ? LE_DATA_DataGBMPicture
                                    : LE_DATA_DataGBMTexture,
                 bytes};
  } else if (e.kind == "pointer") {
    if (p.size() != 1 || p[0] != "arrow") {
      *error = Where(e.line, "pointer takes its shape: arrow");
      return false;
    }
    *item = Item{LE_DATA_DataUAP, UapPicture(ArrowPointerPicture())};
  } else if (e.kind == "label") {
    if (!size_params(&w, &h)) return false;
    TextStyle style;
    std::uint32_t text = 0, fg = 0x000000, bg = 0xFFFFFF, frame = 0, points = 12;
    bool have_text = false;
    // The parameters after the size may come in any order, and a repeated one replaces the earlier
    // value.
    for (std::size_t i = 2; i < p.size(); ++i) {
      const std::string& param = p[i];
      const std::size_t eq = param.find('=');
      const std::string key = param.substr(0, eq == std::string::npos ? param.size() : eq);
      const std::string_view value = eq == std::string::npos ? std::string_view()
                                                             : std::string_view(param).substr(eq + 1);
      bool ok = true;
      // bold and italic stand alone, and the other keys need a value. Colours are exactly six
      // hexadecimal digits without 0x, which is put in front here for ParseNumber. The frame must
      // leave something inside it: a label of 40 x 20 takes at most 9.
      if (key == "bold" || key == "italic") {
        ok = eq == std::string::npos;
        (key == "bold" ? style.bold : style.italic) = true;
      } else if (key == "text") ok = (have_text = ParseNumber(value, &text));
      else if (key == "points") ok = ParseNumber(value, &points) && points >= 4 && points <= 72;
      else if (key == "frame")
        ok = ParseNumber(value, &frame) && frame * 2 < static_cast<std::uint32_t>(std::min(w, h));
      else if (key == "fg" || key == "bg")
        ok = ParseNumber("0x" + std::string(value), key == "fg" ? &fg : &bg) && value.size() == 6;
      else if (key == "face") style.face = std::string(value);
      else ok = false;
      if (!ok || (key == "face" && value.empty())) {
        *error = Where(e.line,
                       "label takes text=NUMBER, points=4-72, bold, italic, face=NAME, fg=RRGGBB, "
                       "bg=RRGGBB and frame=N");
        return false;
      }
    }
    // Finds only texts that an earlier "texts" entry has loaded, so a label placed before that
    // entry fails here.
    const auto found = texts->find(text);
    if (!have_text || found == texts->end()) {
      *error = Where(e.line, "label needs text=NUMBER of a text of the table");
      return false;
    }
    style.points = static_cast<int>(points);
    *item = Item{LE_DATA_DataUAP,
                 UapPicture(LabelPicture(w, h, found->second, style, fg, bg, static_cast<int>(frame)))};
  } else if (e.kind == "wave") {
    int ticks = 0;
    if (p.empty() || !ParseInt(p[0], 1, 60 * 600, &ticks)) {
      *error = Where(e.line, "wave needs a length of 1-36000 ticks");
      return false;
    }
    *item = Item{LE_DATA_DataWave, WaveSilence(ticks)};
  } else if (e.kind == "sound") {
    std::string text, why;
    SoundTable sounds;
    Bytes wave;
    if (p.size() != 1) {
      *error = Where(e.line, "sound takes the name of a sound of sounds.tsv");
      return false;
    }
    // The steps run in order and stop at the first failure. An empty why therefore means that the
    // file could not be read, since the other two steps give their own reason.
    if (!ReadTextFile(content_dir + "/sounds.tsv", &text) || !ParseSoundTable(text, &sounds, &why) ||
        !MakeSound(sounds, p[0], &wave, &why)) {
      *error = Where(e.line, why.empty() ? "cannot read sounds.tsv" : why);
      return false;
    }
    *item = Item{LE_DATA_DataWave, wave};
  } else if (e.kind == "chunky") {
    std::uint32_t show = 0, end = 0, mode = 2;
    for (const std::string& param : p) {
      const std::size_t eq = param.find('=');
      // A parameter without "=" gets an empty key, which matches no name and so ends in the error
      // below.
      const std::string key = param.substr(0, eq == std::string::npos ? 0 : eq);
      std::uint32_t* value = key == "show" ? &show : key == "end" ? &end : key == "mode" ? &mode : nullptr;
      // The value is parsed straight into the variable its key chose, and its address then tells
      // which limit applies. show has no limit of its own here.
      if (value == nullptr || !ParseNumber(std::string_view(param).substr(eq + 1), value) ||
          (value == &mode && mode > 3) || (value == &end && end > 0xFFFFFF)) {
        *error = Where(e.line, "chunky takes end=TICKS, mode=0-3 and show=DATA_ID");
        return false;
      }
    }
    *item = Item{LE_DATA_DataChunky, ChunkySequence(show, end, mode)};
  } else if (e.kind == "tokenmoves" || e.kind == "escort") {
    // The run lists the moves of token 0 first, then those of token 1, and so on: dividing n by
    // kMovesPerToken gives the token and the remainder its move. Changing the first ID of the run
    // shifts every sequence.
    const int n = static_cast<int>(id - e.id);  // the item's place in its run
    if (e.kind == "escort" ? n >= tokenmoves::kEscortSequences : n >= 11 * tokenmoves::kMovesPerToken) {
      *error = Where(e.line, "tokenmoves runs over 11 x 99 items, escort over 6");
      return false;
    }
    *item = Item{LE_DATA_DataChunky,
                 e.kind == "escort"
                     ? tokenmoves::EscortSequence(n)
                     : tokenmoves::TokenMoveSequence(n / tokenmoves::kMovesPerToken, n % tokenmoves::kMovesPerToken)};
  } else if (e.kind == "hmd") {
    const int n = static_cast<int>(id - e.id);  // the item's place in its run
    const std::string model = p.empty() ? "" : p[0];
    Bytes bytes;
    // Without a parameter the item is a triangle in the placeholder colour. The models that come
    // in runs take n as their index and are bounded by their own counts, so a run that is too long
    // ends in the error below.
    if (model.empty()) {
      bytes = HmdTriangle(colour);
    } else if (model == "house" || model == "hotel") {
      bytes = model == "house" ? meshwriter::HouseModel() : meshwriter::HotelModel();
    } else if (model == "board" && n < meshwriter::kBoardMeshes) {
      // Kept in a variable because it must last through the BoardMesh call; its scope ends with
      // this branch.
      const ScaledPrint board_print;  // the squares' print, seen at the board's scale
      if (!BoardMesh(n, content_dir, *texts, &bytes, error)) {
        *error = Where(e.line, *error);
        return false;
      }
    } else if (model == "token" && n < meshwriter::kTokens) {
      bytes = meshwriter::TokenModel(n);
    } else if (model == "shadow" && n < meshwriter::kTokens) {
      bytes = meshwriter::TokenShadowModel(n);
    } else if (model == "marker" && n < meshwriter::kTokens) {
      bytes = meshwriter::TokenMarkerModel(n);
    } else if ((model == "owner" || model == "mortgaged") && n < 6) {
      bytes = meshwriter::OwnerMarkerModel(n, model == "mortgaged");
    } else if (model == "die" && n == 0) {
      bytes = meshwriter::DieModel();
    } else if (model == "escort" && n == 0) {
      bytes = tokenmoves::EscortModel();
    } else {
      *error = Where(e.line,
                     "hmd takes no parameter (a placeholder), house, hotel, die, or a run of board (4), "
                     "token, shadow, marker (11), owner or mortgaged (6), escort");
      return false;
    }
    *item = Item{LE_DATA_DataHMD, bytes};
  } else if (e.kind == "chat") {
    IndexedPicture picture;
    // The test for parameters comes first, so ChatPicture is not run for an entry that is wrong
    // anyway.
    if (!p.empty() || !ChatPicture(id, &picture)) {
      *error = Where(e.line, "chat takes no parameter and names the chat pictures 0x200A3-0x200C5");
      return false;
    }
    *item = Item{LE_DATA_DataUAP, UapPicture(picture)};
  } else if (e.kind == "tabs") {
    if (!p.empty() || !TabItem(id, item)) {
      *error = Where(e.line, "tabs takes no parameter and names the tab pictures of the status panel and the menu");
      return false;
    }
  } else if (e.kind == "front") {
    if (!p.empty() || !FrontItem(id, *texts, item)) {
      *error = Where(e.line, "front takes no parameter and names the front end's pictures and sequences");
      return false;
    }
  } else if (e.kind == "bar") {
    std::string why;
    if (!p.empty() || !BarItem(id, content_dir, item, &why)) {
      *error = Where(e.line, "bar takes no parameter and names the control bar's pictures and sequences: " + why);
      return false;
    }
  } else if (e.kind == "status") {
    std::string why;
    if (!p.empty() || !StatusItem(id, content_dir, item, &why)) {
      *error = Where(e.line, "status takes no parameter and names the status panel's pictures: " + why);
      return false;
    }
  } else if (e.kind == "tradeinput") {
    std::string why;
    if (!p.empty() || !TradeInputItem(id, item, &why)) {
      *error = Where(e.line, "tradeinput takes no parameter and names the trade screen's input pictures: " + why);
      return false;
    }
  } else if (e.kind == "auction") {
    std::string why;
    if (!p.empty() || !AuctionItem(id, item, &why)) {
      *error = Where(e.line,
                     "auction takes no parameter and names the auction screen's pictures and sequences: " + why);
      return false;
    }
  } else if (e.kind == "trade") {
    std::string why;
    if (!p.empty() || !TradeItem(id, item, &why)) {
      *error = Where(e.line, "trade takes no parameter and names the trade screen's pictures and sequences: " + why);
      return false;
    }
  } else if (e.kind == "deed" || e.kind == "card") {
    // why takes the maker's own reason, which is joined to the message so that the manifest line
    // and the cause are reported together.
    std::string why;
    if (!p.empty() || !(e.kind == "deed" ? DeedItem(id, content_dir, *texts, item, &why)
                                         : CardItem(id, content_dir, *texts, item, &why))) {
      *error = Where(e.line, e.kind + " takes no parameter and names the " +
                                 (e.kind == "deed" ? "title deeds" : "card pictures and sequences") + ": " + why);
      return false;
    }
  } else if (e.kind == "dice") {
    const int n = static_cast<int>(id - e.id);  // the item's place in its run
    const std::string what = p.size() == 1 ? p[0] : "";
    // 72 is 6 x 6 pairs at two items each, the odd one left empty. n = 30 gives d1 = 30 / 12 + 1 =
    // 3 and d2 = 6 / 2 + 1 = 4.
    if ((what == "throw" || what == "rest") && n < 72) {
      // Pairs at every second item: d1 by twelve, d2 by two.
      const int d1 = n / 12 + 1, d2 = n % 12 / 2 + 1;
      *item = n % 2 ? Item{}
                    : Item{LE_DATA_DataChunky, what == "throw" ? DiceThrowSequence(d1, d2) : DiceRestSequence(d1, d2)};
    } else if (what == "face" && n < 6) {
      *item = Item{LE_DATA_DataChunky, ChunkySequence(kDieFacePictureIds + static_cast<std::uint32_t>(n))};
    } else if (what == "picture" && n < 6) {
      *item = Item{LE_DATA_DataUAP, UapPicture(DieFacePicture(n + 1), 0, 0, kDieFaceX, kDieFaceY)};
    } else if (what == "prompt" && n == 0) {
      *item = Item{LE_DATA_DataChunky, DicePromptSequence()};
    } else {
      *error = Where(e.line, "dice takes throw or rest (a run of 72), face or picture (6) or prompt (1)");
      return false;
    }
  } else if (e.kind == "empty") {
    *item = Item{};
  } else if (e.kind == "file") {
    int type = 0;
    Bytes bytes;
    if (p.size() < 2 || !ParseInt(p[1], 0, LE_DATA_DATA_TYPE_COUNT - 1, &type)) {
      *error = Where(e.line, "file needs a file name and a data type 0-17");
      return false;
    }
    // An empty file counts as a fault too, so an item without data has to be asked for with the
    // kind "empty".
    if (!ReadFile(content_dir + "/" + p[0], &bytes) || bytes.empty()) {
      *error = Where(e.line, "cannot read " + p[0]);
      return false;
    }
    *item = Item{type, std::move(bytes)};
  } else if (e.kind == "texts") {
    std::string text;
    // The entry must begin at the index's own ID, since the texts get their places from
    // LanguageTextItems and not from the manifest.
    if (e.id != kTextIndexId || p.empty()) {
      *error = Where(e.line, "texts makes the text index 0x90000 from a table");
      return false;
    }
    if (!ReadTextFile(content_dir + "/" + p[0], &text)) {
      *error = Where(e.line, "cannot read " + p[0]);
      return false;
    }
    std::string table_error;
    // Only the shared table is filled here and *item is left alone; BuildDataSet makes the text
    // items from the table at the end. The message names the table's file, not the manifest line.
    if (!ParseTextTable(text, texts, &table_error)) {
      *error = p[0] + ": " + table_error;
      return false;
    }
  } else {
    *error = Where(e.line, "unknown kind \"" + e.kind + "\"");
    return false;
  }
  return true;
}

}  // namespace

// A line holds tab-separated fields: the ID or run, the kind, the parameters, a note that is not
// read, and an optional unshown=REASON. Lines that are empty or begin with "#" are skipped but
// still counted. On false, entries holds the lines before the fault.
bool ParseManifest(std::string_view text, std::vector<ManifestEntry>* entries, std::string* error) {
  entries->clear();
  std::set<std::uint32_t> seen;
  int number = 0;
  for (std::string_view line : SplitLines(text)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string_view> fields = SplitTabs(line);
    ManifestEntry e;
    e.line = number;
    const std::string_view ids = fields[0];
    const std::size_t dash = ids.find('-');
    // Without a dash the whole field is parsed twice, so a single ID becomes a run of one with
    // last_id equal to id.
    if (fields.size() < 2 || !ParseNumber(ids.substr(0, dash), &e.id) ||
        !ParseNumber(dash == std::string_view::npos ? ids : ids.substr(dash + 1), &e.last_id)) {
      *error = Where(number, "expected a data ID (or a run first-last) and a kind");
      return false;
    }
    const std::uint32_t group = e.id >> 16;
    // The high 16 bits are the group, from 1 to 15, and a run must stay inside one because each
    // group is a file of its own. 0x50010-0x50013 is a run of four in group 5; 0x5FFFF-0x60000 is
    // refused.
    if (group == 0 || group > 15 || (e.last_id >> 16) != group || e.last_id < e.id) {
      *error = Where(number, "data IDs outside the data-file groups, or a run across groups");
      return false;
    }
    // IDs are noted one by one, so overlapping runs are found as well as equal lines. BuildDataSet
    // relies on this: two entries with one ID would write the same slot.
    for (std::uint32_t id = e.id; id <= e.last_id; ++id) {
      if (!seen.insert(id).second) {
        *error = Where(number, "data ID listed twice");
        return false;
      }
    }
    e.kind = std::string(fields[1]);
    if (fields.size() > 2) {
      // Parameters are split at white space, so none of them can contain a space.
      std::istringstream words{std::string(fields[2])};
      for (std::string word; words >> word;) e.parameters.push_back(word);
    }
    if (fields.size() > 4) {
      constexpr std::string_view kUnshown = "unshown=";
      // The reason must not be empty, and nothing may follow it.
      if (fields.size() > 5 || fields[4].substr(0, kUnshown.size()) != kUnshown ||
          fields[4].size() == kUnshown.size()) {
        *error = Where(number, "the field after the note is unshown=REASON");
        return false;
      }
      e.unshown = std::string(fields[4].substr(kUnshown.size()));
    }
    entries->push_back(std::move(e));
  }
  return true;
}

// Reads number<TAB>text lines and turns their escapes into characters. The table is emptied first,
// so a second call replaces the texts and does not add to them.
bool ParseTextTable(std::string_view text, TextTable* table, std::string* error) {
  table->clear();
  int number = 0;
  for (std::string_view line : SplitLines(text)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    // Only the first tab separates, so further tabs belong to the text.
    const std::size_t tab = line.find('\t');
    std::uint32_t key = 0;
    if (tab == std::string_view::npos || !ParseNumber(line.substr(0, tab), &key)) {
      *error = Where(number, "expected number<TAB>text");
      return false;
    }
    std::u16string wide;
    if (!plat::Utf8ToWideChecked(line.substr(tab + 1), &wide)) {
      *error = Where(number, "text is not UTF-8");
      return false;
    }
    std::u16string out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
      if (wide[i] != u'\\') {
        out.push_back(wide[i]);
        continue;
      }
      // Steps over the backslash to the letter after it; a backslash that ends the line has none
      // and is refused.
      if (++i >= wide.size()) {
        *error = Where(number, "escape at the end of the line");
        return false;
      }
      const char16_t c = wide[i];
      int digits = 0;
      switch (c) {
        case u'n':
          out.push_back(u'\n');
          break;
        case u'r':
          out.push_back(u'\r');
          break;
        case u't':
          out.push_back(u'\t');
          break;
        case u'\\':
          out.push_back(u'\\');
          break;
        case u'x':
          digits = 2;
          break;
        case u'u':
          digits = 4;
          break;
        default:
          *error = Where(number, "unknown escape");
          return false;
      }
      if (digits == 0) continue;
      std::string hex;
      for (int k = 0; k < digits && i + 1 < wide.size(); ++k) hex.push_back(static_cast<char>(wide[++i]));
      std::uint32_t v = 0;
      const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
      // All the digits must be hexadecimal, and a value of 0 is refused, so no escape can put a
      // zero character into a text.
      if (static_cast<int>(hex.size()) != digits || ec != std::errc() || end != hex.data() + hex.size() || v == 0) {
        *error = Where(number, "bad hexadecimal escape");
        return false;
      }
      out.push_back(static_cast<char16_t>(v));
    }
    // emplace leaves an existing entry alone and says so, which is how a number listed twice is
    // found.
    if (!table->emplace(key, std::move(out)).second) {
      *error = Where(number, "text number " + std::to_string(key) + " listed twice");
      return false;
    }
  }
  return true;
}

// Item 0 is kept for the index and the texts follow from item 1 in the table's order. The index
// pairs each text number with its item's place, stored in 16 bits, so the table must stay below
// 65536 texts.
std::vector<Item> LanguageTextItems(const TextTable& table) {
  std::vector<Item> items(1);
  std::vector<std::pair<std::uint32_t, std::uint16_t>> index;
  for (const auto& [number, text] : table) {
    // Noted before the push, when the size is still the place the text is about to take.
    index.emplace_back(number, static_cast<std::uint16_t>(items.size()));
    items.push_back(Item{LE_DATA_DataString, WideText(text)});
  }
  // Can only be made now, when the index holds all the texts.
  items[0] = Item{LE_DATA_DataIndexTable, IndexTable(std::move(index))};
  return items;
}

namespace {

bool LoadManifest(const std::string& content_dir, std::vector<ManifestEntry>* entries, std::string* error) {
  std::string manifest_text;
  if (!ReadTextFile(content_dir + "/manifest.tsv", &manifest_text)) {
    *error = "cannot read manifest.tsv";
    return false;
  }
  if (!ParseManifest(manifest_text, entries, error)) {
    *error = "manifest.tsv: " + *error;
    return false;
  }
  return true;
}

// Makes the clips of all spoken entries in one call, then packs them in parallel and adds them to
// items under their data IDs.
bool MakePackedVoices(const std::vector<ManifestEntry>& entries, const std::string& content_dir,
                      const std::string& voice_cache_dir, PackedItems* items, std::string* error) {
  std::map<std::uint32_t, Bytes> voices;
  if (!MakeVoiceItems(entries, content_dir, voice_cache_dir, &voices, error)) {
    *error = "manifest.tsv: " + *error;
    return false;
  }
  // The spoken clips are many and large: packed on every processor.
  std::vector<std::pair<std::uint32_t, PackedItem>> packed_voices;
  // All the slots exist before the work starts, so each task writes only its own element and the
  // vector does not move under the others. The map of voices is only read meanwhile.
  for (const auto& [id, wave] : voices) packed_voices.push_back({id, PackedItem{}});
  ParallelFor(packed_voices.size(), plat::UsableProcessors(), [&](std::size_t i) {
    packed_voices[i].second = Pack(Item{LE_DATA_DataWave, voices.at(packed_voices[i].first)});
  });
  items->insert(packed_voices.begin(), packed_voices.end());
  return true;
}

bool IsVoiceKind(const std::string& kind) { return IsSpokenKind(kind); }

// An item made with the check that no text in it is too small to read on
// the screen that shows it.
bool MakeScreenItem(const ManifestEntry& e, std::uint32_t id, const std::string& content_dir, Item* item,
                    TextTable* texts, std::string* error) {
  // Empties the list of whatever was drawn before, so that the list taken after MakeItem speaks of
  // this item alone.
  TakeSmallTexts();
  if (!MakeItem(e, id, content_dir, item, texts, error)) return false;
  const std::vector<std::string> small = TakeSmallTexts();
  if (small.empty()) return true;
  char hex[16];
  // Written in hexadecimal, the way data IDs are usually given in the manifest, to make the entry
  // easy to find.
  std::snprintf(hex, sizeof hex, "0x%X", id);
  *error = Where(e.line, std::string("item ") + hex + " draws " + small.front() + ", below the " +
                             std::to_string(kSmallestScreenPoints) + " points a screen can show");
  return false;
}

}  // namespace

// Checks the manifest, makes the items of the wanted part and writes one file for each wanted
// group. *files is changed only after everything has succeeded, so a failed call leaves the
// caller's list as it was.
bool BuildDataSet(const std::string& content_dir, std::vector<DataSetFile>* files, std::string* error,
                  const std::string& voice_cache_dir, const std::string& rendered_dir, DataSetPart part) {
  std::vector<ManifestEntry> entries;
  if (!LoadManifest(content_dir, &entries, error)) return false;
  // The groups of the spoken clips; made apart, they hold nothing else.
  std::set<std::uint16_t> voice_groups;
  // Collected in a pass of its own because wanted() and the check for mixed groups need the whole
  // set, whatever the order of the entries.
  for (const ManifestEntry& e : entries)
    if (IsVoiceKind(e.kind)) voice_groups.insert(static_cast<std::uint16_t>(e.id >> 16));
  // Both sides of the comparison are yes or no: a group with voices is wanted when the part is
  // kVoices, and a group without them when it is not.
  const auto wanted = [&](std::uint16_t group) {
    return part == DataSetPart::kAll || (voice_groups.count(group) != 0) == (part == DataSetPart::kVoices);
  };
  std::vector<ManifestEntry> part_entries;  // those of the files this part makes
  for (const ManifestEntry& e : entries) {
    const auto group = static_cast<std::uint16_t>(e.id >> 16);
    // A file is written whole by one part, so in a split build a group of clips with another kind
    // in it could not be made: one part would lack the clips, the other the rest.
    if (part != DataSetPart::kAll && !IsVoiceKind(e.kind) && voice_groups.count(group)) {
      *error = "manifest.tsv: " +
               Where(e.line, "the data file of spoken clips holds only spoken clips (voice, names, cards)");
      return false;
    }
    if (wanted(group)) part_entries.push_back(e);
  }
  // Sees only the entries of this part and is told whether rendered packs are at hand.
  if (!CheckPlaceholders(part_entries, !rendered_dir.empty(), error)) {
    *error = "manifest.tsv: " + *error;
    return false;
  }
  PackedItems voice_items;
  if (part != DataSetPart::kAllButVoices &&
      !MakePackedVoices(entries, content_dir, voice_cache_dir, &voice_items, error))
    return false;
  PackedItems rendered;
  if (!rendered_dir.empty())
    for (const std::string& name : RenderedPackNames()) {
      Bytes pack;
      // The text for a file that cannot be read; once reading has worked, ReadItemPack can put its
      // own reason here.
      std::string why = "cannot read it";
      if (!ReadFile(rendered_dir + "/" + name, &pack) || !ReadItemPack(pack, &rendered, &why)) {
        *error = name + ": " + why;
        return false;
      }
    }
  std::map<std::uint16_t, std::vector<PackedItem>> groups;
  const std::vector<DataFileName> names = DataFileNames();
  // Naming the group creates its empty list. A group not found later therefore has no file, and a
  // file without any entries still gets written.
  for (const DataFileName& f : names) groups[f.group];
  TextTable texts;
  bool have_texts = false;
  // Items drawn with many texts are made after the others, on every processor.
  struct Deferred {
    const ManifestEntry* entry;
    std::uint32_t id;
    PackedItem* slot;
  };
  std::vector<Deferred> deferred;
  // Goes over all the entries, not just part_entries, so that the checks of groups cover the whole
  // manifest in every build; wanted() drops the others after them.
  for (const ManifestEntry& e : entries) {
    const auto group = static_cast<std::uint16_t>(e.id >> 16);
    auto it = groups.find(group);
    if (it == groups.end()) {
      *error = "manifest.tsv: " + Where(e.line, "no data file holds group " + std::to_string(group));
      return false;
    }
    // The texts group is filled from the table at the end, so any other item put there would be
    // lost.
    if (group == kTextGroup && (e.id != kTextIndexId || e.last_id != kTextIndexId)) {
      *error = "manifest.tsv: " + Where(e.line, "the texts file holds only the texts");
      return false;
    }
    if (!wanted(group)) continue;
    for (std::uint32_t id = e.id; id <= e.last_id; ++id) {
      Item item;
      std::vector<PackedItem>& items = it->second;
      // The list grows to the highest index seen. IDs missing between entries leave default items,
      // which keep the later ones in their places.
      const std::uint32_t index = id & 0xFFFF;
      if (IsVoiceKind(e.kind)) {
        if (items.size() <= index) items.resize(index + 1);
        const auto voice = voice_items.find(id);
        // The clip can be moved out of the map because each ID occurs only once. An ID for which
        // no clip was made gets an empty item.
        items[index] = voice != voice_items.end() ? std::move(voice->second) : Pack(Item{});
        continue;
      }
      // With packs at hand a missing item is an error and not a placeholder; without them the
      // entry goes on to MakeItem, which draws the placeholder.
      if (e.kind == "rendered" && !rendered_dir.empty()) {
        const auto made = rendered.find(id);
        if (made == rendered.end()) {
          *error = "manifest.tsv: " + Where(e.line, "the rendered packs lack item " + std::to_string(id));
          return false;
        }
        if (items.size() <= index) items.resize(index + 1);
        items[index] = std::move(made->second);
        continue;
      }
      if (e.kind == "deed" || e.kind == "card") {
        // The slot is reserved now, but its address is not taken yet, since a later resize of the
        // same list could move it. The entry's address can be kept because entries does not change
        // any more.
        if (items.size() <= index) items.resize(index + 1);
        deferred.push_back({&e, id, nullptr});
        continue;
      }
      if (!MakeScreenItem(e, id, content_dir, &item, &texts, error)) {
        // Faults in a text table already begin with that table's file name; only messages that
        // begin with a line number mean the manifest.
        if (error->rfind("line ", 0) == 0) *error = "manifest.tsv: " + *error;
        return false;
      }
      if (e.kind == "texts") {
        // The entry makes no item of its own here, as the table is turned into items after all the
        // others are done.
        have_texts = true;
        continue;
      }
      if (items.size() <= index) items.resize(index + 1);
      items[index] = Pack(item);
    }
  }
  // Every group has its final size now, so the slots stay where they are.
  for (Deferred& d : deferred) d.slot = &groups[static_cast<std::uint16_t>(d.id >> 16)][d.id & 0xFFFF];
  // One message for each task, so that no two tasks write the same string. The loop after them
  // reports the first in manifest order, whichever task ended first, which keeps the message the
  // same from run to run.
  std::vector<std::string> errors(deferred.size());
  ParallelFor(deferred.size(), plat::UsableProcessors(), [&](std::size_t i) {
    Item item;
    TextTable* shared_texts = &texts;  // only read by these kinds
    // A failed item leaves its slot as it was and its message in errors, and the other tasks run
    // on to the end.
    if (MakeScreenItem(*deferred[i].entry, deferred[i].id, content_dir, &item, shared_texts, &errors[i]))
      *deferred[i].slot = Pack(item);
  });
  for (const std::string& why : errors)
    if (!why.empty()) {
      *error = "manifest.tsv: " + why;
      return false;
    }
  if (have_texts) {
    // The list is replaced as a whole: the index goes to place 0 and the texts after it, as
    // LanguageTextItems numbers them.
    std::vector<PackedItem>& items = groups[kTextGroup];
    items.clear();
    for (const Item& item : LanguageTextItems(texts)) items.push_back(Pack(item));
  }
  files->clear();
  // The files come out in the order of DataFileNames, not in the order of the group numbers or of
  // the manifest.
  for (const DataFileName& f : names) {
    if (!wanted(f.group)) continue;
    std::vector<PackedItem>& items = groups[f.group];
    if (items.empty()) items.resize(1);  // a file always has an index
    files->push_back(DataSetFile{f.group, f.name, BuildDataFile(items)});
  }
  return true;
}

}  // namespace datawriter
