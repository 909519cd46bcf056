// Play lists and virtual projects of the older record-stream formats, built
// here from their layouts: the objects, tracks and envelope points they
// carry, the record sizes of the stream versions, and truncated or lying
// streams, which end the load without a crash.
#include "trelvo/store/OldProjectFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "trelvo/store/PartFiles.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

using Bytes = std::string;

// Lowest byte first, whatever the byte order of the machine: 5000 is 0x1388 and becomes 88 13 00
// 00.
Bytes Le(DWORD v) {
  Bytes s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}
// Overwrites four bytes in place. All four must lie inside the buffer: near its end, replace would
// make the record longer and shift what follows.
void Put32(Bytes& b, size_t at, DWORD v) { b.replace(at, 4, Le(v)); }
void Put16(Bytes& b, size_t at, WORD v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}
// Stores the bit pattern of the float, not its value converted to an integer.
void PutFloat32(Bytes& b, size_t at, float f) {
  DWORD v;
  std::memcpy(&v, &f, 4);
  Put32(b, at, v);
}
// Writes no terminator. The zero fill of the record ends the text, so it must stay shorter than
// its field or it runs into the next one.
void PutText(Bytes& b, size_t at, const std::string& t) { b.replace(at, t.size(), t); }

// The closing trio: one range, no skipped records, one marker, the header.
Bytes Trio() {
  Bytes range(62, '\0');
  Put32(range, 0, 10);
  Put32(range, 4, 90);
  PutText(range, 32, "Verse");
  Bytes marker(50, '\0');
  Put32(marker, 0, 42);
  PutText(marker, 20, "Cue");
  Bytes header(kOldProjectHeaderBytes, '\0');
  Put32(header, 0, 1);
  PutFloat32(header, 32, 96.0f);
  Put32(header, 36, 480);
  // The stream has no tags, so the reader depends on this order: each list follows its 32-bit
  // count, and the empty list of skipped records is a bare 0. The header comes to the end without
  // a count.
  return Le(1) + range + Le(0) + Le(1) + marker + header;
}

class OldProjectFormatsTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    // The play objects and file entries below name this folder together with "src", which is how
    // the loaders come to the RAM wave made here.
    host::CopyBounded(g_Settings.VipDirectory, MAX_PATH, dir_);
    source_ = MakeRamWave("src", 1000, false);
    ASSERT_NE(source_, nullptr);
  }
  // Takes the first virtual project until the list is empty, so it relies on DeleteProjekt
  // unlinking what it deletes. This runs before the base clean-up because the objects point at
  // source_.
  void TearDown() override {
    while (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips)) DeleteProjekt(v);
    ProjectFileFixture::TearDown();
  }

  // Runs a reader directly on a file holding `bytes`, without the format detection of OpenProject.
  // The file is closed whether or not the load succeeds, and null is passed on for a refused
  // stream. A project that is returned stays open until the test or TearDown deletes it.
  ProjektInfo* Read(const Bytes& bytes, bool play) {
    const std::string path = Path(play ? "old.pl" : "old.vip");
    WriteFile(path, bytes);
    char name[MAX_PATH];
    host::CopyBounded(name, sizeof name, path);
    HMMIO file = MyMmioOpen(name, MMIO_READ, 1);
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_NE(file, nullptr);
    ProjektInfo* p = play ? ReadPlayFile(file, name, 0) : ReadOldVipFile(file, name, 0);
    MyMmioClose(file);
    return p;
  }

  // A play list object record from `src`.
  Bytes PlayObject(LONG sourceStart, LONG sourceEnd, LONG start, LONG end, const char* file = "src") {
    Bytes r(kPlayObjectRecordBytes, '\0');
    Put32(r, 0, static_cast<DWORD>(sourceStart));
    Put32(r, 4, static_cast<DWORD>(sourceEnd));
    Put32(r, 8, static_cast<DWORD>(start));
    Put32(r, 12, static_cast<DWORD>(end));
    Put32(r, 40, 20);      // fade-in
    Put32(r, 44, 100000);  // a fade-out that does not fit
    Put32(r, 48, 30000);
    PutText(r, 54, "piece");
    PutText(r, 84, dir_);
    PutText(r, 214, file);
    return r;
  }

  // `trackCount` is what the file claims and `tracks` is what it contains, so a test can let the
  // two disagree. The count lies at offset 8, and the object count of the first track at 16.
  Bytes PlayFile(const std::vector<std::vector<Bytes>>& tracks, LONG trackCount) {
    Bytes b = "QUIBPLAY" + Le(static_cast<DWORD>(trackCount)) + Le(5000);
    for (const auto& objects : tracks) {
      b += Le(static_cast<DWORD>(objects.size()));
      for (const Bytes& o : objects) b += o;
    }
    return b + Le(44100) + Trio();
  }

  // An old VIP object in the current layout, stored as a record of `size`.
  static Bytes OldObject(LONG size, LONG start, LONG end, DWORD flags = 0) {
    // Filled in with 4-byte alignment first and then packed: both branches at the end drop four
    // padding bytes, 110 down to 106.
    Bytes l(110, '\0');
    PutText(l, 0, "old one");
    Put16(l, 30, 0);  // source number
    Put16(l, 32, 0);  // source channel
    Put32(l, 36, 100);
    Put32(l, 40, 100 + static_cast<DWORD>(end - start));
    Put32(l, 44, static_cast<DWORD>(start));
    Put32(l, 48, static_cast<DWORD>(end));
    Put32(l, 60, flags);
    Put32(l, 76, 10);
    Put32(l, 80, 15);
    Put32(l, 84, 40000);
    // The fade shapes are signed bytes; -5 is stored as 0xFB and must come back negative.
    l[108] = static_cast<char>(-5);
    l[109] = 7;
    // The 106-byte form keeps a 16-bit source channel, the later ones a single byte. The other
    // fields land on the same offsets either way, such as the flags, which move from 60 to 56;
    // longer records are padded with zeros at the end.
    if (size == 106) return l.substr(0, 30) + l.substr(30, 4) + l.substr(36, 18) + l.substr(56, 54);
    Bytes s = l.substr(0, 33) + l.substr(35, 18) + l.substr(55);
    s.resize(static_cast<size_t>(size), '\0');
    return s;
  }

  Bytes OldVip(const char* id, LONG trackBytes, LONG objectBytes, const std::vector<Bytes>& objects,
               LONG volumePoints, LONG panPoints, LONG tracks = 1) {
    // These 36 bytes start at offset 12 of the file, after the 8 bytes of the id and one 32-bit
    // word. They state the record sizes the reader has to step by, here 12 for an envelope point,
    // followed by the counts of tracks and file entries.
    Bytes h(36, '\0');
    Put32(h, 4, static_cast<DWORD>(trackBytes));
    Put32(h, 8, 12);
    Put32(h, 12, static_cast<DWORD>(objectBytes));
    Put32(h, 20, static_cast<DWORD>(tracks));
    Put32(h, 24, 20000);
    Put32(h, 28, 1);
    Put32(h, 32, 48000);
    Bytes file(kFileRecordBytes, '\0');
    PutText(file, 0, dir_);
    PutText(file, 130, "src");
    Bytes b = std::string("QUIB") + id + Le(0) + h + file;
    for (LONG t = 0; t < tracks; ++t) {
      Bytes tr(static_cast<size_t>(trackBytes < 51 ? 50 : trackBytes), '\0');
      Put32(tr, 0, static_cast<DWORD>(objects.size()));
      Put32(tr, 4, static_cast<DWORD>(volumePoints));
      Put32(tr, 12, 0x4);
      PutText(tr, 16, "Drums");
      // A field is written if the record is long enough for it: 55 bytes reach the count of
      // panorama points at 50 but not the effect flags at 62, while 620 bytes hold both.
      if (tr.size() >= 54) Put32(tr, 50, static_cast<DWORD>(panPoints));
      if (tr.size() >= 66) Put32(tr, 62, 0x12);
      b += tr;
      for (const Bytes& o : objects) b += o;
      // Volume points come first and panorama points follow with no gap. With 2 and 1 of them the
      // positions are 100, 200 and 300.
      for (LONG i = 0; i < volumePoints + (tr.size() >= 51 ? panPoints : 0); ++i)
        b += Le(static_cast<DWORD>(100 * (i + 1))) + Le(20000) + Le(0);
    }
    return b + Trio();
  }

  // Keeps the order of the list. The pointers belong to the track and die with its project.
  static std::vector<PlayListEntry*> Objects(SampleInfo* track) {
    std::vector<PlayListEntry*> out;
    for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) out.push_back(o);
    return out;
  }

  ProjektInfo* source_ = nullptr;
};

