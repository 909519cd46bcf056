// Audio file records and regions in a song: ids, sizes, lookups, region
// naming, linked pairs, purge, walks, the type table and region checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/song/tests/SongFixture.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

// Checks a song's audio file records and the jobs that read their files. Records are reached by
// id, and the tests fetch the pointer again after calls that grow or delete records instead of
// keeping it. Make builds a record and hangs it on the song's list, Link turns two into a left and
// right pair, and the tests then change fields directly and check what the library calls make of
// them. The background job tests use real files in a temporary folder and move the clock by hand,
// so jobs advance only when a step is run.
class AudioFileRecordsTest : public kestrom::testing::SongTest {
 protected:
  // A found mono record of `frames` frames named `name`, in the audio
  // window's list after the ones made before.
  int32_t Make(const char* name, int32_t frames = 1000) {
    // The size given covers the header and one region: 268 + 116 = 384 bytes. That is why region 0
    // can be filled in below without an AddRegion call.
    int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
    EXPECT_GE(id, 0);
    uint8_t* r = GetAudioFile(id);
    std::strcpy(reinterpret_cast<char*>(r + AF::Name), name);
    r[AF::Found] = 1;
    SetAF32(r, AF::Frames, frames);
    SetAF32(r, AF::Rate, 44100);
    SetAF16(r, AF::Channels, 1);
    SetAF16(r, AF::Bits, 16);
    // Region 0 spans the whole file and carries the file's name. AddRegion numbers its copies from
    // this name, so the naming tests depend on it.
    SetAF32(RegionOf(r, 0), RF::Length, frames);
    std::strcpy(reinterpret_cast<char*>(RegionOf(r, 0) + RF::Name), name);
    // -1 ends the list. The new record becomes the tail before anything points to it, so the list
    // is complete after each call.
    SetAF16(r, AF::Next, -1);
    // The first record becomes the list head, held in the song itself; later ones are hooked
    // behind last_. A record made without this step exists but is not listed.
    if (last_ < 0) SetAF16(Song(), SongField::Word372, static_cast<int16_t>(id));
    else SetAF16(GetAudioFile(last_), AF::Next, static_cast<int16_t>(id));
    last_ = id;
    return id;
  }
  // Looks the region up by id on each call, so it can take the result of an AddRegion that has
  // just resized the record.
  std::string RegionName(int32_t id, int32_t index) {
    return reinterpret_cast<char*>(GetRegionAt(id, index) + RF::Name);
  }
  void NameRegion(int32_t id, int32_t index, const char* name) {
    std::strcpy(reinterpret_cast<char*>(GetRegionAt(id, index) + RF::Name), name);
  }
  // A partner is stored as its id + 4, because 0 has to mean no partner while 0 is also a possible
  // id. Both directions are set, and Side is 1 on the right file only.
  void Link(int32_t left, int32_t right) {
    SetAF32(GetAudioFile(left), AF::Partner, right + 4);
    SetAF32(GetAudioFile(right), AF::Partner, left + 4);
    GetAudioFile(right)[AF::Side] = 1;
  }
  int32_t last_ = -1;
};

TEST_F(AudioFileRecordsTest, NewRecordsSizesIdsAndNumbers) {
  int32_t a = Make("a.wav"), b = Make("b.wav");
  EXPECT_EQ(a % 4, 0);
  // Ids go up in steps of 4, so the count below is in id units too: with b as the last record it
  // is b + 4, the first id not in use.
  EXPECT_EQ(b, a + 4);
  uint8_t* r = GetAudioFile(a);
  EXPECT_EQ(RecordSize(r), 384);
  EXPECT_EQ(AF32(r, AF::Count), 1);
  EXPECT_EQ(GetU16(r + AF::Mark), 0x8000);
  EXPECT_EQ(GetU16(GetAudioFile(b) + AF::Order), GetU16(r + AF::Order) + 1);
  EXPECT_EQ(FindAudioFileNumber(GetAudioFile(b)), b);
  EXPECT_EQ(AudioFileCount(), b + 4);

  // Ids with bits 0, 1 or 15 and above set name nothing.
  for (int32_t bad : {2, 1, 0x8000, -4, -1, 0x10000}) EXPECT_EQ(GetAudioFile(bad), nullptr) << bad;
  // Well formed, but one step past the last record: the range is checked as well as the bits.
  EXPECT_EQ(GetAudioFile(b + 4), nullptr);

  // A record of 32768 bytes or more is made in two steps and stores 0x8000.
  const int32_t bytes = 268 + 116 * 300;
  int32_t big = NewAudioFileRec(nullptr, bytes, false);
  ASSERT_GE(big, 0);
  uint8_t* g = GetAudioFile(big);
  // 268 + 116 * 300 = 35068 does not fit a signed 16-bit size. The field holds only the marker
  // 0x8000, and RecordSize works the real size out from the region count.
  EXPECT_EQ(GetU16(g + AF::Size), 0x8000);
  EXPECT_EQ(AF32(g, AF::Count), 300);
  EXPECT_EQ(RecordSize(g), bytes);
  EXPECT_EQ(GetAudioFile(a), GetAudioFile(a));  // the others still there
  EXPECT_STREQ(reinterpret_cast<char*>(GetAudioFile(a) + AF::Name), "a.wav");
  DeleteAudioFileRec(GetAudioFile(big), big);
  EXPECT_EQ(GetAudioFile(big), nullptr);
}

