// The game's data set, made from the sources in content/: the manifest (one
// item per line: data ID, kind, parameters) and the text tables.
//
// Manifest lines: "<data ID><TAB><kind><TAB><parameters><TAB><note>", and
// for a placeholder never shown "<TAB>unshown=<why>" (Placeholders.h); '#'
// starts a comment line; "<first>-<last>" in place of the data ID makes a run
// of items of one group alike. Kinds and their parameters (blank-separated):
//   rendered W H       a picture (type 3) the view builder made (the board views
//                      and markers, tools/boardviews/BoardViews.h), taken from its packs;
//                      a W x H placeholder when the set is built without them
//   uap W H [X Y [D]]  8-bit picture with palette (type 3), offset X, Y, drawn
//                      D: keyed (default, entry 0 transparent), opaque or translucent
//   bmp W H            24-bit Windows BMP (type 1)
//   gpic W H [F]       picture loaded as a surface bitmap (type 6), in form F:
//                      bmp24 (default), bmp24down (rows top-down), bmp8 or uap
//   gtxr W H [F]       texture loaded as a surface bitmap (type 5), likewise
//   pointer arrow      the mouse pointer's arrow (type 3), tip at the top-left
//   label W H text=N [points=P] [bold] [italic] [face=F] [fg=RRGGBB] [bg=RRGGBB] [frame=T]
//                      8-bit picture (type 3) of text N of the table (listed
//                      above it) centred in the game's fonts, on bg, framed T pixels
//   chat               a picture of the chat panel (type 3), chosen by its data ID
//   tabs               a tab button of the status panel or the menu (type 3), up,
//                      pressed or released by its data ID, placed by its offset
//   front              a front-end picture (type 3) or a button's coming-on or
//                      going sequence (type 12), chosen by its data ID
//   bar                a control-bar picture (type 3) or a button slot's or the
//                      current-player marker's sequence (type 12), by its data ID
//   status             a status-panel picture (type 3) by its data ID
//                      (tools/datamaker/StatusPictures.h)
//   tradeinput         a picture of the trade screen's input: partner list, keypad
//                      and its buttons (type 3), a pressed button (type 12)
//   auction            an auction-screen picture (type 3) or an auctioneer's
//                      sequence (type 12), by its data ID (tools/datamaker/AuctionPictures.h)
//   trade              a trade-screen picture (type 3) or sequence (type 12), by its
//                      data ID (tools/datamaker/TradePictures.h)
//   deed               a title deed (type 3): face or mortgaged back of a lot of a
//                      board, chosen by its data ID (tools/datamaker/DeedPictures.h)
//   card               a card face or back (type 3), the payout cards, or a card-draw
//                      opening or step (type 12), chosen by its data ID
//                      (tools/datamaker/CardPictures.h)
//   dice throw|rest|face|prompt
//                      over a run: the 3D throws or resting dice of the pairs
//                      (type 12, a pair at every second item), the 2D die faces
//                      (type 3), or the roll prompt's rolling dice (type 12)
//   wave TICKS         silence of TICKS / 60 s (type 8)
//   sound NAME         the sound NAME of sounds.tsv, synthesised (type 8)
//   chunky [end=T] [mode=M] [show=ID]
//                      sequence (type 12) ending after T ticks (default never)
//                      with end mode M (default 2, hold), showing picture ID
//   hmd [MODEL]        3D model block (type 16): a placeholder, or the model made
//                      by code: house, hotel, die, or over a run (by place in
//                      it) board (city high, city medium, classic high, classic
//                      medium; squares from board.tsv), token, shadow, marker
//                      (tokens 0-10), owner or mortgaged (colours 0-5), escort
//   tokenmoves         over a run of 11 x 99: each token's moves as 3D
//                      sequences (type 12), tools/datamaker/TokenMoves.h
//   escort             over a run of 6: the jail escort's sequences
//   texts FILE         the text index of a language file (type 11); the texts
//                      of the table FILE become the group's further items
//   file FILE TYPE     the bytes of FILE as an item of data type TYPE
//   empty              an entry that never loads
//   voice SCRIPT SPEAKERS, names TEXTS SPEAKERS SPEAKER, cards CARDS SPEAKERS SPEAKER
//                      spoken clips (type 8), tools/datamaker/Voices.h
// Items a manifest does not name, below the highest one of their file, are
// empty entries, so every index is dense.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/meshwriter/BoardModel.h"
#include "tools/datawriter/DataWriter.h"

