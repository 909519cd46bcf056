// Track instruments: names in the track list, dark colours, mute, moving
// and deleting tracks, instrument changes and the object menus.
#include <gtest/gtest.h>

#include <cstring>

#include "kestrom/editors/TrackInstruments.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

// Each test fills a song with environment objects and a folder of tracks on them, then calls the
// track list's functions and compares what the song holds afterwards. Object numbers tie it
// together: they name an entry in the environment table, and each track entry stores the number of
// the object it plays through. The fixture's makers write those bytes directly, and its readers
// turn track entries and launches back into plain lists. Objects can move in memory when another
// is made, so they are looked up again by number rather than kept by pointer.
std::string Trim(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class TrackInstrumentsTest : public kestrom::testing::SongTest {
 protected:
  // The returned pointer holds only until the next object is made. The name field is zeroed over
  // 32 bytes, then gets a leading blank and at most 30 characters, so a zero byte ends it even for
  // the longest name.
  uint8_t* Object(int type, int32_t number, const char* name, int channel = 0, int port = 0) {
    uint8_t* entry = NewEnvObject(type, -1, number, 0);
    EXPECT_NE(entry, nullptr);
    uint8_t* o = EnvObjectOf(entry);
    std::memset(o + EnvField::Name, 0, 32);
    o[EnvField::Name] = ' ';
    std::strncpy(reinterpret_cast<char*>(o + EnvField::Name + 1), name, 30);
    o[EnvBody::Channel] = static_cast<uint8_t>(channel);
    o[EnvBody::Port] = static_cast<uint8_t>(port);
    return o;
  }
  // A folder with tracks on the given objects.
  int32_t Folder(const std::vector<int32_t>& objects) {
    const int32_t f = NewSequence();
    GetSeq(f)[SeqField::FolderFlags] |= kFolderBit;
    int t = 0;
    for (int32_t o : objects) {
      // Tracks count from 1, hence the increment before use. The number is also written at offset
      // 6 of the entry, as 16 bits, which is where TrackObjects reads it.
      InsertTrack(f, -1, o);
      Put16(GetTrackEntry(f, ++t) + 6, static_cast<uint16_t>(o));
    }
    return f;
  }
  std::vector<int32_t> TrackObjects(int32_t folder) {
    std::vector<int32_t> out;
    // The list size is in bytes and an entry takes 14: five tracks give 70 / 14 = 5.
    for (int t = 1; GetTrackEntry(folder, t) && t <= Get16(GetSeq(folder) + SeqField::TrackListSize) / 14; ++t)
      out.push_back(GetU16(GetTrackEntry(folder, t) + 6));
    return out;
  }
  // (track, sequence) of the folder's launches.
  std::vector<std::pair<int, int32_t>> Launches(int32_t folder) {
    std::vector<std::pair<int, int32_t>> out;
    // A launch keeps its track negated at offset 14, so -2 there reads as track 2, and the
    // launched sequence at offset 12.
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e))
      if ((e[0] & 0xF0) == kStatusLaunch) out.emplace_back(-Get16(e + 14), GetU16(e + 12));
    // Launches at the same position have no order the tests could rely on, so the pairs are sorted
    // by track, then sequence.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(TrackInstrumentsTest, TrackNumbersOfEntries) {
  const int32_t f = Folder({64, 64, 64});
  uint8_t* seq = GetSeq(f);
  for (int t = 1; t <= 3; ++t) EXPECT_EQ(TrackNumberOfEntry(seq, GetTrackEntry(f, t)), t);
  // Entries start at offset 148, so seven entries further is the eighth. The folder has only three
  // tracks: the number has to come from the address, not from a search of the list.
  EXPECT_EQ(TrackNumberOfEntry(seq, seq + 148 + 14 * 7), 8);
}