TEST_F(AudioFileRecordsTest, OverviewIsKeptAsA32BitIdNotAnAddress) {
  int32_t a = Make("a.wav");
  Handle h = NewHandleClear(64);
  SetAudioFileOverview(GetAudioFile(a), h, 64);
  // A handle is a pointer and does not fit the 32-bit field, so the record keeps a small id that
  // AudioFileOverview turns back into the handle.
  const uint32_t stored = GetU32(GetAudioFile(a) + AF::Overview);
  EXPECT_NE(stored, 0u);
  EXPECT_LT(stored, 0x10000u);  // a small id, not a 64-bit address cut short
  EXPECT_EQ(AudioFileOverview(GetAudioFile(a)), h);
  EXPECT_EQ(AF32(GetAudioFile(a), AF::OverviewSize), 64);
  // After a load the stored id belongs to another run: it is cleared unread.
  GetAudioFile(a)[AF::Flags] = 0xFF;
  // Of the flags set to 0xFF only bit 0 survives, and Found is cleared, so a loaded record counts
  // as not found until its file is located again.
  ResetAudioFileRuntime(GetAudioFile(a));
  EXPECT_EQ(GetU32(GetAudioFile(a) + AF::Overview), 0u);
  EXPECT_EQ(AudioFileOverview(GetAudioFile(a)), nullptr);
  EXPECT_EQ(GetAudioFile(a)[AF::Flags], 0x01);
  EXPECT_EQ(GetAudioFile(a)[AF::Found], 0);
  // A loaded song's records all lose what a stored id would name.
  int32_t b = Make("b.wav");
  // The handle is still usable here: the reset forgot the id without disposing of the memory,
  // which stays with the test until the DisposeHandle at the end.
  SetAudioFileOverview(GetAudioFile(a), h, 64);
  // Both records now hold the same id. A reset that disposed of what it names would free the
  // handle twice.
  Put32(GetAudioFile(b) + AF::Overview, GetU32(GetAudioFile(a) + AF::Overview));
  SetAF16(GetAudioFile(b), AF::FileRef, 7);
  ResetAudioFilesAfterLoad();
  EXPECT_EQ(AudioFileOverview(GetAudioFile(a)), nullptr);
  EXPECT_EQ(AudioFileOverview(GetAudioFile(b)), nullptr);
  EXPECT_EQ(AF16(GetAudioFile(b), AF::FileRef), 0);
  DisposeHandle(h);
}

TEST_F(AudioFileRecordsTest, RegionLookupsAndTheLastRegionFile) {
  int32_t a = Make("a.wav");
  uint8_t event[36] = {};
  // The event refers to a region by the file's id at byte 12 and the region index at byte 22. The
  // lookup needs 0x24 in byte 0.
  event[0] = 0x24;
  Put16(event + 12, static_cast<uint16_t>(a));
  EXPECT_EQ(GetRegionOfRef(event), RegionOf(GetAudioFile(a), 0));
  EXPECT_EQ(LastRegionFile(), GetAudioFile(a));
  // The record has only region 0, so index 1 fails. A failed lookup also clears LastRegionFile, so
  // it cannot go on naming the file of an earlier success.
  Put16(event + 22, 1);
  EXPECT_EQ(GetRegionOfRef(event), nullptr);
  EXPECT_EQ(LastRegionFile(), nullptr);
  event[0] = 0x20;
  // The index is valid again, so only the changed first byte can make this lookup fail.
  Put16(event + 22, 0);
  EXPECT_EQ(GetRegionOfRef(event), nullptr);

  // A record stored with the size 0x8000 reports its computed size.
  SetAF16(GetAudioFile(a), AF::Size, static_cast<int16_t>(0x8000));
  EXPECT_EQ(RecordSize(GetAudioFile(a)), 268 + 116);
  // 40000 is past the signed 16-bit range and is stored as the marker. The true size, 384, is put
  // back afterwards.
  SetRecordSize(GetAudioFile(a), 40000);
  EXPECT_EQ(GetU16(GetAudioFile(a) + AF::Size), 0x8000);
  SetRecordSize(GetAudioFile(a), 384);
}