namespace datawriter {

struct ManifestEntry {
  std::uint32_t id = 0;
  std::uint32_t last_id = 0;  // the same as id for a single item
  std::string kind;
  std::vector<std::string> parameters;
  std::string unshown;  // why a placeholder entry is never shown
  int line = 0;
};

using TextTable = std::map<std::uint32_t, std::u16string>;

// The lines of a text (a CR before each LF dropped) and the TAB-separated
// fields of a line; a file's bytes as text.
std::vector<std::string_view> SplitLines(std::string_view text);
std::vector<std::string_view> SplitTabs(std::string_view line);
[[nodiscard]] bool ReadTextFile(const std::string& path, std::string* text);

[[nodiscard]] bool ParseManifest(std::string_view text, std::vector<ManifestEntry>* entries, std::string* error);
// "number<TAB>text" lines, UTF-8; escapes \n \r \t \\ \xHH \uHHHH.
[[nodiscard]] bool ParseTextTable(std::string_view text, TextTable* table, std::string* error);

// The items of one language text file: item 0 the index, then one text item
// per number in ascending order.
std::vector<Item> LanguageTextItems(const TextTable& table);

struct DataSetFile {
  std::uint16_t group = 0;
  std::string name;  // file name in the data folder
  Bytes bytes;
};
// The data files of the game, in a fixed order: the game's own, then those
// of the language the set is built in.
struct DataFileName {
  std::uint16_t group;
  std::string name;
};
std::vector<DataFileName> DataFileNames();

// Board mesh n (0 city high, 1 city medium, 2 classic high, 3 classic
// medium) from board.tsv in content_dir, its lots named from the texts of
// its board: the classic board for the classic meshes, the first city for
// the city meshes, or board `city` (0-10) when one is given, so that a city
// mesh shows that city as its texture files would.
bool BoardMesh(int n, const std::string& content_dir, const TextTable& texts, Bytes* out, std::string* error,
               int city = -1);
// Board.tsv with the square names of board `city` (0 classic, 1-10; a city's
// "*" takes the classic name).
[[nodiscard]] bool LoadBoardDescription(const std::string& content_dir, const TextTable& texts, int city,
                                        meshwriter::BoardDescription* board, std::string* error);
// A board text in the game's font, smoothed over what is drawn below, at the
// largest size up to `points` whose wrapped lines fit the box.
void PaintBoardText(meshwriter::Canvas& c, int x0, int y0, int x1, int y1, std::u16string_view text, std::uint32_t rgb,
                    double stretch, int points);

// Which data files a build makes: every one, or the spoken clips' apart from
// the rest (the files of the groups that hold voice and names entries, which
// then hold nothing else), so that speech is a build step of its own.
enum class DataSetPart { kAll, kAllButVoices, kVoices };

// Builds the data files of `part` from content_dir; false with a message
// naming the source line on any fault. Spoken clips are kept in
// voice_cache_dir (none when empty) and taken from it when spoken before;
// the rendered items come from the view builder's packs in rendered_dir
// (placeholders when empty).
bool BuildDataSet(const std::string& content_dir, std::vector<DataSetFile>* files, std::string* error,
                  const std::string& voice_cache_dir = "", const std::string& rendered_dir = "",
                  DataSetPart part = DataSetPart::kAll);

}  // namespace datawriter
