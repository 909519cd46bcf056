// The key map's rules: a new key's defaults, ranges kept apart, and the map
// loaded into the wave player with its ranges and linked filters.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "kestrom/waveplayer/WaveKeyMap.h"
#include "kestrom/waveplayer/tests/WaveFixtures.h"

namespace {

using namespace wavefix;

// A span of all 128 keys, with files on some.
struct Map {
  // The span below holds a pointer into this vector, so the vector is declared first and must not
  // be resized; the span of a copied Map would still point at the first one's records.
  std::vector<WaveKeyInfo> records = std::vector<WaveKeyInfo>(128);
  WaveKeySpan span{0, 127, records.data()};
  // Puts a file on a key. The defaults given here leave the range alone, so below and above are
  // written after them, and the returned record lets a test change further fields in place.
  WaveKeyInfo& Assign(int key, const std::string& path, int below = 0, int above = 0) {
    WaveKeyInfo& r = records[key];
    std::snprintf(r.path, sizeof r.path, "%s", path.c_str());
    WaveKeyDefaults(r, kDefaultSample | kDefaultFilterOnce);
    r.rangeBelow = static_cast<uint8_t>(below);
    r.rangeAbove = static_cast<uint8_t>(above);
    return r;
  }
};

TEST(WaveKeyMap, DefaultsByFlag) {
  WaveKeyInfo r = {};
  r.start = 5;
  r.length = 9;
  r.tune = 300;
  r.rangeAbove = 4;
  r.reserved247 = 0xAA;
  WaveKeyDefaults(r, kDefaultSample | kDefaultFilterOnce);
  EXPECT_EQ(r.start, 0u);
  EXPECT_EQ(r.length, 0u);
  EXPECT_EQ(r.tune, 0);
  EXPECT_EQ(r.rangeAbove, 4) << "the range is not touched without flag 2";
  EXPECT_EQ(r.reserved247, 0);
  EXPECT_EQ(r.flags, kKeyHold | kKeyFilterOn | kKeyFilterInitialised);
  const uint8_t filter[8] = {64, 0, 0, 64, 0, 0, 100, 64};
  EXPECT_EQ(std::memcmp(r.filter, filter, 8), 0);
  EXPECT_EQ(r.filterVelocity, 64);
  // Set once: a second 0x10 keeps what the user changed.
  r.filter[0] = 12;
  // The first call left kKeyFilterInitialised in the flags, so the filter values are not filled in
  // a second time and the 12 survives. The other two flags still act: the range above falls from 4
  // to 0 and the filter is switched off.
  WaveKeyDefaults(r, kDefaultFilterOnce | kDefaultRange | kDefaultFilterOff);
  EXPECT_EQ(r.filter[0], 12);
  EXPECT_EQ(r.rangeAbove, 0);
  EXPECT_EQ(r.flags & kKeyFilterOn, 0);
}

TEST(WaveKeyMap, RangesAreKeptApartAndInside) {
  struct Row {
    const char* what;
    std::vector<std::array<int, 3>> keys;  // key, below, above
    // The key whose range was just set and which wins over its neighbour, or -1 for none.
    int edited;
    std::vector<std::array<int, 3>> expected;
  } rows[] = {
      {"above at most 12", {{60, 0, 14}}, -1, {{60, 0, 12}}},
      {"the edited key's neighbour yields", {{60, 0, 5}, {64, 3, 0}}, 64, {{60, 0, 0}, {64, 3, 0}}},
      {"otherwise the upper key yields", {{60, 0, 5}, {64, 3, 0}}, -1, {{60, 0, 3}, {64, 0, 0}}},
      {"a range below stops above the previous key", {{40, 0, 0}, {44, 9, 0}}, -1, {{40, 0, 0}, {44, 3, 0}}},
      {"inside 0..127", {{2, 5, 0}, {125, 0, 7}}, -1, {{2, 2, 0}, {125, 0, 2}}},
      {"above 13 as well", {{60, 0, 13}}, -1, {{60, 0, 12}}},
      {"a range above that reaches the next key", {{60, 0, 4}, {64, 0, 0}}, -1, {{60, 0, 3}, {64, 0, 0}}},
      {"ranges that meet on one key", {{60, 0, 2}, {64, 2, 0}}, -1, {{60, 0, 2}, {64, 1, 0}}},
      {"ranges that meet, the upper one edited", {{60, 0, 2}, {64, 2, 0}}, 64, {{60, 0, 1}, {64, 2, 0}}},
      {"the lowest and the highest key", {{0, 0, 3}, {2, 0, 0}, {127, 0, 3}}, -1, {{0, 0, 1}, {127, 0, 0}}},
      {"a range above that ends on key 128", {{120, 0, 8}}, -1, {{120, 0, 7}}},
      {"an edited range below that reaches the previous key", {{60, 0, 2}, {64, 4, 0}}, 64, {{60, 0, 0}, {64, 3, 0}}},
      {"apart already", {{40, 2, 4}, {50, 3, 0}}, -1, {{40, 2, 4}, {50, 3, 0}}},
  };
  for (const Row& row : rows) {
    Map m;
    for (const auto& k : row.keys) m.Assign(k[0], "x.wav", k[1], k[2]);
    // Works in place on the records. With keys 60 (above 5) and 64 (below 3) and none edited, 60
    // is cut to 3 and ends on 63, which leaves 64 nothing below. With 64 edited it keeps 61..63,
    // and 60 drops to 0.
    const bool changed = WaveMapNormalizeRanges(m.span, row.edited);
    // The expected result hangs on the row's text: "apart already" marks the one row that must
    // report no change.
    EXPECT_EQ(changed, std::string(row.what) != "apart already") << row.what;
    for (const auto& k : row.expected) {
      EXPECT_EQ(m.records[k[0]].rangeBelow, k[1]) << row.what << ": key " << k[0];
      EXPECT_EQ(m.records[k[0]].rangeAbove, k[2]) << row.what << ": key " << k[0];
    }
  }
}

class WaveKeyMapLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    tone_ = TempPath("wp-map-tone.wav");
    other_ = TempPath("wp-map-other.wav");
    WriteWav(tone_, WavSpec{}, Bytes16(Sine(440, 0.5, 4410)));
    WriteWav(other_, WavSpec{}, Bytes16(Sine(220, 0.5, 4410)));
  }
  void TearDown() override {
    // The player's state is shared by the tests, so keys left loaded here would reach the next
    // one.
    WavePlayerExit();
    std::filesystem::remove(tone_);
    std::filesystem::remove(other_);
  }
  std::string tone_, other_;
};