TEST_F(AudioFileRecordsTest, AddRegionNumbersAfterTheHighestOrTheLowestFree) {
  int32_t a = Make("Take");
  for (const char* n : {"Take.1", "Take.3"}) {
    int32_t i = AddRegion(a, 0, false);
    NameRegion(a, i, n);
  }
  // Copies region 2, "Take.3". The highest number on the stem is 3, so the copy gets 4 although 2
  // is free; gaps are left alone while there is room above.
  int32_t next = AddRegion(a, 2, false);
  EXPECT_EQ(next, 3);
  EXPECT_EQ(RegionName(a, 3), "Take.4");
  EXPECT_EQ(RecordSize(GetAudioFile(a)), 268 + 4 * 116);
  EXPECT_EQ(Get16(GetRegionAt(a, 3) + RF::Uses), 0);

  // Nothing is numbered above 2999, so the search turns to the lowest free number: 1 and 3 are
  // taken, which gives 2. The lower-case stem still counts, so stems are compared without regard
  // to case.
  NameRegion(a, 3, "take.2999");
  EXPECT_EQ(RegionName(a, AddRegion(a, 2, false)), "Take.2");

  // The number comes off the end, never before the first dot behind the
  // first character; a number already in the name is taken.
  const std::pair<const char*, const char*> names[] = {
      {"Take12", "Take.13"}, {"9", "9.1"},       {"Loop 0.5.3", "Loop 0.1"}, {"Bass.wav9", "Bass.wav.10"},
      {"A1.2", "A1.3"},      {"Take0", "Take.1"}, {"Take9", "Take.10"},     {"x5", "x.6"},
      {"A.1.2", "A.1"}};
  // Each name gets a record of its own, so the only number that can be taken is the one in the
  // name. "Take12" gives the stem "Take" and 12 + 1 = 13; "9" keeps its first character and gets
  // ".1"; "A.1.2" goes back to "A" and starts at 1.
  for (auto [from, made] : names) {
    int32_t f = Make(from);
    EXPECT_EQ(RegionName(f, AddRegion(f, 0, false)), made) << from;
  }

  // A long name is cut to 25 characters before its number.
  NameRegion(a, 0, "abcdefghijklmnopqrstuvwxyz0123");
  // The cut drops the z and the digits behind it, so 0123 does not count as a taken number and
  // numbering starts at 1.
  EXPECT_EQ(RegionName(a, AddRegion(a, 0, false)), "abcdefghijklmnopqrstuvwxy.1");
}

TEST_F(AudioFileRecordsTest, LinkedAddRegionEvensTheListsFirst) {
  int32_t l = Make("Pair.wal"), r = Make("Pair.war");
  Link(l, r);
  AddRegion(l, 0, false);
  AddRegion(l, 0, false);
  ASSERT_EQ(AF32(GetAudioFile(l), AF::Count), 3);
  ASSERT_EQ(AF32(GetAudioFile(r), AF::Count), 1);
  // The left file now has three regions and the right two, with different names at index 1, so the
  // linked call has to both fill up the shorter list and settle on one name.
  AddRegion(r, 0, false);
  NameRegion(r, 1, "Zed");
  // The right file first gets a region 2 to match the left one. Then region 1 is copied on both
  // sides, which puts the new pair at index 3 in both lists; a pair's regions belong together by
  // index alone.
  int32_t index = AddRegion(l, 1, true);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(AF32(GetAudioFile(l), AF::Count), 4);
  EXPECT_EQ(AF32(GetAudioFile(r), AF::Count), 4);
  EXPECT_EQ(RegionName(l, 3), RegionName(r, 3));
  EXPECT_EQ(RegionName(l, 3), "Zed.1");  // the later-sorting of "Zed.1" and "Pair.wal.3"
  EXPECT_EQ(RegionName(r, 2), "Pair.war.1");  // the right file's third region: a copy of its region 0
  EXPECT_EQ(GetLinkedPartner(GetAudioFile(l)), GetAudioFile(r));
  EXPECT_EQ(GetPartnerRegion(GetAudioFile(l), 3), RegionOf(GetAudioFile(r), 3));
  // The use is counted on the right file only, yet the left file's region 2 must report as used,
  // since the two are one stereo region.
  Put16(RegionOf(GetAudioFile(r), 2) + RF::Uses, 1);
  EXPECT_TRUE(IsRegionUsed(GetAudioFile(l), 2));
  EXPECT_FALSE(IsRegionUsed(GetAudioFile(l), 1));
  // State -2 marks a record for removal. GetLinkedPartner stops returning it at once, while
  // GetFoundPartner still does until the purge.
  GetAudioFile(r)[AF::State] = static_cast<uint8_t>(-2);
  EXPECT_EQ(GetLinkedPartner(GetAudioFile(l)), nullptr);
  EXPECT_EQ(GetFoundPartner(GetAudioFile(l)), GetAudioFile(r));
}

