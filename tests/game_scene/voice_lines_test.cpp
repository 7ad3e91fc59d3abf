// The voice data against the game's voice tables: every clip the game can
// play is a spoken line of the right speaker, made by the data builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/ai/AIStrategy.h"
#include "game/scene/UDSOUND.h"
#include "platform/bytes.h"
#include "platform/wstr.h"
#include "tools/datamaker/DataSet.h"
#include "tools/datamaker/Voices.h"

namespace {

// The order is the token's index. The voice table's columns, the bid clips and the token names in
// the texts are all matched by position, so these entries can't be reordered alone.
const char* const kTokenSpeakers[UDSOUND_TOKENS] = {"anvil",   "lantern", "kite",   "teapot", "compass",   "acorn",
                                                    "bicycle", "violin",  "rocket", "owl",    "lighthouse"};

// Uses EXPECT because ASSERT can't return from a function with a result. A file that can't be read
// is reported here, and the caller then goes on with whatever bytes were read.
std::string Read(const std::string& name) {
  datawriter::Bytes bytes;
  EXPECT_TRUE(datawriter::ReadFile(std::string(ESTATORY_CONTENT_DIR) + "/" + name, &bytes)) << name;
  return std::string(bytes.begin(), bytes.end());
}

// Loads the speakers before the lines, because the script parser checks each line's speaker
// against that table. Each test builds its own copy, and a parse error fails that test with the
// parser's message.
struct Voices {
  datawriter::SpeakerTable speakers;
  datawriter::VoiceScript script;
  Voices() {
    std::string error;
    EXPECT_TRUE(datawriter::ParseSpeakers(Read("voices/speakers.tsv"), &speakers, &error)) << error;
    EXPECT_TRUE(datawriter::ParseVoiceScript(Read("voices/lines.tsv"), speakers, &script, &error)) << error;
  }
};

// The auction screen's clip played by number alone: the close without a bid.
constexpr int kAuctionNoBidClip = 2159;

// The host lines that read the drawn card (clip 2065 + card): made from the
// cards' texts, not from the script.
constexpr int kCardLines[] = {50, 51};

// Every clip of the voice script the game can play, with its speaker.
std::map<int, std::string> PlayableClips() {
  // The auction clip goes in by hand because no run in the tables leads to it. If two runs shared
  // a clip, the later speaker would replace the earlier one in this map.
  std::map<int, std::string> clips = {{kAuctionNoBidClip, "host"}};
  for (int line = 0; line < UDSOUND_HOST_LINES; ++line) {
    // These two runs are spoken from the card texts, so they have no lines in the script and would
    // fail the lookup.
    if (line == kCardLines[0] || line == kCardLines[1]) continue;
    for (int c = host_lines[line].first; c < host_lines[line].first + host_lines[line].count; ++c) clips[c] = "host";
  }
  for (int e = 0; e < UDSOUND_TOKEN_EVENTS; ++e)
    for (int t = 0; t < UDSOUND_TOKENS; ++t) {
      // The table has a row for each event and a column for each token: with 11 tokens, event 71
      // of token 4 is entry 71 * 11 + 4 = 785.
      const UDSOUND_ClipRun& r = token_voice_table[e * UDSOUND_TOKENS + t];
      // Clip 0 is no clip, so a run that starts at 0 is taken from 1. An entry with first 0 and
      // count 0 or 1 adds nothing.
      for (int c = std::max(r.first, 1); c < r.first + r.count; ++c) clips[c] = kTokenSpeakers[t];
    }
  return clips;
}

// Checks both directions: every clip in the tables needs a script line by the right speaker, and
// every script line must be reachable from the tables. A line added to the script without widening
// a run fails the second loop.
TEST(VoiceLines, EveryPlayableClipIsALineOfItsSpeakerAndEveryLineIsPlayable) {
  const Voices v;
  const std::map<int, std::string> clips = PlayableClips();
  for (const auto& [clip, speaker] : clips) {
    const auto line = v.script.find(static_cast<std::uint32_t>(clip));
    ASSERT_NE(line, v.script.end()) << "clip " << clip;
    EXPECT_EQ(line->second.speaker, speaker) << "clip " << clip;
  }
  for (const auto& [clip, line] : v.script) EXPECT_TRUE(clips.count(static_cast<int>(clip))) << "clip " << clip;
}

// The front end's prompt for each screen says what the screen is for: every
// variant of its line names one of the screen's words.
TEST(VoiceLines, TheFrontEndsPromptsSayWhatTheirScreensAreFor) {
  const Voices v;
  struct Prompt {
    int line;
    std::vector<std::string> words;
  };
  // Words are looked for as substrings of the lowered text, so they must be in lower case here,
  // and "start" also accepts "started". One match is enough for each variant.
  const Prompt prompts[] = {
      {107, {"champion", "hall of fame", "won", "best", "name be up"}},
      {108, {"play", "game"}},
      {109, {"name", "list"}},
      {110, {"name"}},
      {111, {"name"}},
      {112, {"token", "playing piece"}},
      {113, {"computer"}},
      {114, {"token", "piece"}},
      {115, {"level", "strong", "hard", "well should"}},
      {116, {"more player"}},
      {117, {"start"}},
      {118, {"start", "full"}},
      {119, {"board", "city", "where"}},
      {120, {"custom board", "own board", "board of your own"}},
      {121, {"rules"}},
      {122, {"rules"}},
      {123, {"rules"}},
  };
  for (const Prompt& p : prompts) {
    const UDSOUND_ClipRun& run = host_lines[p.line];
    for (int c = run.first; c < run.first + run.count; ++c) {
      const auto line = v.script.find(static_cast<std::uint32_t>(c));
      ASSERT_NE(line, v.script.end()) << "clip " << c;
      std::string text = line->second.text;
      // The character goes through unsigned char because tolower is undefined for the negative
      // values a plain char may hold.
      std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
      const bool says = std::any_of(p.words.begin(), p.words.end(),
                                    [&](const std::string& w) { return text.find(w) != std::string::npos; });
      EXPECT_TRUE(says) << "host line " << p.line << ", clip " << c << ": " << line->second.text;
    }
  }
}

// The auctioneer's lines say what the auction screen plays them for: the
// opening, a bid by each token (clip 2145 + token), the countdown, the close
// with and without a bid, and a lot (line 69) or a house or hotel (clip
// 2161) sold.
TEST(VoiceLines, TheAuctioneersLinesSayWhatTheyAreFor) {
  const Voices v;
  // A clip missing from the script makes at() throw, which fails the test rather than comparing
  // against an empty text.
  auto text = [&](int clip) {
    std::string t = v.script.at(static_cast<std::uint32_t>(clip)).text;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return t;
  };
  // Every variant of the line must hold at least one of the words and none of the forbidden ones,
  // since any variant may be the one played.
  auto line_says = [&](int line, const std::vector<std::string>& words, const std::vector<std::string>& never) {
    const UDSOUND_ClipRun& run = host_lines[line];
    for (int c = run.first; c < run.first + run.count; ++c) {
      const std::string t = text(c);
      EXPECT_TRUE(
          std::any_of(words.begin(), words.end(), [&](const std::string& w) { return t.find(w) != std::string::npos; }))
          << "line " << line << ", clip " << c << ": " << t;
      for (const std::string& w : never) EXPECT_EQ(t.find(w), std::string::npos) << "line " << line << ": " << t;
    }
  };
  line_says(62, {"auction"}, {"sold"});
  line_says(63, {"bid"}, {"sold"});
  line_says(64, {"bid"}, {"sold", "more", "higher"});
  line_says(66, {"once"}, {});
  line_says(67, {"twice"}, {});
  line_says(68, {"gone", "sold"}, {"no bid"});
  line_says(69, {"sold"}, {"bank", "nobody"});
  for (int t = 0; t < UDSOUND_TOKENS; ++t) {
    EXPECT_EQ(text(2145 + t), "the " + std::string(kTokenSpeakers[t]) + " bids!");
    EXPECT_EQ(host_lines[65].first + t, 2145 + t);
  }
  EXPECT_NE(text(kAuctionNoBidClip).find("no bid"), std::string::npos);
  EXPECT_NE(text(2161).find("sold"), std::string::npos);
  EXPECT_GE(2161, host_lines[69].first);
  EXPECT_LT(2161, host_lines[69].first + host_lines[69].count);
  // The close without a bid is no variant of the close with one.
  EXPECT_FALSE(kAuctionNoBidClip >= host_lines[68].first &&
               kAuctionNoBidClip < host_lines[68].first + host_lines[68].count);
}

std::string Lower(std::string t) {
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return t;
}

// What every clip of the manifest's spoken entries says, by data ID.
const std::map<std::uint32_t, datawriter::SpeechJob>& ManifestJobs() {
  // Built on the first call and kept for the whole run, so the manifest is parsed once. A parse
  // failure is reported in whichever test asks first, and later tests then find jobs missing.
  static const std::map<std::uint32_t, datawriter::SpeechJob> jobs = [] {
    std::vector<datawriter::ManifestEntry> entries;
    std::map<std::uint32_t, datawriter::SpeechJob> made;
    std::string error;
    EXPECT_TRUE(datawriter::ParseManifest(Read("manifest.tsv"), &entries, &error)) << error;
    EXPECT_TRUE(datawriter::VoiceJobs(entries, ESTATORY_CONTENT_DIR, &made, &error)) << error;
    return made;
  }();
  return jobs;
}

// The clip the game plays when card n rises is the host reading card n: its
// whole text, or its first sentence when the whole is long.
TEST(VoiceLines, EachCardClipReadsTheCardOfItsIndex) {
  datawriter::TextTable cards;
  std::string error;
  ASSERT_TRUE(datawriter::ParseTextTable(Read("cards_en.tsv"), &cards, &error)) << error;
  const Voices v;
  const datawriter::SpeakerVoice& host = v.speakers.at("host");
  EXPECT_EQ(host_lines[kCardLines[0]].first, UDSOUND_FIRST_CARD_CLIP);
  EXPECT_EQ(host_lines[kCardLines[1]].first, UDSOUND_FIRST_CARD_CLIP + 16);
  for (int n = 0; n < UDSOUND_CARDS; ++n) {
    // The manifest is keyed by data ID, which is the voice group combined with the clip number.
    const std::uint32_t id = UDSOUND_VOICE_GROUP | static_cast<std::uint32_t>(UDSOUND_FIRST_CARD_CLIP + n);
    const auto job = ManifestJobs().find(id);
    ASSERT_NE(job, ManifestJobs().end()) << "card " << n;
    EXPECT_EQ(job->second.voice.voice, host.voice);
    // Card texts are numbered 1 to 16 and 65 to 80: index 15 gives 16, and index 16 gives 16 + 49
    // = 65.
    const int card_id = n < 16 ? n + 1 : n + 49;
    ASSERT_TRUE(cards.count(card_id)) << card_id;
    const std::string card = plat::WideToUtf8(cards.at(card_id));
    const std::string& said = job->second.text;
    // Compares only as many characters as the clip says, so the clip must be the beginning of the
    // card's text, or all of it.
    EXPECT_EQ(card.compare(0, said.size(), said), 0)
        << "card " << card_id << " says \"" << card << "\", clip: " << said;
    // A shortened reading has to stop at the end of a sentence. The minimum of 20 characters below
    // catches a cut made too early, such as after an abbreviation.
    EXPECT_TRUE(said == card || said.back() == '.') << said;
    EXPECT_GE(said.size(), 20u) << said;
  }
  // The fault the test guards: the jail-key card and the festival prize.
  auto clip = [&](int n) { return Lower(ManifestJobs().at(UDSOUND_VOICE_GROUP | (UDSOUND_FIRST_CARD_CLIP + n)).text); };
  EXPECT_NE(clip(11).find("jail key"), std::string::npos) << clip(11);
  EXPECT_NE(clip(3).find("collect 150"), std::string::npos) << clip(3);
}

// Short cards are read whole even with two sentences: the 37 characters about the chimney stay,
// while the 85 of the jail key are cut to their first 38. A line break is read as a space, and the
// point in "1.5" does not end a sentence.
TEST(VoiceLines, ACardIsReadWholeOrByItsFirstSentence) {
  const struct {
    std::u16string text, said;
  } cases[] = {
      {u"Your chimney needs sweeping. Pay 100.", u"Your chimney needs sweeping. Pay 100."},
      {u"Two\nlines, one card.", u"Two lines, one card."},
      {u"Jail key: walk out of jail at no cost. Keep this card until you need it, or trade it.",
       u"Jail key: walk out of jail at no cost."},
      {u"Go ahead to the nearest utility. If it is owned, roll the dice and pay the owner ten times the roll.",
       u"Go ahead to the nearest utility."},
      {u"Pay 1.5 times the rent on every one of your twenty long streets right now, or else walk away fast.",
       u"Pay 1.5 times the rent on every one of your twenty long streets right now, or else walk away fast."},
  };
  for (const auto& c : cases) EXPECT_EQ(datawriter::SpokenCardText(c.text), c.said) << plat::WideToUtf8(c.text);
}

// Lines asked in more than one situation, or under any house rule, say
// nothing one of them makes false.
TEST(VoiceLines, LinesFitEveryUseTheGameHasForThem) {
  const Voices v;
  // Gathers the lowered texts of a run, leaving out clip 0 as PlayableClips does.
  auto run_texts = [&](const UDSOUND_ClipRun& run) {
    std::vector<std::string> texts;
    for (int c = std::max(run.first, 1); c < run.first + run.count; ++c)
      texts.push_back(Lower(v.script.at(static_cast<std::uint32_t>(c)).text));
    return texts;
  };
  struct Use {
    const char* what;
    std::vector<std::string> texts;
    std::vector<std::string> never;
  };
  // The "0" under income tax rules out any amount written with a zero, such as 200 or 10 percent,
  // because the amount depends on the rule in force.
  std::vector<Use> uses = {
      {"line 58: passing or landing on Start", run_texts(host_lines[58]), {"pass", "past"}},
      {"line 61: income tax by any rule", run_texts(host_lines[61]), {"tenth", "percent", "%", "flat", "0"}},
  };
  // Event 71: landing on a lot nobody owns, before the choice, and after
  // buying a railway or works.
  for (int t = 0; t < UDSOUND_TOKENS; ++t)
    uses.push_back({kTokenSpeakers[t],
                    run_texts(token_voice_table[71 * UDSOUND_TOKENS + t]),
                    {"mine", "sold", "buy", "bought", "take it", "thank", "not for"}});
  for (const Use& use : uses) {
    // A run without clips would pass the loop below with nothing checked, so it has to fail here.
    EXPECT_FALSE(use.texts.empty()) << use.what;
    for (const std::string& text : use.texts)
      for (const std::string& word : use.never)
        EXPECT_EQ(text.find(word), std::string::npos) << use.what << ": " << text;
  }
  // "An" before a vowel sound, "a" before any other.
  for (const auto& [clip, line] : v.script) {
    // The leading space lets an article that opens the line match as well. Matching is by prefix,
    // so " a eight" also catches "a eighteen".
    const std::string text = " " + Lower(line.text);
    for (const char* wrong : {" a eight", " a eleven", " an two", " an three", " an four", " an five", " an six",
                              " an seven", " an nine", " an ten", " an twelve"})
      EXPECT_EQ(text.find(wrong), std::string::npos) << "clip " << clip << ": " << line.text;
  }
  // The line for a dice total is 28 + total. This pins the fourth variant for 8, where the article
  // is easiest to get wrong.
  EXPECT_EQ(v.script.at(static_cast<std::uint32_t>(host_lines[28 + 8].first + 3)).text, "An eight.");
}

// A voice is the combination of name, speed and pitch, so two speakers may share a voice name if
// they differ in either number. The set would be smaller than the table if two speakers matched in
// all three.
TEST(VoiceLines, EachSpeakerHasAVoiceOfItsOwn) {
  const Voices v;
  std::set<std::tuple<std::string, int, int>> voices;
  for (const auto& [name, voice] : v.speakers) voices.insert({voice.voice, voice.speed, voice.pitch});
  EXPECT_EQ(v.speakers.size(), 12u);
  EXPECT_EQ(voices.size(), v.speakers.size());
  EXPECT_TRUE(v.speakers.count("host"));
  for (const char* token : kTokenSpeakers) EXPECT_TRUE(v.speakers.count(token)) << token;
}

// Ties the name in the texts, the strategy file and the speaker together for each index, so
// renaming or moving a token in one place alone fails. The file name must match the text's letter
// case, while the speaker is the same name in lower case.
TEST(VoiceLines, OneSetOfTokenNamesInTextsStrategiesAndVoices) {
  datawriter::TextTable texts;
  std::string error;
  ASSERT_TRUE(datawriter::ParseTextTable(Read("texts_en.tsv"), &texts, &error)) << error;
  for (int t = 0; t < UDSOUND_TOKENS; ++t) {
    std::string name;
    // Narrowing each character is enough because the names are plain ASCII; any other letter would
    // no longer match the speaker's name.
    for (char16_t c : texts.at(920 + t)) name.push_back(static_cast<char>(c));
    EXPECT_EQ(name + ".AI", ai_strategy_files[t]) << t;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(lower, kTokenSpeakers[t]);
    // The host names the token in its turn-start line.
    const Voices v;
    const std::string line = v.script.at(static_cast<std::uint32_t>(host_lines[18 + t].first)).text;
    EXPECT_NE(line.find(name), std::string::npos) << line;
  }
}

TEST(VoiceLines, ScriptAndSpeakerFaultsAreRefused) {
  datawriter::SpeakerTable speakers;
  datawriter::VoiceScript script;
  std::string error;
  ASSERT_TRUE(datawriter::ParseSpeakers("# c\nhost\ten-us+m1\t160\t45\n", &speakers, &error)) << error;
  // In order: a missing pitch, a voice that starts with a dash and holds spaces, a voice with a
  // space, a speed too low, a pitch too high, and a speaker listed twice.
  const char* const bad_speakers[] = {
      "host\ten-us\t160\n",    "host\t-w /tmp/x\t160\t45\n", "host\ten us\t160\t45\n",
      "host\ten-us\t20\t45\n", "host\ten-us\t160\t100\n",    "host\ten-us\t160\t45\nhost\ten-gb\t160\t45\n",
  };
  // The refused tables go into a separate object, so that speakers still holds the valid host for
  // the script lines below.
  datawriter::SpeakerTable scratch;
  for (const char* text : bad_speakers) EXPECT_FALSE(datawriter::ParseSpeakers(text, &scratch, &error)) << text;
  // In order: an unknown speaker, an empty text, a clip that is no number, a clip number too
  // large, a missing field, a clip given twice, and bytes that are not UTF-8.
  const char* const bad_lines[] = {"12\tnobody\tHello\n", "12\thost\t\n", "x\thost\tHi\n",
                                   "70000\thost\tHi\n",   "12\thost\n",   "12\thost\tHi\n12\thost\tAgain\n",
                                   "12\thost\t\xff\xfe\n"};
  for (const char* text : bad_lines)
    EXPECT_FALSE(datawriter::ParseVoiceScript(text, speakers, &script, &error)) << text;
  // Shows that the refusals above come from the faults and not from the speaker table. The same
  // script object is used again, so what a refused parse leaves behind must not make clip 12 count
  // as a duplicate.
  EXPECT_TRUE(datawriter::ParseVoiceScript("12\thost\tHello there.\n", speakers, &script, &error)) << error;
}

// The manifest's spoken items, from the build's cache.
const std::map<std::uint32_t, datawriter::Bytes>& BuiltVoiceItems() {
  // Kept for the whole run, because making the items reads or speaks every line of the manifest.
  static const std::map<std::uint32_t, datawriter::Bytes> waves = [] {
    std::vector<datawriter::ManifestEntry> entries;
    std::string error;
    EXPECT_TRUE(datawriter::ParseManifest(Read("manifest.tsv"), &entries, &error)) << error;
    std::map<std::uint32_t, datawriter::Bytes> made;
    EXPECT_TRUE(datawriter::MakeVoiceItems(entries, ESTATORY_CONTENT_DIR, ESTATORY_VOICE_CACHE_DIR, &made, &error))
        << error;
    return made;
  }();
  return waves;
}

// Seconds of a clip: 11025 Hz, 16-bit mono.
double Seconds(const datawriter::Bytes& wave) {
  // Too short to hold a header: a length of 0 then fails the caller's lower bound instead of
  // reading past the end.
  if (wave.size() < 44) return 0;
  EXPECT_EQ(plat::GetLE32(wave.data() + 24), 11025u);
  EXPECT_EQ(plat::GetLE16(wave.data() + 22), 1u);
  EXPECT_EQ(plat::GetLE16(wave.data() + 34), 16u);
  return plat::GetLE32(wave.data() + 40) / 22050.0;
}

TEST(VoiceData, EveryClipTheGameNamesIsASpokenWaveOfPlausibleLength) {
  const auto& waves = BuiltVoiceItems();
  std::set<int> named;
  for (const auto& [clip, speaker] : PlayableClips()) named.insert(clip);
  // Names and cards have no lines in the script, so PlayableClips leaves them out and their ranges
  // are added here: 41 names for each board, and one clip for each card.
  for (int c = UDSOUND_FIRST_NAME_CLIP; c < UDSOUND_FIRST_NAME_CLIP + 41 * UDSOUND_BOARDS; ++c) named.insert(c);
  for (int c = UDSOUND_FIRST_CARD_CLIP; c < UDSOUND_FIRST_CARD_CLIP + UDSOUND_CARDS; ++c) named.insert(c);
  for (int clip : named) {
    const auto wave = waves.find(UDSOUND_VOICE_GROUP | static_cast<std::uint32_t>(clip));
    ASSERT_NE(wave, waves.end()) << "clip " << clip;
    const double seconds = Seconds(wave->second);
    EXPECT_GT(seconds, 0.2) << "clip " << clip;
    EXPECT_LT(seconds, 8.0) << "clip " << clip;
  }
  // A long line takes longer to say than a word.
  const int word = host_lines[66].first, sentence = host_lines[61].first;
  EXPECT_GT(Seconds(waves.at(UDSOUND_VOICE_GROUP | sentence)), 2 * Seconds(waves.at(UDSOUND_VOICE_GROUP | word)));
}

TEST(VoiceData, AClipSpokenAfreshEqualsItsCachedWave) {
  const Voices v;
  std::vector<datawriter::SpeechJob> jobs;
  // The results keep the order of the jobs: entries 0 to 3 are these clips, 4 is the repeated line
  // and 5 the changed voice.
  std::vector<std::uint32_t> clips = {1, 1885 + 29, 2145 + 10, 1713 + 40};
  for (std::uint32_t clip : clips) {
    const datawriter::ScriptLine& line = v.script.at(clip);
    jobs.push_back({v.speakers.find(line.speaker)->second, line.text});
  }
  // A line again (spoken once for both) and the same words in another voice.
  jobs.push_back(jobs[0]);
  datawriter::SpeechJob other = jobs[0];
  // Wraps within 0 to 99, since the speaker table refuses a pitch of 100. Adding 30 modulo 100
  // can't return the same pitch, so the voice does differ.
  other.voice.pitch = (other.voice.pitch + 30) % 100;
  jobs.push_back(other);
  std::vector<datawriter::Bytes> fresh;
  std::string error;
  ASSERT_TRUE(datawriter::SpeakLines(jobs, "", 2, &fresh, &error)) << error;
  // The comparison is byte for byte, so it relies on the same text and voice giving the same wave
  // each time. A cached wave left from an older text or voice would fail here.
  for (std::size_t i = 0; i < clips.size(); ++i)
    EXPECT_TRUE(fresh[i] == BuiltVoiceItems().at(UDSOUND_VOICE_GROUP | clips[i])) << "clip " << clips[i];
  EXPECT_TRUE(fresh[clips.size()] == fresh[0]);
  // More than 44 bytes means that there is sound after the header, so the difference checked next
  // is not just an empty wave.
  EXPECT_GT(fresh[clips.size() + 1].size(), 44u);
  EXPECT_FALSE(fresh[clips.size() + 1] == fresh[0]);
}

}  // namespace