TEST_F(TrackInstrumentsTest, InstrumentNames) {
  Object(0, 64, "*Bass");
  Object(0, 68, "Lead");
  Object(0, 72, "Pad");
  Object(0, 76, "");
  Object(0, 80, "*Drums", 9);
  Object(4, 84, "Splitter");
  Object(0, 88, "Gone");
  // Objects move while others are made: their fields are set afterwards.
  for (auto [n, program] : std::vector<std::pair<int32_t, int>>{{64, 33}, {68, 80}, {72, 0x80 | 5}, {76, 0}, {80, 0}})
    Put16(GetEnvObject(n) + EnvBody::Program, static_cast<uint16_t>(program));
  // Slot 88 is emptied under the structure lock, so its case below asks for an object that was
  // there and has gone.
  StructLock();
  seqdelete(kEnvTable, 88);
  StructUnlock();
  const std::string entry0 = Trim(GetObjectName(GetEnvObject(0)));
  struct Case {
    int32_t number;
    int width;
    std::string text;
  };
  // The width matters only to some names: "Lead" stands alone at 100 and gains its program at 121,
  // while "Pad", whose program has bit 0x80 set, stays alone at 121 too.
  const std::vector<Case> cases = {
      {64, 100, Trim(kGmProgramNames[33])},      // "*" names show the program name alone
      {68, 100, "Lead"},
      {68, 121, "Lead : " + Trim(kGmProgramNames[80])},
      {72, 121, "Pad"},                          // program off: the name
      {76, 100, Trim(kGmProgramNames[0])},
      {80, 100, "STANDARD Drum"},                // channel 10: drum kits
      {84, 200, "Splitter"},                     // other types: the name
      {88, 100, entry0},                         // a deleted slot shows entry 0
      {-1, 100, "no instrument"},
  };
  for (const Case& c : cases) EXPECT_EQ(InstrumentNameText(c.number, c.width), c.text) << c.number << " " << c.width;
}

TEST_F(TrackInstrumentsTest, ColumnLayout) {
  struct Case {
    int flags, option, nameWidth;
    int numberW, muteX, recordX, iconX, nameX, nameW;
  };
  // Cells of 7 pixels in a row of 200.
  const Case cases[] = {
      {0x13, 0, 0, 26, 26, 41, 0, 58, 142},   // number, mute, record, name to the end
      {0x1B, 0, 0, 26, 26, 41, 58, 88, 112},  // with the icon
      {0x31, 0, 0, 26, 26, 0, 0, 43, 80},     // a fixed name of the default 80
      {0x30, 8, 50, 0, 0, 0, 0, 2, 50},       // no number column
  };
  for (const Case& c : cases) {
    const InstrumentColumns l = InstrumentColumnLayout(c.flags, c.option, c.nameWidth, 7, 200);
    EXPECT_EQ((std::vector<int>{l.numberWidth, l.muteX, l.recordX, l.iconX, l.nameX, l.nameWidth}),
              (std::vector<int>{c.numberW, c.muteX, c.recordX, c.iconX, c.nameX, c.nameW}))
        << c.flags;
    EXPECT_EQ(l.activityBar, (c.flags & 0x20) != 0);
  }
}

TEST_F(TrackInstrumentsTest, DarkColours) {
  EXPECT_TRUE(IsDarkColour(0xC800, 0x1000));  // dark red
  EXPECT_FALSE(IsDarkColour(0xFFFF, 0xFFFF));
  // The limits fit a sum of the first value and three times the second, dark below 190000: 3 *
  // 63334 = 190002 is just over it.
  EXPECT_TRUE(IsDarkColour(189999, 0));
  EXPECT_FALSE(IsDarkColour(190000, 0));
  EXPECT_FALSE(IsDarkColour(0, 63334));
}