TEST_F(OldProjectFormatsTest, APlayListBecomesAVirtualProject) {
  MessageTexts();
  ProjektInfo* vip = Read(PlayFile({{PlayObject(0, 500, 1000, 1500), PlayObject(0, 400, 3000, 3400, "gone")},
                                    {PlayObject(900, 2000, 0, 1100)}},
                                   2),
                          true);
  ASSERT_NE(vip, nullptr);
  EXPECT_EQ(vip->pi_Mode, 2);
  EXPECT_EQ(vip->pi_TemplateIndex, 1);
  EXPECT_EQ(vip->pi_Rate, 44100);
  EXPECT_EQ(vip->pi_KeepFileNames, 1);
  EXPECT_EQ(vip->pi_RangeCount, 1);
  EXPECT_EQ(vip->pi_MarkerCount, 1);
  EXPECT_DOUBLE_EQ(vip->pi_Tempo, 96.0);
  auto first = Objects(Track(vip, 0));
  ASSERT_EQ(first.size(), 1u);  // the object of the missing source is dropped
  EXPECT_EQ(first[0]->ple_PI, source_);
  EXPECT_EQ(first[0]->ple_StartZeit, 1000);
  EXPECT_EQ(first[0]->ple_EndZeit, 1500);
  EXPECT_EQ(first[0]->ple_FadeInLength, 20);
  // 100000 samples cannot fit into an object of 500, so the fade-out is dropped while the fade-in
  // of 20 stays.
  EXPECT_EQ(first[0]->ple_FadeOutLength, 0);
  EXPECT_EQ(first[0]->ple_Volume, 30000);
  EXPECT_STREQ(first[0]->ple_Name, "piece");
  // An object behind the end of its source is reported and dropped.
  EXPECT_TRUE(Objects(Track(vip, 1)).empty());
  auto texts = MessageTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Object entry behind physical sample"), texts.end());
}

TEST_F(OldProjectFormatsTest, PlayListTrackCountsOutsideTheTemplatesAreRefused) {
  EXPECT_EQ(Read(PlayFile({{}, {}, {}}, 3), true), nullptr);
  // Throws away what the first refusal reported, so that exactly one text can be expected from the
  // second.
  MessageTexts();
  EXPECT_EQ(Read(PlayFile({}, 40), true), nullptr);
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Quarn Trelvo can only work with up to 32 track VIPs!");
}