TEST_F(AudioFileRecordsTest, PurgeRemovesMarksAndUnlinksTheSurvivor) {
  int32_t l = Make("Pair.wal"), r = Make("Pair.war"), m = Make("Mono.wav");
  Link(l, r);
  AddRegion(m, 0, false);
  AddRegion(m, 0, false);
  // Marks the middle one of three regions, so the purge has to close a gap and not just shorten
  // the record.
  RegionOf(GetAudioFile(m), 1)[RF::State] = static_cast<uint8_t>(-2);
  GetAudioFile(r)[AF::State] = static_cast<uint8_t>(-2);
  // The result counts files and regions together: the right file and one region of the mono file.
  EXPECT_EQ(PurgeAudioFiles(), 2);
  EXPECT_EQ(GetAudioFile(r), nullptr);
  EXPECT_EQ(AF32(GetAudioFile(l), AF::Partner), 0);
  EXPECT_EQ(GetAudioFile(l)[AF::Side], 0);
  EXPECT_EQ(AF32(GetAudioFile(m), AF::Count), 2);
  // The region behind the gap moved from index 2 to 1. OldIndex keeps the 2, the link between an
  // index from before the purge and the region's new place.
  EXPECT_EQ(RegionName(m, 1), "Mono.wav.2");
  EXPECT_EQ(Get16(GetRegionAt(m, 1) + RF::OldIndex), 2);
  // The list now runs l, m.
  EXPECT_EQ(Get16(Song() + SongField::Word372), l);
  EXPECT_EQ(AF16(GetAudioFile(l), AF::Next), m);
  EXPECT_EQ(AF16(GetAudioFile(m), AF::Next), -1);
}

TEST_F(AudioFileRecordsTest, WalksSkipHiddenRecordsAndStopOnABrokenList) {
  int32_t a = Make("a.wav"), b = Make("b.wav"), c = Make("c.wav");
  GetAudioFile(b)[AF::Hidden] = 1;
  std::vector<int32_t> seen;
  AudioWalk walk;
  walk.data = &seen;
  ForEachAudioFile(&walk, [](AudioWalk* w) { static_cast<std::vector<int32_t>*>(w->data)->push_back(w->id); });
  EXPECT_EQ(seen, (std::vector<int32_t>{a, c}));
  EXPECT_TRUE(Alerts().empty());

  // 400 has the form of an id, a multiple of 4, but names no record. The walk still visits a and c
  // before it meets the bad link and alerts.
  SetAF16(GetAudioFile(c), AF::Next, 400);
  AudioWalk again;
  ForEachAudioFile(&again, [](AudioWalk* w) { ++w->count; });
  EXPECT_EQ(again.count, 2);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Index Error in Audio Window!][BAD]"});

  // The stop flag ends a walk.
  SetAF16(GetAudioFile(c), AF::Next, -1);
  AudioWalk stop;
  // Any non-zero stop value will do here. It takes effect after the current callback, so the count
  // is 1 where a full walk gives 2.
  ForEachAudioFile(&stop, [](AudioWalk* w) {
    ++w->count;
    w->stop = -1;
  });
  EXPECT_EQ(stop.count, 1);

  AddRegion(a, 0, false);
  AudioWalk regions;
  // With two regions the callback adds (0 + 1) + (1 + 1) = 3, and the walk returns that sum.
  EXPECT_EQ(ForEachRegion(&regions, a, [](AudioWalk* w) { w->regionCount += w->index + 1; }), 3);
}