TEST_F(WaveKeyMapLoad, ARangePlaysItsKeysFileTransposedByKey) {
  Map m;
  m.Assign(40, tone_, 2, 4);
  m.Assign(30, other_);
  // Key 90 goes straight into the player, past the map. Emptying its path then takes it off the
  // map, so the reload has to unload it and not merely pass over it.
  WavePlayerLoad(90, &m.Assign(90, tone_), kLoadSample);  // loaded before, then removed from the map
  m.records[90].path[0] = 0;
  std::vector<int> errors;
  WaveMapReloadAll(m.span, [&](int code, const WaveKeyInfo*) { errors.push_back(code); });
  EXPECT_TRUE(errors.empty());
  // Key 40 with 2 below and 4 above covers 38..44, tuned from -200 to 400 cents.
  for (int k = 38; k <= 44; ++k) {
    WaveKeyInfo info = {};
    ASSERT_EQ(WavePlayerGetKeyInfo(k, &info), kWpOk) << k;
    EXPECT_STREQ(info.path, tone_.c_str()) << k;
    EXPECT_EQ(info.tune, (k - 40) * 100) << k;
  }
  EXPECT_EQ(WavePlayerVoice(37), nullptr);
  EXPECT_EQ(WavePlayerVoice(45), nullptr);
  EXPECT_EQ(WavePlayerVoice(90), nullptr) << "a key no longer assigned is unloaded";
  ASSERT_NE(WavePlayerVoice(30), nullptr);
  EXPECT_EQ(WavePlayerVoice(30)->File()->Path(), other_);
}

TEST_F(WaveKeyMapLoad, LinkedKeysTakeTheFilterOfTheNearestUnlinkedKeyAbove) {
  Map m;
  WaveKeyInfo& top = m.Assign(70, tone_);
  top.filter[0] = 20;  // cutoff
  top.filterVelocity = 33;
  // Linking is a flag added to the defaults; the record's own cutoff stays 64. Key 50 finds 60
  // linked as well and goes on up to 70, and its range keys 51 and 52 follow it, so all four
  // voices show 20 and 33.
  m.Assign(60, other_).flags |= kKeyFilterLinked;
  m.Assign(50, other_, 0, 2).flags |= kKeyFilterLinked;
  WaveMapReloadAll(m.span);
  for (int k : {60, 50, 51, 52}) {
    uint8_t values[kFilterValueCount];
    ASSERT_NE(WavePlayerVoice(k), nullptr) << k;
    ASSERT_EQ(WavePlayerVoice(k)->GetFilter(values), kWpOk);
    EXPECT_EQ(values[kFilterCutoff], 20) << k;
    EXPECT_EQ(values[kFilterVelocity], 33) << k;
    EXPECT_EQ(WavePlayerVoice(k)->File()->Path(), other_) << k << " keeps its own file";
  }
  // A failed key is reported and the others load.
  m.Assign(80, TempPath("wp-map-missing.wav"));
  std::vector<int> errors;
  // The file for key 80 was never written. One code in the list means that key alone failed.
  WaveMapReloadAll(m.span, [&](int code, const WaveKeyInfo*) { errors.push_back(code); });
  EXPECT_EQ(errors, std::vector<int>{kWpFileNotFound});
  EXPECT_NE(WavePlayerVoice(70), nullptr);
}

}  // namespace