TEST_F(OldProjectFormatsTest, OldVipStreamsOfEachRecordSize) {
  struct Case {
    const char* id;
    LONG trackBytes, objectBytes;
    bool effects;
  } cases[] = {{"VIP ", 50, 106, false}, {"VIP2", 55, 107, false}, {"VIP3", 620, 112, true}};
  for (const Case& c : cases) {
    const Bytes stream = OldVip(c.id, c.trackBytes, c.objectBytes, {OldObject(c.objectBytes, 50, 350)}, 2, 1);
    ProjektInfo* vip = Read(stream, false);
    ASSERT_NE(vip, nullptr) << c.id;
    EXPECT_EQ(vip->pi_Rate, 48000);
    SampleInfo* t = Track(vip, 0);
    EXPECT_STREQ(t->si_Name, "Drums");
    EXPECT_EQ(t->si_TrackFlags, 0x4u);
    auto objects = Objects(t);
    ASSERT_EQ(objects.size(), 1u) << c.id;
    PlayListEntry* o = objects[0];
    EXPECT_STREQ(o->ple_Name, "old one");
    EXPECT_EQ(o->ple_SourceStart, 100);
    EXPECT_EQ(o->ple_StartZeit, 50);
    EXPECT_EQ(o->ple_EndZeit, 350);
    EXPECT_EQ(o->ple_FadeInLength, 10);
    EXPECT_EQ(o->ple_FadeOutLength, 15);
    EXPECT_EQ(o->ple_Volume, 40000);
    EXPECT_EQ(o->ple_FadeInShape, -5);
    EXPECT_EQ(o->ple_FadeOutShape, 7);
    EXPECT_EQ(t->si_Envelopes[0].er_Count, 2) << c.id;
    // A record of 50 bytes carries no panorama points and no effect settings.
    EXPECT_EQ(t->si_Envelopes[1].er_Count, c.trackBytes >= 51 ? 1 : 0) << c.id;
    EXPECT_EQ(t->si_Effects.te_Flags == 0x12u, c.effects) << c.id;
    DeleteProjekt(vip);
  }
}

TEST_F(OldProjectFormatsTest, TheOpenCommandRecognisesTheOldFormats) {
  WriteFile(Path("cmd.vip"), OldVip("VIP2", 55, 107, {OldObject(107, 0, 100)}, 0, 0));
  ProjektInfo* vip = OpenProject(Path("cmd.vip").c_str(), 0, 0, 1, 0);
  ASSERT_NE(vip, nullptr);
  EXPECT_EQ(vip->pi_Type, PROJECT_VIP);
  EXPECT_EQ(Objects(Track(vip, 0)).size(), 1u);
}

TEST_F(OldProjectFormatsTest, TruncatedAndLyingStreamsEndTheLoad) {
  // The layout behind the cuts: the file entry starts at 48, the track at 568, the object at 1188,
  // the points at 1300 and the closing trio at 1336. So 600 cuts the track record, 1200 the
  // object, and 1300 ends just before the points.
  const Bytes vip = OldVip("VIP3", 620, 112, {OldObject(112, 0, 100)}, 2, 1);
  const Bytes play = PlayFile({{PlayObject(0, 500, 0, 500)}}, 1);
  // Every cut ends in null; none reads past the end.
  for (size_t cut : {size_t{8}, size_t{30}, size_t{600}, size_t{1200}, size_t{1300}, vip.size() - 100, vip.size() - 1})
    EXPECT_EQ(Read(vip.substr(0, std::min(cut, vip.size())), false), nullptr) << cut;
  // 10 cuts the track count, 20 ends before the first object, 200 lies inside it, and 9476 from
  // the end is where the closing header begins.
  for (size_t cut : {size_t{10}, size_t{20}, size_t{200}, play.size() - 9476, play.size() - 1})
    EXPECT_EQ(Read(play.substr(0, cut), true), nullptr) << cut;

  // Each entry replaces one 32-bit word of a good stream. Some products wrap in 32 bits:
  // 0x40000000 file entries of 520 bytes and 0x10000000 objects of 112 bytes both come to 0, so a
  // size check has to calculate wider than that.
  struct Lie {
    size_t at;
    DWORD value;
  } lies[] = {
      {12 + 12, 0x7FFFFFFF},  // object record size
      {12 + 12, 60},          // object records below 106 bytes
      {12 + 8, 4},            // a point record too small for its words
      {12 + 28, 0x40000000},  // file entries
      {12 + 20, 0},           // tracks
      {12 + 36 + 520 + 0, 0x10000000},  // objects of the track
      {12 + 36 + 520 + 4, 0x7FFFFFFF},  // volume points
  };
  for (const Lie& l : lies) {
    // A fresh copy for each lie, so every refusal has a single cause.
    Bytes b = vip;
    Put32(b, l.at, l.value);
    EXPECT_EQ(Read(b, false), nullptr) << l.at;
  }
  Bytes b = play;
  Put32(b, 16, 0x7FFFFFFF);  // objects of the first track
  EXPECT_EQ(Read(b, true), nullptr);
}

}  // namespace