TEST_F(AudioFileRecordsTest, TypeTableAndSplitExtensions) {
  struct Row {
    int row;
    uint32_t type;
    const char *mono, *left, *right, *name;
  };
  const Row rows[] = {{0, kTypeWAVE, ".wav", ".wal", ".war", "Wave File"},
                      {1, kTypeAIFF, ".aif", ".ail", ".air", "AIFF File"},
                      {2, kTypeSd2f, ".aud", ".aul", ".aur", "Raw Format"},
                      {3, kTypeSd2f, "", "(L)", "(R)", nullptr},
                      {4, kTypeSd2f, "", ".L", ".R", nullptr},
                      {5, kTypeWAVE, ".dav", ".dal", ".dar", "Duplicate"},
                      {6, kTypeAIFF, ".dif", ".dil", ".dir", "Duplicate"},
                      {7, kTypeSd2f, ".dud", ".dul", ".dur", "Duplicate"}};
  for (const Row& r : rows) {
    const AudioFileType& t = AudioFileTypes()[r.row];
    EXPECT_EQ(t.type, r.type);
    EXPECT_STREQ(t.mono, r.mono);
    EXPECT_STREQ(t.left, r.left);
    EXPECT_STREQ(t.right, r.right);
    EXPECT_STREQ(t.displayName, r.name);
  }
  // A type of 0 ends the table. FindTypeEntry returns such an entry for an unknown type, so
  // callers test the type and not for null.
  EXPECT_EQ(AudioFileTypes()[8].type, 0u);
  EXPECT_EQ(FindTypeEntry(kTypeAIFF), &AudioFileTypes()[1]);
  EXPECT_EQ(FindTypeEntry(0x12345678)->type, 0u);

  struct Match {
    const char* name;
    int flags, result;
    const char* after;
  };
  // A result is row * 2, plus 1 for the right side: ".air" is row 1, so 3, and ".dir" is row 6, so
  // 13. "(L)" with flag 2 is the exception, giving 4 and not row 3's 6. Flag 1 cuts a matched
  // ending off; flag 4 also accepts a mono ending, cuts it and returns -2. No match is -1.
  const Match matches[] = {{"song.wal", 0, 0, "song.wal"},  {"song.WAR", 0, 1, "song.WAR"},
                           {"song.air", 1, 3, "song"},       {"Take(L)", 2, 4, "Take(L)"},
                           {"Take.R", 1, 9, "Take"},         {"song.wav", 0, -1, "song.wav"},
                           {"song.wav", 4, -2, "song"},      {"ab", 4, -1, "ab"},
                           {"x.dir", 0, 13, "x.dir"}};
  for (const Match& m : matches) {
    char name[64];
    // The match may shorten the name in place, so it works on a writable copy.
    std::strcpy(name, m.name);
    EXPECT_EQ(MatchSplitExtension(name, m.flags), m.result) << m.name;
    EXPECT_STREQ(name, m.after) << m.name;
  }
  char ext[8];
  // The same numbering read backwards: 3 is row 1, right side.
  EXPECT_STREQ(SplitExtension(ext, 3, nullptr), ".air");
  FileSpec l{}, r{};
  std::strcpy(l.name, "mix.wav");
  std::strcpy(r.name, "MIX.WAV");
  // Only the last letter changes and it follows the case of the name, so "MIX.WAV" becomes
  // "MIX.WAR".
  EXPECT_EQ(MakeSplitNames(&l, &r), 1);
  EXPECT_STREQ(l.name, "mix.wal");
  EXPECT_STREQ(r.name, "MIX.WAR");
}

TEST_F(AudioFileRecordsTest, NamesAndTitles) {
  int32_t a = Make("Guitar.wal");
  std::strcpy(reinterpret_cast<char*>(GetAudioFile(a) + AF::Folder), "C:\\Audio\\");
  char out[300];
  AudioFileDisplayName(out, GetAudioFile(a), false);
  EXPECT_STREQ(out, "Guitar(L)");
  AudioFileDisplayName(out, GetAudioFile(a), true);
  EXPECT_STREQ(out, " Guitar(L) ");
  int32_t b = Make("Guitar.war");
  Link(a, b);
  // Asked through the right half, a linked pair's title drops the side as well as the extension,
  // so both halves share one title.
  AudioFileTitle(out, b);
  EXPECT_STREQ(out, " Guitar");
  int32_t c = Make("Bass.wav");
  AudioFileTitle(out, c);
  EXPECT_STREQ(out, " Bass");
}