TEST_F(TrackInstrumentsTest, Mute) {
  Object(0, 64, "A");
  Object(0, 68, "B");
  const int32_t f = Folder({64, 68, 64, 68});
  // Bit 0 of byte 3 in a track entry is its mute flag.
  auto muted = [&] {
    std::vector<int> m;
    for (int t = 1; t <= 4; ++t) m.push_back(GetTrackEntry(f, t)[3] & 1);
    return m;
  };
  ToggleTrackMute(0, f, 2);
  EXPECT_EQ(muted(), (std::vector<int>{0, 1, 0, 0}));
  // All tracks of track 2's instrument take its inverted state.
  ToggleTrackMute(0x20 | 8, f, 2);
  EXPECT_EQ(muted(), (std::vector<int>{0, 0, 0, 0}));
  // Track 1 plays through object 64, as track 3 does, so both become muted and the tracks on 68
  // stay as they are.
  ToggleTrackMute(0x20 | 8, f, 1);
  EXPECT_EQ(muted(), (std::vector<int>{1, 0, 1, 0}));
  // Without the 8 the state goes to every track. Track 2 is on, so all become muted; flipping each
  // one instead would have turned tracks 1 and 3 back on.
  ToggleTrackMute(0x20, f, 2);
  EXPECT_EQ(muted(), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(TrackInstrumentsTest, MoveAndCopyTracks) {
  for (int32_t n : {64, 68, 72, 76, 80}) Object(0, n, "I");
  const int32_t f = Folder({64, 68, 72, 76, 80});
  std::vector<int32_t> seqs;
  // Every track launches a sequence of its own, so a launch left behind on the wrong track number
  // shows up.
  for (int t = 1; t <= 5; ++t) {
    seqs.push_back(NewSequence());
    AddLaunch(f, kBar1, t, seqs.back());
  }
  // Track 2 dropped on track 5: it goes in front of track 5 and the gap closes.
  ASSERT_TRUE(MoveTrack(f, 2, 5, false));
  EXPECT_EQ(TrackObjects(f), (std::vector<int32_t>{64, 72, 76, 68, 80}));
  EXPECT_EQ(Launches(f), (std::vector<std::pair<int, int32_t>>{
                             {1, seqs[0]}, {2, seqs[2]}, {3, seqs[3]}, {4, seqs[1]}, {5, seqs[4]}}));
  // Moving down lands one short of the target, 5 - 1 = 4, because the source's own row disappears
  // above it. Moving up needs no such correction: 4 onto 2 ends at 2. The record track follows the
  // moved track.
  EXPECT_EQ(Get16(Song() + SongField::RecordTrack), 4);
  // Back up: track 4 onto track 2.
  ASSERT_TRUE(MoveTrack(f, 4, 2, false));
  EXPECT_EQ(TrackObjects(f), (std::vector<int32_t>{64, 68, 72, 76, 80}));
  // A copy keeps the source and copies its launches.
  ASSERT_TRUE(MoveTrack(f, 1, 3, true));
  EXPECT_EQ(TrackObjects(f), (std::vector<int32_t>{64, 68, 64, 72, 76, 80}));
  // The copy on track 3 launches the same sequence as track 1, not a duplicate of it. Launches
  // from the old track 3 on are renumbered by one, so seqs[2] is now on track 4.
  EXPECT_EQ(Launches(f), (std::vector<std::pair<int, int32_t>>{{1, seqs[0]},
                                                               {2, seqs[1]},
                                                               {3, seqs[0]},
                                                               {4, seqs[2]},
                                                               {5, seqs[3]},
                                                               {6, seqs[4]}}));
  EXPECT_FALSE(MoveTrack(f, 9, 1, false));
}

TEST_F(TrackInstrumentsTest, DeleteTracks) {
  // Numbers that no track of the song's own folders uses.
  Object(0, 400, "Keep");
  Object(0, 404, "Alone");
  const int32_t f = Folder({0, 400, 404, 32, 400});
  for (int t : {1, 4}) {
    EXPECT_FALSE(DeleteTrackChecked(f, t));
    // Reading the alerts also has to clear them: the second round again expects exactly one, and
    // the check at the end expects none.
    EXPECT_EQ(Alerts(), (std::vector<std::string>{
                            "[1][You cannot delete|the 'No Output' and|the Waveplayer track.][Cancel]"}));
  }
  EXPECT_EQ(TrackObjects(f), (std::vector<int32_t>{0, 400, 404, 32, 400}));
  // The object of the last track that used it goes; a shared one stays.
  ASSERT_TRUE(DeleteTrackChecked(f, 3));
  EXPECT_EQ(TrackObjects(f), (std::vector<int32_t>{0, 400, 32, 400}));
  // CheckObjectSlot gives 0 for an object in use and another value for a slot that is gone.
  EXPECT_NE(CheckObjectSlot(404), 0);
  ASSERT_TRUE(DeleteTrackChecked(f, 2));
  EXPECT_EQ(CheckObjectSlot(400), 0);
  // Each deletion is one undo step that brings the track back.
  EXPECT_STREQ(UndoLabel(), "Delete Track");
  EXPECT_EQ(UndoState().type, kUndoSeq);
  // The undo would otherwise ask first. The setting is changed in place, so it is put back right
  // after the call.
  NoUndoConfirmation() = true;
  PerformUndo();
  NoUndoConfirmation() = false;
  EXPECT_EQ(TrackObjects(f), (std::vector<int32_t>{0, 400, 32, 400}));
  ASSERT_TRUE(DeleteTrackChecked(f, 2));
  // The last track of a folder stays.
  const int32_t single = Folder({400});
  EXPECT_FALSE(DeleteTrackChecked(single, 1));
  // Refusing to delete a folder's only track is silent, unlike the refusal for the two special
  // objects.
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(TrackInstrumentsTest, PortChangeForAllInstruments) {
  Object(0, 64, "A", 0, 1);
  Object(0, 68, "B", 1, 1);  // on no track
  Object(0, 72, "C", 2, 2);
  Folder({64, 72});
  // The answer has to be set before the call, since the question is asked inside it.
  Answer(2);  // OK
  SendObjectParamChange(64, kFieldPort, 3);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][Do you want to change the|driver for all tracks?][Cancel|OK]"}));
  EXPECT_EQ(GetEnvObject(64)[EnvBody::Port], 3);
  EXPECT_EQ(GetEnvObject(68)[EnvBody::Port], 3);
  // Agreeing changes the objects that shared the old port 1, whether or not a track uses them.
  // This one was on port 2 and keeps it.
  EXPECT_EQ(GetEnvObject(72)[EnvBody::Port], 2);
  Answer(1);  // Cancel: only this one
  SendObjectParamChange(72, kFieldPort, 3);
  EXPECT_EQ(GetEnvObject(72)[EnvBody::Port], 3);
  EXPECT_EQ(GetEnvObject(68)[EnvBody::Port], 3);
}

TEST_F(TrackInstrumentsTest, InstrumentsFollowInput) {
  Object(0, 64, "A", 3, 1);
  Object(0, 68, "B", 4, 1);
  const int32_t root = kRootFolder;
  InsertTrack(root, -1, 64);
  const int tracks = Get16(GetSeq(root) + SeqField::TrackListSize) / 14;
  // The root folder may already hold tracks, so the new one is addressed as the last entry, its
  // number taken from the list size.
  Put16(GetTrackEntry(root, tracks) + 6, 64);
  uint8_t* a = GetEnvObject(64);
  a[EnvBody::Volume] = 0x80 | 10;
  // The mask 0x7F7F replaces bit 0x4000 as part of the value but keeps 0x8000: 0xC005 with input
  // 0x0207 becomes 0x8207. The volume likewise keeps its top bit.
  Put16(a + EnvBody::Program, 0xC000 | 5);
  // Channels count from 0 here, so 5 is channel 6, and the two objects are on 3 and 4.
  EXPECT_FALSE(UpdateInstrumentsFromInput(1, 5, 7, 90, 20));  // no instrument on channel 6
  EXPECT_TRUE(UpdateInstrumentsFromInput(1, 3, 0x0207, 90, 20));
  a = GetEnvObject(64);
  EXPECT_EQ(GetU16(a + EnvBody::Program), 0x8000 | 0x0207);  // bank and program bits: mask 0x7F7F
  EXPECT_EQ(a[EnvBody::Volume], 0x80 | 90);
  EXPECT_EQ(a[EnvBody::Pan] & 0x7F, 20);
  // The result tells whether anything changed, so repeating the same input gives false.
  EXPECT_FALSE(UpdateInstrumentsFromInput(1, 3, 0x0207, 90, 20));  // nothing new
}

TEST_F(TrackInstrumentsTest, ObjectMenus) {
  Object(0, 64, "Piano");
  Object(0, 68, "Bass");
  Object(5, 72, "Drums");
  Object(4, 76, "Split");
  Object(6, 80, "Fader");
  Object(16, 84, "Monitor");
  Object(8, 88, "Arp");
  Object(23, 92, "Other");
  Object(0, 96, "Hidden");
  Object(18, 100, "Multi");
  Object(17, 104, "Audio 1");
  // Bit 0 of the object flags keeps an object out of the menus, both when asked for alone and in
  // the whole list.
  GetEnvObject(96)[EnvBody::ObjFlags] |= 1;
  std::vector<std::pair<std::string, std::string>> got;
  ObjectMenuItem item;
  for (int32_t n : {64, 68, 72, 76, 80, 84, 88, 92, 100, 104}) {
    ASSERT_TRUE(ObjectMenuEntry(n, &item)) << n;
    // Menu values are object numbers divided by 4, so 64 is shown as value 16; the tail below
    // multiplies by 4 to get back.
    EXPECT_EQ(item.value, n / 4);
    got.emplace_back(item.submenu, item.text);
  }
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"MIDI Instruments", "Piano"},
                                                                   {"MIDI Instruments", "Bass"},
                                                                   {"Mapped Instruments", "Drums"},
                                                                   {"Splitters", "Split"},
                                                                   {"Faders", "Fader"},
                                                                   {"Internal", "Monitor"},
                                                                   {"MIDI Effects", "Arp"},
                                                                   {"Others", "Other"},
                                                                   {"Multi", "All MIDI Channels"},
                                                                   {"Audio Deactivated", "Audio 1"}}));
  EXPECT_FALSE(ObjectMenuEntry(96, &item));
  // The whole menu: sorted submenus and items, then 12, 0 and 16 at the end.
  const std::vector<ObjectMenuItem> menu = BuildObjectMenuItems();
  std::vector<std::string> instruments;
  // Starting at the menu's size marks "no separator found", which the assertion further down
  // catches before the tail is read.
  size_t separator = menu.size();
  for (size_t i = 0; i < menu.size(); ++i) {
    if (menu[i].submenu == "MIDI Instruments") instruments.push_back(menu[i].text);
    if (menu[i].submenu == "-") separator = i;
    EXPECT_NE(menu[i].value, 96 / 4);
  }
  EXPECT_EQ(instruments, (std::vector<std::string>{"Bass", "Piano"}));
  ASSERT_LT(separator, menu.size());
  std::vector<int32_t> tail;
  for (size_t i = separator + 1; i < menu.size(); ++i) tail.push_back(menu[i].value * 4);
  // Entry 0 is expected in any case, 12 and 16 only if the song has those objects, so the expected
  // tail is worked out from the song.
  std::vector<int32_t> expected;
  for (int32_t n : {12, 0, 16})
    if (n == 0 || CheckObjectSlot(n) == 0) expected.push_back(n);
  EXPECT_EQ(tail, expected);
}

}  // namespace