TEST_F(AudioFileRecordsTest, ValidationCutsRegionsAndReportsTheCount) {
  int32_t a = Make("a.wav", 1000);
  AddRegion(a, 0, false);
  AddRegion(a, 0, false);
  uint8_t* r = GetAudioFile(a);
  // 900 + 300 runs 200 frames past the end of the 1000-frame file, so the length is cut to 100.
  // The anchor is wrong too, but the region is counted once.
  SetAF32(RegionOf(r, 1), RF::Start, 900);
  SetAF32(RegionOf(r, 1), RF::Length, 300);
  SetAF32(RegionOf(r, 1), RF::Anchor, -5);
  // This region starts behind the file's end, so no part of it can be kept and it is reset to the
  // whole file.
  SetAF32(RegionOf(r, 2), RF::Start, 1200);
  SetAF32(RegionOf(r, 2), RF::Length, 10);
  EXPECT_EQ(ValidateRegions(r), 2);
  EXPECT_EQ(AF32(RegionOf(r, 1), RF::Length), 100);
  EXPECT_EQ(AF32(RegionOf(r, 1), RF::Anchor), 0);
  EXPECT_EQ(AF32(RegionOf(r, 2), RF::Start), 0);
  EXPECT_EQ(AF32(RegionOf(r, 2), RF::Length), 1000);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][2 invalid region(s)|changed!][Ok]"});
  // Corrected regions pass unchanged, so a second check neither counts nor alerts. The alert list
  // is empty because reading it above also cleared it.
  EXPECT_EQ(ValidateRegions(r), 0);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(AudioFileRecordsTest, RateChangeScalesRegionsAndZeroUndoesIt) {
  int32_t a = Make("a.wav", 44100), b = Make("b.wav", 44100);
  Link(a, b);
  SetAF32(RegionOf(GetAudioFile(a), 0), RF::Anchor, 4410);
  SetAF32(RegionOf(GetAudioFile(a), 0), RF::LoopStart, 100);
  // Positions scale by new rate / old rate, here one half: length 44100 to 22050, anchor 4410 to
  // 2205. The linked partner is changed in the same call, or the two sides would no longer line
  // up.
  SetAudioFileRate(GetAudioFile(a), 22050);
  EXPECT_EQ(AF32(GetAudioFile(a), AF::Rate), 22050);
  EXPECT_EQ(AF32(RegionOf(GetAudioFile(a), 0), RF::Length), 22050);
  EXPECT_EQ(AF32(RegionOf(GetAudioFile(a), 0), RF::Anchor), 2205);
  EXPECT_EQ(AF32(RegionOf(GetAudioFile(a), 0), RF::LoopStart), 100);  // the loop is left alone
  EXPECT_EQ(AF32(GetAudioFile(b), AF::Rate), 22050);
  EXPECT_EQ(AF32(RegionOf(GetAudioFile(b), 0), RF::Length), 22050);
  // 0 is not a rate but asks for the one before the change, and the regions are scaled back with
  // it.
  SetAudioFileRate(GetAudioFile(a), 0);
  EXPECT_EQ(AF32(GetAudioFile(a), AF::Rate), 44100);
  EXPECT_EQ(AF32(RegionOf(GetAudioFile(a), 0), RF::Length), 44100);
}

TEST_F(AudioFileRecordsTest, RegionEventTailAndUseReset) {
  uint8_t e[36];
  // The 0x55 filling shows up any byte the call fails to write.
  std::memset(e, 0x55, sizeof e);
  InitRegionEventTail(e);
  EXPECT_EQ(GetU16(e + 20), 0x8000);
  for (int i = 24; i < 36; ++i) EXPECT_EQ(e[i], i == 27 || i == 33 ? 188 : 0) << i;
  // A listed record, a hidden one and one the list does not hold yet (a
  // take recorded while the audio window was closed): all start again at 0.
  const int32_t a = Make("a.wav"), hidden = Make("h.wav");
  GetAudioFile(hidden)[AF::Hidden] = 1;
  // Made without Make, so no list link leads to it. The reset has to go through the records by id;
  // a list walk would miss this one and the hidden one.
  const int32_t unlisted = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
  ASSERT_GE(unlisted, 0);
  for (int32_t id : {a, hidden, unlisted}) {
    Put16(RegionOf(GetAudioFile(id), 0) + RF::Uses, 7);
    RegionOf(GetAudioFile(id), 0)[RF::Byte4] = 3;
  }
  ResetRegionUses();
  for (int32_t id : {a, hidden, unlisted}) {
    EXPECT_EQ(Get16(RegionOf(GetAudioFile(id), 0) + RF::Uses), 0) << id;
    EXPECT_EQ(RegionOf(GetAudioFile(id), 0)[RF::Byte4], 0) << id;
  }
}

}  // namespace

#include <filesystem>

#include "host/kernel/Time.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "host/user/Messages.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"

namespace {

// Collects what the job callbacks report. They are plain functions without a fixture, so the log
// is global and each test has to reset it before queueing.
struct JobLog {
  int32_t frames = 0;
  int calls = 0;
  std::vector<std::pair<int32_t, int32_t>> finished;  // error, code
};
JobLog gJobs;

// Gets one block per call; adding up the frames lets a test show that the blocks cover the range
// exactly once.
int32_t CountFrames(void* buffer, int32_t frames, void*, int width) {
  EXPECT_EQ(width, 16);
  EXPECT_NE(buffer, nullptr);
  gJobs.frames += frames;
  ++gJobs.calls;
  return 1;
}
// The code tells how a job ended: 1 when it ran to its end, 0 when it was replaced or aborted.
void Finished(void*, uint8_t*, int32_t error, int32_t code) { gJobs.finished.emplace_back(error, code); }

TEST_F(AudioFileRecordsTest, BackgroundJobsReadTheFileBlockByBlockInIdleSteps) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "jobs";
  std::filesystem::create_directories(folder);
  FileSpec spec{};
  PathToFileSpec((folder / "take.wav").c_str(), &spec);
  FileRef ref = 0;
  ASSERT_EQ(CreateAudioFileWithHeader(&spec, &ref, 30000, 44100, kTypeWAVE, nullptr, true, 16, 1), 0);
  FSClose(ref);
  int32_t id = Make("take.wav", 30000);
  std::snprintf(reinterpret_cast<char*>(GetAudioFile(id) + AF::Folder), 128, "%s/", folder.c_str());
  // The samples start behind the 44-byte header of a plain WAVE file.
  SetAF32(GetAudioFile(id), AF::DataOffset, 44);
  gJobs = JobLog{};
  int32_t data[4] = {};
  EXPECT_EQ(QueueBackgroundJob(GetAudioFile(id), 0, 30000, CountFrames, data, sizeof data, "m", Finished, 0, 1,
                               nullptr, 10000),
            0);  // background work not allowed: the caller does it itself
  ASSERT_EQ(QueueBackgroundJob(GetAudioFile(id), 0, 30000, CountFrames, data, sizeof data, "m", Finished,
                               kJobAllowed, 1, nullptr, 10000),
            1);
  // Flag 0x04 is set on the record while a job is bound to it, and is cleared when the job ends or
  // is dropped.
  EXPECT_TRUE(GetAudioFile(id)[AF::Flags] & 0x04);
  int64_t ticks = 0;
  // The limit on steps turns a job that never ends into a failed check instead of a hanging test.
  for (int step = 0; step < 200 && BackgroundJobCount() > 0; ++step) {
    ticks += 16 * 10;
    host::test::SetTickOffset(ticks);
    RunBackgroundStep();
  }
  host::test::SetTickOffset(0);
  EXPECT_EQ(BackgroundJobCount(), 0);
  EXPECT_EQ(gJobs.frames, 30000);
  EXPECT_GE(gJobs.calls, 1);
  // A single entry: the refused call above reported nothing, as a caller that gets 0 has to do the
  // work itself.
  EXPECT_EQ(gJobs.finished, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}));
  EXPECT_FALSE(GetAudioFile(id)[AF::Flags] & 0x04);

  // A job that replaces an equal first job reaching the file's end removes it.
  gJobs = JobLog{};
  ASSERT_EQ(QueueBackgroundJob(GetAudioFile(id), 0, 20000, CountFrames, data, sizeof data, "m", Finished,
                               kJobAllowed | kJobReplace, 1, nullptr, 10000),
            1);
  // Same file, start and callbacks, but this job reaches frame 30000, the file's end, and so
  // covers the first one. The first is reported with code 0 and only the new one stays.
  ASSERT_EQ(QueueBackgroundJob(GetAudioFile(id), 0, 30000, CountFrames, data, sizeof data, "m", Finished,
                               kJobAllowed | kJobReplace, 1, nullptr, 10000),
            1);
  EXPECT_EQ(BackgroundJobCount(), 1);
  EXPECT_EQ(gJobs.finished, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
  // Deleting the record drops its job's binding; finishing in the foreground then ends it.
  DropBackgroundJobs(id);
  EXPECT_FALSE(GetAudioFile(id)[AF::Flags] & 0x04);
  answers_ = {2};  // Continue leaves it
  AskAboutFirstJob();
  EXPECT_EQ(BackgroundJobCount(), 1);
  answers_ = {1};  // Abort removes it
  AskAboutFirstJob();
  EXPECT_EQ(BackgroundJobCount(), 0);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[2][\"\"|is still in process.][Abort|Continue|Finish]",
                                                "[2][\"\"|is still in process.][Abort|Continue|Finish]"}));
  // One entry from the replacement and one from Abort; Continue reports nothing.
  EXPECT_EQ(gJobs.finished.size(), 2u);
  std::filesystem::remove_all(folder);
}

// While a job runs its window shows the job's name and file, a bar that
// fills as the file is read and, once it has run, the time it still needs;
// it goes when no job is left and opens again where the user moved it; a
// double click asks about the job.
TEST_F(AudioFileRecordsTest, TheBackgroundWindowShowsTheFirstJobWhileItRuns) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "jobwindow";
  std::filesystem::create_directories(folder);
  FileSpec spec{};
  PathToFileSpec((folder / "long.wav").c_str(), &spec);
  FileRef ref = 0;
  ASSERT_EQ(CreateAudioFileWithHeader(&spec, &ref, 1000000, 44100, kTypeWAVE, nullptr, true, 16, 1), 0);
  FSClose(ref);
  const int32_t id = Make("long.wav", 1000000);
  std::snprintf(reinterpret_cast<char*>(GetAudioFile(id) + AF::Folder), 128, "%s/", folder.c_str());
  SetAF32(GetAudioFile(id), AF::DataOffset, 44);
  gJobs = JobLog{};
  int32_t data[4] = {};
  auto queue = [&] {
    return QueueBackgroundJob(GetAudioFile(id), 0, 1000000, CountFrames, data, sizeof data, "m", Finished,
                              kJobAllowed, 1, "Creating Overview for", 10000);
  };
  ASSERT_EQ(queue(), 1);
  EXPECT_EQ(BackgroundWindow(), nullptr) << "opened by the first step";
  int64_t ticks = 0;
  auto step = [&] {
    ticks += 100;  // ms: past the next run
    host::test::SetTickOffset(ticks);
    RunBackgroundStep();
  };
  step();
  ASSERT_NE(BackgroundWindow(), nullptr);
  RECT client{};
  GetClientRect(BackgroundWindow(), &client);
  EXPECT_EQ(client.right, kBackgroundWidth);
  EXPECT_EQ(client.bottom, kBackgroundHeight);
  EXPECT_EQ(BackgroundWindowView().title, "Creating Overview for \"long.wav\"");
  // Taken after the first step, which is when the job's own time starts to run.
  const uint32_t started = TickCount();
  // A minute later the first block is processed: the time still needed is
  // (elapsed x (last - first) / (position - first) - elapsed) / 60 + 1 s.
  ticks += 60000;
  host::test::SetTickOffset(ticks);
  RunBackgroundStep();
  const int64_t elapsed = static_cast<int64_t>(TickCount() - started), done = gJobs.frames;
  ASSERT_GT(done, 0);
  ASSERT_LT(done, 1000000);
  std::vector<std::string> candidates;
  // The real clock runs on between the job's reading and this one, so up to 2 ticks either way are
  // accepted. With 3600 ticks elapsed and 100000 frames done, for example, (3600 * 10 - 3600) / 60
  // + 1 = 541 sec.
  for (int64_t e = elapsed - 2; e <= elapsed + 2; ++e)
    candidates.push_back(std::to_string((e * 1000000 / done - e) / 60 + 1) + " sec.");
  EXPECT_NE(std::find(candidates.begin(), candidates.end(), BackgroundWindowView().remaining), candidates.end())
      << BackgroundWindowView().remaining << " for " << elapsed << " ticks, " << done << " frames";
  // Integer division rounds down: 100000 of 1000000 frames would fill 22 of the 220.
  EXPECT_EQ(BackgroundWindowView().barFill, static_cast<int>(220 * done / 1000000));
  // Read blocks fill the bar: (current + buffered - first) / (last - first) of 220.
  std::vector<int> fills;
  std::vector<std::string> remaining;
  for (int i = 0; i < 100 && BackgroundJobCount() > 0; ++i) {
    // Sampled before each step, so the last sample shows the window just before the step that ends
    // the job and closes it. That is why the bar can be checked at its full 220.
    fills.push_back(BackgroundWindowView().barFill);
    remaining.push_back(BackgroundWindowView().remaining);
    step();
  }
  ASSERT_GE(fills.size(), 3u);
  EXPECT_GT(fills[0], 0);
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
  EXPECT_LT(fills[0], 220);
  EXPECT_EQ(fills.back(), 220);
  EXPECT_FALSE(remaining.back().empty());
  EXPECT_EQ(remaining.back().substr(remaining.back().size() - 5), " sec.");
  EXPECT_EQ(BackgroundJobCount(), 0);
  EXPECT_EQ(BackgroundWindow(), nullptr) << "no job left";
  EXPECT_EQ(gJobs.frames, 1000000);

  // Moved by the user, it opens there the next time.
  ASSERT_EQ(queue(), 1);
  step();
  ASSERT_NE(BackgroundWindow(), nullptr);
  // SWP_NOSIZE makes the two zeros for width and height count for nothing; only the position
  // changes.
  SetWindowPos(BackgroundWindow(), nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // A double click asks; Abort ends the job and the window.
  answers_ = {1};
  // SendMessage returns only after the window has handled the click, so the question is answered
  // and the job gone by the next line. The answer has to be set beforehand.
  SendMessage(BackgroundWindow(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[2][\"long.wav\"|is still in process.][Abort|Continue|Finish]"}));
  EXPECT_EQ(BackgroundJobCount(), 0);
  EXPECT_EQ(BackgroundWindow(), nullptr);
  ASSERT_EQ(queue(), 1);
  step();
  ASSERT_NE(BackgroundWindow(), nullptr);
  RECT at{};
  GetWindowRect(BackgroundWindow(), &at);
  // The position outlived the window that Abort closed.
  EXPECT_EQ(at.left, 300);
  EXPECT_EQ(at.top, 200);
  answers_ = {3};  // Finish runs it to its end
  SendMessage(BackgroundWindow(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, 20));
  // Reads the question only to clear it from the alert list.
  Alerts();
  EXPECT_EQ(BackgroundJobCount(), 0);
  EXPECT_EQ(BackgroundWindow(), nullptr);
  host::test::SetTickOffset(0);
  std::filesystem::remove_all(folder);
}

}  // namespace
