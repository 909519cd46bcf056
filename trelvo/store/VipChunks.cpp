/*
 * Stores a virtual project as a RIFF form of fixed-size little-endian records and builds it again
 * from them. Writing starts at WriteVirtualProject, which emits the header and then the lists of
 * source files, tracks with their objects, ranges, markers and stored views. Reading goes through
 * a shared ProjectLoad: the header creates the project that the list readers fill. Sources are
 * tied to objects by a running number kept in pi_FileIndex, so the file list has to be handled
 * before the tracks in both directions. A reader returns 0 to end the load and 1 to go on, and a
 * buffer is filled with defaults before its record is read, so that what the read does not
 * overwrite keeps a usable value.
 */
#include "trelvo/store/VipChunks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/user/MessageBox.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/dsp/DynamicsCurve.h"
#include "trelvo/dsp/EchoParameters.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/FileType.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjectInfoChunk.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/StoredEffects.h"
#include "trelvo/store/WavMetadata.h"
#include "trelvo/store/WaveProjectChunks.h"

// Set to 1 when the user agrees to shorten an object that reaches behind its source.
// ReadObjectChunks asks while it is 0, so one answer covers the objects that follow, also those on
// later tracks.
int g_AcceptedObjectBehindSource = 0;

namespace {

// The pitch shifts an object plays (semitones either way).
constexpr float kMaxObjectPitch = 48.0f;
constexpr FOURCC kSvip = MakeFourcc("SVIP");
constexpr FOURCC kPhys = MakeFourcc("phys");
constexpr FOURCC kFile = MakeFourcc("file");
constexpr FOURCC kTrks = MakeFourcc("trks");
constexpr FOURCC kTrck = MakeFourcc("trck");
constexpr FOURCC kTrci = MakeFourcc("trci");
constexpr FOURCC kNsml = MakeFourcc("nsml");
constexpr FOURCC kTdx1 = MakeFourcc("1tdx");
constexpr FOURCC kTdx2 = MakeFourcc("2tdx");
// This id and the next are accepted on reading and land in the same graph as 2tdx, the id the
// track writer uses.
constexpr FOURCC kNtdx = MakeFourcc("ntdx");
constexpr FOURCC kTdrx = MakeFourcc("tdrx");
// The digit matters: ReadTrackChunks gets the band from the last character of the id. The filter
// ids below count in odd digits, so their band is half the distance from '1'.
constexpr FOURCC kTeq[4] = {MakeFourcc("teq1"), MakeFourcc("teq2"), MakeFourcc("teq3"), MakeFourcc("teq4")};
constexpr FOURCC kTrackTpq[4] = {MakeFourcc("tpq1"), MakeFourcc("tpq3"), MakeFourcc("tpq5"), MakeFourcc("tpq7")};
constexpr FOURCC kTcmp = MakeFourcc("tcmp");
constexpr FOURCC kTeco = MakeFourcc("teco");
constexpr FOURCC kTaux = MakeFourcc("taux");
constexpr FOURCC kCntr = MakeFourcc("cntr");
constexpr FOURCC kRubb = MakeFourcc("rubb");
constexpr FOURCC kObjs = MakeFourcc("objs");
constexpr FOURCC kObjc = MakeFourcc("objc");
constexpr FOURCC kOequ = MakeFourcc("oequ");
constexpr FOURCC kOcmp = MakeFourcc("ocmp");
constexpr FOURCC kAufx = MakeFourcc("AUFX");
constexpr FOURCC kNodx = MakeFourcc("nodx");
// The object writer emits nodx for the filter graph; this id, hodx and odrx are understood on
// reading too, and hodx also sets a flag on the object.
constexpr FOURCC kObdx = MakeFourcc("obdx");
constexpr FOURCC kHodx = MakeFourcc("hodx");
constexpr FOURCC kOdrx = MakeFourcc("odrx");
constexpr FOURCC kRngs = MakeFourcc("rngs");
constexpr FOURCC kRnge = MakeFourcc("rnge");
constexpr FOURCC kCrss = MakeFourcc("crss");
constexpr FOURCC kCrsr = MakeFourcc("crsr");
constexpr FOURCC kStvl = MakeFourcc("stvl");
constexpr FOURCC kStve = MakeFourcc("stve");

constexpr LONG kFormatVersion = 0x00020107;
constexpr LONG kSendTableCap = 32;  // sends go to tracks; no project has more

// Texts of the string table.
enum : UINT {
  kTextTooManyTracks = 625,
  kTextProgramName = 57344,
  kTextCannotOpenVipFile = 21365,
  kTextSearch = 301,
  kTextSkip = 302,
  kTextCancel = 21368,
  kTextLoadWaveProject = 21274,
  kTextLoadRamProject = 21273,
  kTextHdFilter = 21262,
  kTextRamFilter = 21263,
  kTextAudioFilter = 21433,
  kTextBehindSource = 21243,
  kTextContinue = 21247,
  kTextWrongFormat = 21270,
  kTextChannelNotFound = 21388,
};

// The copy is returned by value, so several texts can be used in one call: a temporary's c_str()
// stays valid until the end of the full expression it stands in.
std::string Text(UINT id) {
  EnsureProjectFileStrings();
  char buffer[kResStringSize];
  LoadResString(id, buffer, sizeof buffer);
  return buffer;
}

// The last folders from which a wave project of a virtual project was
// opened, by kind (program-wide).
char gLastHdFolder[MAX_PATH];
char gLastRamFolder[MAX_PATH];

// Works in place and removes a whole run of separators, so two spellings of a folder compare
// equal. A root such as "C:\" comes out as "C:".
void StripTrailingSeparator(char* folder) {
  size_t n = std::strlen(folder);
  while (n > 0 && (folder[n - 1] == '\\' || folder[n - 1] == '/')) folder[--n] = '\0';
}

// Cuts at the last dot, so "take.01.wav" gives "take.01" and a name without a dot stays whole.
std::string BaseName(const char* path) {
  char name[MAX_PATH];
  GetFileNamePart(path, name);
  std::string base = name;
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);
  return base;
}

// Whether the object is its track's own take.
bool IsTrackTake(const SampleInfo* track, const PlayListEntry* o) {
  if (!track->si_TakeFile[0] || !o->ple_PI) return false;
  std::string source = BaseName(GetProjectFileName(o->ple_PI));
  // For such a source one trailing M is dropped before the comparison, so a project "songM" still
  // matches the take file "song.mp3".
  bool mp3 = (o->ple_PI->pi_Flags & SI_MP3_SOURCE) && o->ple_PI->pi_Mode == 1;
  if (mp3 && !source.empty() && (source.back() == 'M' || source.back() == 'm')) source.pop_back();
  return host::EqualNoCase(source, BaseName(track->si_TakeFile));
}

void FreeCurveOf(DynamicsBlock* block) { FreeDynamicsCurve(&block->db_Curve); }

// --- Writers -----------------------------------------------------------

bool WriteControlStates(RiffWriter& out, const ControlState* states, int count) {
  for (int k = 0; k < count; ++k) {
    BYTE r[kControlStateBytes];
    for (int w = 0; w < 8; ++w) PutLe32(r + 4 * w, static_cast<DWORD>(states[k].cs_Words[w]));
    if (!out.Chunk(kNsml, r, kControlStateBytes)) return false;
  }
  return true;
}

// The caller passes a zeroed record; offsets not written here stay 0. The name goes out twice, in
// 30 bytes at 44 and in 128 at 136, and ReadTrackRecord takes it from the shorter field.
void EncodeTrackRecord(ProjektInfo* project, SampleInfo* t, BYTE* r) {
  const TrackEffectBlock& e = t->si_Effects;
  TrackFileState* ts = GetTrackFileState(project, t);
  PutLe32(r + 0, e.te_Flags);
  PutFloat(r + 4, 1.0f);
  PutFloat(r + 8, 90.0f);
  PutFloat(r + 12, e.te_Pan);
  PutLe32(r + 16, static_cast<DWORD>(e.te_Value));
  PutFloat(r + 28, -100.0f);
  PutFloat(r + 32, -100.0f);
  PutLe32(r + 36, static_cast<DWORD>(t->si_Volume));
  PutLe32(r + 40, t->si_TrackFlags);
  PutText(r + 44, 30, t->si_Name);
  PutLe32(r + 76, static_cast<DWORD>(t->si_Pan));
  PutLe32(r + 84, static_cast<DWORD>(t->si_RecDevice));
  PutLe32(r + 88, static_cast<DWORD>(GetTrackRouting(t)->tr_Target));
  PutLe32(r + 92, static_cast<DWORD>(t->si_RecInput));
  PutFloat(r + 120, e.te_Reverb.rs_Build2);
  PutFloat(r + 124, e.te_Reverb.rs_Build1);
  PutFloat(r + 128, e.te_Reverb.rs_Damping);
  PutText(r + 136, 128, t->si_Name);
  for (int d = 0; d < 3; ++d) PutLe32(r + 264 + 4 * d, static_cast<DWORD>(ts->tf_DisplayWords[d]));
  for (int i = 0; i < 4; ++i) PutLe32(r + 276 + 4 * i, static_cast<DWORD>(ts->tf_Words276[i]));
  // Doubles as the age mark of the record: the reader presets this word to -1 and treats a
  // negative value as an older track.
  PutLe32(r + 316, static_cast<DWORD>(t->si_VolumeRef));
  // Bit 0x8 is kept out of the file, and the reader masks it again, so it does not pass from one
  // session to the next.
  PutLe32(r + 320, t->si_TrackKind & ~0x8u);
  PutLe32(r + 324, static_cast<DWORD>(SendTableCount(e.te_Sends)));
  std::memcpy(r + 328, e.te_Order, kTrackOrderBytes);
  // The count alone goes here, for the reader to allocate the table; the entries follow in taux
  // chunks.
  PutText(r + 358, 260, t->si_TakeFile);
}

// Needs an object with a source project that WriteFileList has numbered, since the first word is
// that number. WriteObject checks both before calling. The record must arrive zeroed.
void EncodeObjectRecord(const SampleInfo* track, const PlayListEntry* o, LONG channel, BYTE* r) {
  PutLe32(r + 0, static_cast<DWORD>(o->ple_PI->pi_FileIndex));
  PutLe32(r + 4, static_cast<DWORD>(channel));
  PutLe32(r + 8, static_cast<DWORD>(o->ple_SourceStart));
  PutLe32(r + 12, static_cast<DWORD>(o->ple_SourceEnd));
  PutLe64(r + 16, o->ple_StartZeit);
  PutLe64(r + 24, o->ple_EndZeit);
  // The take's creation time in two words older files leave 0 (none).
  PutLe32(r + 32, static_cast<DWORD>(static_cast<ULONGLONG>(o->ple_TakeTime)));
  PutLe32(r + 68, static_cast<DWORD>(static_cast<ULONGLONG>(o->ple_TakeTime) >> 32));
  PutLe32(r + 36, (o->ple_SI && (o->ple_SI->si_Flags & SI_FILE)) ? 0x80 : 0);
  PutLe64(r + 40, o->ple_Hotspot);
  // Bit 0x1000 is worked out at writing time and means that the object plays its track's own take.
  // The reader turns it back into the track's take file name and strips it from the flags.
  PutLe32(r + 48, o->ple_Flags | (IsTrackTake(track, o) ? 0x1000u : 0u));
  PutLe32(r + 52, static_cast<DWORD>(o->ple_LoopStart));
  PutLe32(r + 56, static_cast<DWORD>(o->ple_LoopEnd));
  PutLe32(r + 60, o->ple_Group);
  PutLe32(r + 64, o->ple_SavedGroup);
  PutLe64(r + 72, o->ple_FadeInLength);
  PutLe64(r + 80, o->ple_FadeOutLength);
  PutLe32(r + 88, static_cast<DWORD>(o->ple_Volume));
  PutLe32(r + 92, static_cast<DWORD>(o->ple_ObjectId));
  // The borders at 96 and 100 are repeated at 340 and 344. The reader prefers the later pair and
  // falls back to the earlier one where it finds -1.
  PutLe32(r + 96, static_cast<DWORD>(o->ple_LeftBorder));
  PutLe32(r + 100, static_cast<DWORD>(o->ple_RightBorder));
  // Pan and stereo width in two words older files leave 0 (centre, stereo).
  PutFloat(r + 104, o->ple_Pan);
  PutFloat(r + 108, o->ple_Width);
  PutLe32(r + 112, static_cast<DWORD>(static_cast<LONG>(o->ple_FadeInShape)));
  PutLe32(r + 116, static_cast<DWORD>(static_cast<LONG>(o->ple_FadeOutShape)));
  PutText(r + 120, 30, o->ple_Name);
  PutLe32(r + 152, o->ple_ForeColor);
  // The object's pitch shift in semitones; older files leave 0 (none).
  PutFloat(r + 156, o->ple_Pitch);
  PutLe32(r + 160, o->ple_BackColor);
  PutLe32(r + 164, static_cast<DWORD>(o->ple_Reserved1));
  PutLe32(r + 168, o->ple_Color);
  PutLe32(r + 172, o->ple_KindFlags);
  PutFloat(r + 192, static_cast<float>(o->ple_FadeInShare));
  // The fade-out share is stored as its complement, a share of 0.25 as 0.75;
  // CreateObjectFromRecord subtracts from 1 again.
  PutFloat(r + 196, static_cast<float>(1.0 - o->ple_FadeOutShare));
  PutLe32(r + 200, o->ple_Flags2);
  PutText(r + 204, 128, o->ple_Name);
  PutFloat(r + 336, o->ple_RateFactor);
  PutLe32(r + 340, static_cast<DWORD>(o->ple_LeftBorder));
  PutLe32(r + 344, static_cast<DWORD>(o->ple_RightBorder));
  PutLe32(r + 348, static_cast<DWORD>(o->ple_TakeTrack));
  PutLe32(r + 352, static_cast<DWORD>(o->ple_PairMarks));
  PutLe32(r + 356, 0xFFFF);
  // The time stamp of the source start plus one, so that the 0 older files
  // leave there reads as none.
  PutLe64(r + 360, o->ple_TimeStamp < 0 ? 0 : o->ple_TimeStamp + 1);
}

// --- Readers -----------------------------------------------------------

void CreateSendTable(SampleInfo* track, LONG stored) {
  stored = std::min<LONG>(stored, kSendTableCap);
  // Rounds up to a multiple of four with at least four entries: 5 stored sends give (5 + 3) / 4 *
  // 4 = 8, and 4 stay 4. The cap above bounds the allocation whatever number the file holds.
  LONG count = std::max<LONG>((stored + 3) / 4 * 4, 4);
  auto* table = static_cast<BYTE*>(MyGlobalAlloc(SendTableBytes(count), kSendTableMemType));
  if (!table) return;
  PutLe32(table, static_cast<DWORD>(count));
  for (LONG i = 0; i < count; ++i) {
    SendEntry e{0xFFFFFFFFu, 0, 0.0f};
    std::memcpy(table + 4 + i * kSendEntryBytes, &e, sizeof e);
  }
  track->si_Effects.te_Sends = table;
}

// Applies a track record in two depths. A mixer-only load takes volume, pan, effects, order and
// two flag bits, and leaves name, take file, devices and routing of the existing track alone. A
// full load takes those as well.
void ReadTrackRecord(ProjectLoad& load, SampleInfo* t, const BYTE* r) {
  const bool mixerOnly = load.pl_Flags & RPF_MIXER_ONLY;
  TrackEffectBlock& e = t->si_Effects;
  // In a mixer-only load the track already exists and may hold effect state, which is released
  // before new values replace it.
  if (mixerOnly) FreeTrackEffectState(t);
  t->si_Volume = GetLe32s(r + 36);
  t->si_Pan = GetLe32s(r + 76);
  LONG third = GetLe32s(r + 316);
  const bool older = third < 0;
  t->si_VolumeRef = older ? 32767 : third;
  const DWORD flags = GetLe32(r + 40);
  // Bits 0x1 and 0x4 are taken in either kind of load; the full load below replaces the whole flag
  // word.
  t->si_TrackFlags = (t->si_TrackFlags & ~0x5u) | (flags & 0x5u);
  // An older record starts with the equalizer bypassed. ReadTrackChunks lifts the bypass when one
  // of the first three bands turns out to be in use, so the teq chunks have to follow this record.
  e.te_Flags = GetLe32(r + 0) | (older ? TE_EQ_BYPASSED : 0u);
  e.te_Pan = GetFloat(r + 12);
  e.te_Value = GetLe32s(r + 16);
  LONG sends = GetLe32s(r + 324);
  // The table has to exist before the taux chunks arrive, as they are dropped without one. A table
  // that is already there is kept.
  if (sends > 0 && !e.te_Sends) CreateSendTable(t, sends);
  std::memcpy(e.te_Order, r + 328, kTrackOrderBytes);
  // The last byte is forced to 0 whatever the file holds.
  e.te_Order[kTrackOrderBytes - 1] = 0;
  e.te_Reverb.rs_Build2 = GetFloat(r + 120);
  e.te_Reverb.rs_Build1 = GetFloat(r + 124);
  e.te_Reverb.rs_Damping = GetFloat(r + 128);
  e.te_Reverb.rs_Rate = 0;  // the lines are built again for the rate
  if (!mixerOnly) {
    TrackFileState* ts = GetTrackFileState(load.pl_Project, t);
    t->si_TrackFlags = flags;
    GetText(r + 44, 30, t->si_Name, sizeof t->si_Name);
    char take[261];
    GetText(r + 358, 260, take, sizeof take);
    // An empty field leaves the take file name the track already has.
    if (take[0]) host::CopyBounded(t->si_TakeFile, sizeof t->si_TakeFile, take);
    LONG inputs = g_GlobalInfo ? g_GlobalInfo->gi_WaveInDevices : 0;
    // Devices may differ from those at writing time: a stored 5 with two inputs becomes 1, and
    // with no inputs the result is 0. The inner max keeps the upper bound from falling below the
    // lower one, which clamp does not allow.
    ts->tf_RecordDevice = std::clamp<LONG>(GetLe32s(r + 84), 0, std::max<LONG>(inputs - 1, 0));
    t->si_RecDevice = ts->tf_RecordDevice;
    t->si_TrackKind = GetLe32(r + 320) & ~0x8u;
    LONG output = GetLe32s(r + 88);
    // With bit 0x1 of the kind set, the target is kept as stored; otherwise it is limited to the
    // output devices present, like the input above.
    if (!(GetLe32(r + 320) & 0x1)) {
      LONG outputs = g_GlobalInfo ? g_GlobalInfo->gi_WaveOutDevices : 0;
      output = std::clamp<LONG>(output, 0, std::max<LONG>(outputs - 1, 0));
    }
    GetTrackRouting(t)->tr_Target = output;
    t->si_RecInput = GetLe32s(r + 92);
    for (int d = 0; d < 3; ++d) ts->tf_DisplayWords[d] = GetLe32s(r + 264 + 4 * d);
    for (int i = 0; i < 4; ++i) ts->tf_Words276[i] = GetLe32s(r + 276 + 4 * i);
  }
}

bool IsDynamicsActive(const DynamicsBlock& b) { return b.db_Ratio != 1.0f || b.db_Gate > -100.0f; }

// The entry's source project: the open wave project the writer numbered so.
ProjektInfo* FindSourceByIndex(LONG index) {
  // Negative numbers are refused because WriteFileList gives -1 to the wave projects no object
  // plays, and those must not match.
  if (!g_GlobalInfo || index < 0) return nullptr;
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    if (p->pi_FileIndex == index) return p;
  return nullptr;
}

// Folders are compared without case and without trailing separators, on copies, so the stored
// project folder is not altered. The name may match either as the project holds it or with its
// kind's extension.
ProjektInfo* FindOpenWaveProjectByName(const char* folder, const char* name) {
  if (!g_GlobalInfo) return nullptr;
  char want[MAX_PATH];
  host::CopyBounded(want, sizeof want, folder);
  StripTrailingSeparator(want);
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p)) {
    char have[MAX_PATH];
    host::CopyBounded(have, sizeof have, p->pi_Folder);
    StripTrailingSeparator(have);
    if (!host::EqualNoCase(have, want)) continue;
    // The name as written carries the extension of the project's kind.
    char byKind[MAX_PATH];
    host::CopyBounded(byKind, sizeof byKind, p->pi_Name);
    SetExtByKind(byKind, static_cast<LONG>(p->pi_Flags));
    if (host::EqualNoCase(p->pi_Name, name) || host::EqualNoCase(byKind, name)) return p;
  }
  return nullptr;
}

// Opens a file of a virtual project by its kind. *unusable tells that the
// file exists but is neither audio nor a wave project (its message was
// shown).
ProjektInfo* OpenSourceFile(const char* path, bool* unusable) {
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, path);
  // A missing file returns null with *unusable untouched, which lets the caller try the next
  // place. Setting *unusable stops that search.
  if (GetFileAttributes(name) == INVALID_FILE_ATTRIBUTES) return nullptr;
  HMMIO file = MyMmioOpen(name, MMIO_READ, 0);
  if (!file) return nullptr;
  // CheckFile gets the handle by address, so the close below uses whatever the handle is
  // afterwards. The file is closed before LoadWaveProject opens it by name.
  LONG code = CheckFile(&file, name, IsHdpFileName(name));
  MyMmioClose(file);
  LONG type = 0;
  if (code == FK_HDP || code == FK_OLD_HDP)
    type = OPEN_HD_PROJECT;
  else if (code == FK_RAP || code == FK_OLD_RAP)
    type = OPEN_RAM_PROJECT;
  else if (code == FK_WAV || code == FK_MEDIA_READER || (code >= FK_WAV24_ALIGN6 && code <= FK_WAV20_ALIGN3))
    type = OPEN_WAVE_FILE;
  if (!type) {
    MessageBoxText(host::Format("%s\n\n%s", name, Text(kTextWrongFormat).c_str()).c_str(), MB_OK | MB_ICONEXCLAMATION);
    *unusable = true;
    return nullptr;
  }
  return LoadWaveProject(name, nullptr, type, 0, nullptr, nullptr, nullptr, 0);
}

}  // namespace

// --- Record layouts shared with the mixer chunks ---------------------------

static_assert(offsetof(DynamicsBlock, db_Curve) == 26 * sizeof(DWORD), "words 0-25 precede the curve table");

void EncodeDynamics(const DynamicsBlock& block, BYTE* out) {
  std::memset(out, 0, kDynamicsBytes);
  // The run-time state goes out as a reader's preparation leaves it (peaks,
  // the reset mark and the last level 0, gain 1, no step, a whole window
  // left): what a play left in it, or the reset before a play marked, would
  // make the file depend on whether the project was played.
  DynamicsBlock b = block;
  b.db_Peak = b.db_PrevPeak = b.db_Reserved = b.db_LastLevel = 0.0f;
  b.db_Gain = 1.0f;
  b.db_GainStep = 0.0f;
  b.db_SamplesLeft = b.db_WindowLength;
  // Word 26, where the curve table sits in memory, stays 0 in the record. The output gain is
  // written at words 27 and 29, and a reader picks one through gainWord.
  for (int w = 0; w < 26; ++w) PutLe32(out + 4 * w, b.db_Words[w]);
  PutFloat(out + 27 * 4, b.db_OutputGain);
  PutLe32(out + 28 * 4, b.db_MeterFlags);
  PutFloat(out + 29 * 4, b.db_OutputGain);
}

// The old curve is freed first, since its pointer is cleared further down and would otherwise be
// lost. The record readers for tracks and objects below pass 29 as gainWord.
void DecodeDynamics(const BYTE* in, DynamicsBlock* b, int gainWord) {
  FreeCurveOf(b);
  for (int w = 0; w < 26; ++w) b->db_Words[w] = GetLe32(in + 4 * w);
  // A stored distortion mode becomes gate. For older tracks, ReadTrackChunks turns distortion on
  // from a nonzero curve kind instead.
  if (b->db_Mode == DYN_DISTORTION) b->db_Mode = DYN_GATE;
  // The curve kind is a shaping amount of -100 to 100; the curve table is
  // built from it.
  b->db_CurveKind = std::clamp<LONG>(b->db_CurveKind, -100, 100);
  b->db_Curve = nullptr;
  b->db_MeterFlags = 0;
  b->db_OutputGain = GetFloat(in + 4 * gainWord);
}

void EncodeEqBand(const EqBand& band, BYTE* out) {
  PutFloat(out, band.eb_Gain);
  PutFloat(out + 4, band.eb_Frequency);
  PutFloat(out + 8, band.eb_Width);
  PutLe32(out + 12, static_cast<DWORD>(band.eb_Type));
}

void DecodeEqBand(const BYTE* in, EqBand* band) {
  band->eb_Gain = GetFloat(in);
  band->eb_Frequency = GetFloat(in + 4);
  band->eb_Width = GetFloat(in + 8);
  band->eb_Type = GetLe32s(in + 12);
}

// Copies the live state with its histories. ReadTrackChunks uses this form to preset a buffer with
// what the track has now, while files get EncodeStoredEqFilter.
void EncodeEqFilter(const EqFilterState& s, BYTE* out) {
  for (int w = 0; w < 15; ++w) PutLe32(out + 4 * w, s.efs_Values[w]);
}

void EncodeStoredEqFilter(const EqFilterState& s, BYTE* out) {
  EncodeEqFilter(s, out);
  // The histories go out cleared, as every play starts them: what a play
  // left in them would make the file depend on it.
  for (int w = 6; w <= 13; ++w) PutLe32(out + 4 * w, 0);
}

void DecodeEqFilter(const BYTE* in, EqFilterState* s) {
  for (int w = 0; w < 15; ++w) s->efs_Values[w] = GetLe32(in + 4 * w);
}

void EncodeEcho(const EchoSettings& e, BYTE* out) {
  std::memset(out, 0, kEchoBytes);
  // The delay is stored twice, here in whole milliseconds and at 28 as a float: 250.5 ms gives 250
  // and 250.5. Bytes 24 to 27 stay 0.
  PutLe32(out, static_cast<DWORD>(static_cast<LONG>(e.es_DelayMs)));
  PutLe32(out + 4, static_cast<DWORD>(e.es_DelayLength));
  PutLe32(out + 8, static_cast<DWORD>(e.es_Level));
  PutLe32(out + 12, static_cast<DWORD>(e.es_Mode));
  PutLe32(out + 16, static_cast<DWORD>(e.es_BufferBytes));
  // The place in the delay line: a reader's rebuild of the line starts it
  // at 0, and what a play left there would make the file depend on it.
  PutLe32(out + 20, 0);
  PutFloat(out + 28, e.es_DelayMs);
}

// Frees the delay line before its pointer is cleared. The settings come back without a buffer, so
// the line has to be built before the echo can run.
void DecodeEcho(const BYTE* in, EchoSettings* e) {
  FreeEchoBuffers(e, nullptr);
  float delay = GetFloat(in + 28);
  // The float delay wins; a 0 there means it was not stored, and the whole milliseconds are used.
  e->es_DelayMs = delay != 0.0f ? delay : static_cast<float>(GetLe32s(in));
  e->es_DelayLength = GetLe32s(in + 4);
  e->es_Level = GetLe32s(in + 8);
  e->es_Mode = GetLe32s(in + 12);
  e->es_BufferBytes = GetLe32s(in + 16);
  e->es_ReadPosition = GetLe32s(in + 20);
  e->es_Buffer = nullptr;
}

// A band with a gain of 0 changes nothing unless it is a low or high pass, which cuts whatever its
// gain is.
bool IsEqBandInUse(const EqBand& band) {
  return band.eb_Gain != 0.0f || band.eb_Type == EQ_LOW_PASS || band.eb_Type == EQ_HIGH_PASS;
}

// --- Writers -----------------------------------------------------------------

int WriteFileList(ProjektInfo* project, RiffWriter& out) {
  if (!g_GlobalInfo) return 0;
  // Number the wave projects that objects of this project play.
  LONG next = 0;
  for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) {
    bool used = false;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && !used; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o && !used; o = NextEntry(o)) used = o->ple_PI == w;
    // With three open projects of which objects play the first and third, the numbers are 0, -1
    // and 1, and two records are written.
    w->pi_FileIndex = used ? next++ : -1;
  }
  if (!out.BeginList(kPhys)) return 0;
  for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) {
    if (w->pi_FileIndex < 0) continue;
    BYTE r[kFileRecordBytes] = {};
    char folder[MAX_PATH];
    host::CopyBounded(folder, sizeof folder, w->pi_Folder);
    StripTrailingSeparator(folder);
    PutText(r, 130, folder);
    char name[MAX_PATH];
    host::CopyBounded(name, sizeof name, w->pi_Name);
    SetExtByKind(name, static_cast<LONG>(w->pi_Flags));
    PutText(r + 130, 128, name);
    // 1 marks a project without SI_FILE. The reader uses it to choose the folder, the file filter
    // and the load type when it has to search.
    PutLe16(r + 258, (w->pi_Flags & SI_FILE) ? 0 : 1);
    PutText(r + 260, 260, GetProjectFileName(w));
    if (!out.Chunk(kFile, r, kFileRecordBytes)) return 0;
  }
  return out.End() ? 1 : 0;
}

// The track record has to come first: on reading it settles whether the track counts as older and
// creates the send table, and the chunks after it depend on both.
int WriteTrackMixerChunks(ProjektInfo* project, RiffWriter& out, SampleInfo* t) {
  TrackEffectBlock& e = t->si_Effects;
  BYTE r[kTrackRecordBytes] = {};
  EncodeTrackRecord(project, t, r);
  if (!out.Chunk(kTrci, r, kTrackRecordBytes)) return 0;
  TrackFileState* ts = GetTrackFileState(project, t);
  // Renumbers the states in the track's own memory, so that the reader, which files them by word
  // 0, puts them back in the same slots.
  for (int k = 0; k < kTrackControlStates; ++k) ts->tf_ControlStates[k].cs_Words[0] = k;
  if (!WriteControlStates(out, ts->tf_ControlStates, kTrackControlStates)) return 0;
  if (!WriteFilterGraphChunk(out, kTdx2, e.te_DxPost) || !WriteFilterGraphChunk(out, kTdx1, e.te_DxPre)) return 0;
  for (int b = 0; b < 4; ++b) {
    BYTE band[kEqBandBytes];
    EncodeEqBand(e.te_Eq[b], band);
    if (!out.Chunk(kTeq[b], band, kEqBandBytes)) return 0;
  }
  for (int b = 0; b < 4; ++b) {
    BYTE state[kEqFilterBytes];
    EncodeStoredEqFilter(e.te_EqFilter[b], state);
    if (!out.Chunk(kTrackTpq[b], state, kEqFilterBytes)) return 0;
  }
  BYTE dyn[kDynamicsBytes];
  EncodeDynamics(e.te_Dyn, dyn);
  if (!out.Chunk(kTcmp, dyn, kDynamicsBytes)) return 0;
  BYTE echo[kEchoBytes];
  EncodeEcho(e.te_Echo, echo);
  if (!out.Chunk(kTeco, echo, kEchoBytes)) return 0;
  LONG sends = SendTableCount(e.te_Sends);
  for (LONG i = 0; i < sends; ++i) {
    SendEntry s;
    // Entries begin 4 bytes into the table, after its count, and are copied out because they need
    // not be aligned.
    std::memcpy(&s, static_cast<const BYTE*>(e.te_Sends) + 4 + i * kSendEntryBytes, sizeof s);
    BYTE rec[kSendRecordBytes];
    // The index is stored with the send, so the reader can place it without relying on the order
    // of the chunks.
    PutLe32(rec, static_cast<DWORD>(i));
    PutLe32(rec + 4, s.se_Flags);
    PutLe32(rec + 8, static_cast<DWORD>(s.se_Target));
    PutFloat(rec + 12, s.se_Level);
    if (!out.Chunk(kTaux, rec, kSendRecordBytes)) return 0;
  }
  return out.Ok() ? 1 : 0;
}

int WriteObject(ProjektInfo*, RiffWriter& out, SampleInfo* track, PlayListEntry* o) {
  LONG channel = o->ple_PI ? FindSampleInfoNum(o->ple_PI, o->ple_SI) : -1;
  // A negative channel short-circuits the test, so an object without a source project is reported
  // and its null pointer is not followed.
  if (channel < 0 || o->ple_PI->pi_FileIndex < 0) {
    MessageBoxId(kTextChannelNotFound, MB_OK | MB_ICONEXCLAMATION);
    return out.Fail() ? 1 : 0;
  }
  if (!out.BeginList(kObjs)) return 0;
  BYTE r[kObjectRecordBytes] = {};
  EncodeObjectRecord(track, o, channel, r);
  if (!out.Chunk(kObjc, r, kObjectRecordBytes)) return 0;
  for (int b = 0; b < 4; ++b) {
    BYTE q[kObjectEqBytes] = {};
    PutLe32(q, static_cast<DWORD>(b));
    PutFloat(q + 4, o->ple_Eq[b].eb_Gain);
    PutFloat(q + 8, o->ple_Eq[b].eb_Frequency);
    PutFloat(q + 12, o->ple_Eq[b].eb_Width);
    // The band type sits at 72, well behind the other values; the bytes between them stay 0.
    // ReadObjectChunks reads it from the same place.
    PutLe32(q + 72, static_cast<DWORD>(o->ple_Eq[b].eb_Type));
    if (!out.Chunk(kOequ, q, kObjectEqBytes)) return 0;
  }
  BYTE dyn[kDynamicsBytes];
  EncodeDynamics(o->ple_Dynamics, dyn);
  if (!out.Chunk(kOcmp, dyn, kDynamicsBytes)) return 0;
  if (!WriteEffectChainList(out, o->ple_FXChains, o->ple_FXChainCount)) return 0;
  if (!WriteFilterGraphChunk(out, kNodx, o->ple_FilterGraph)) return 0;
  return out.End() ? 1 : 0;
}

// Envelopes come before objects. Each of the four gets a cntr record with its active state,
// followed by its points.
int WriteTrackContent(ProjektInfo* project, RiffWriter& out, SampleInfo* t) {
  for (LONG kind = 0; kind < 4; ++kind) {
    EnvelopeRecord& env = t->si_Envelopes[kind];
    BYTE c[kEnvelopeRecordBytes] = {};
    PutLe32(c, static_cast<DWORD>(kind));
    PutLe32(c + 4, static_cast<DWORD>(-1));
    PutLe32(c + 8, env.er_Active);
    if (!out.Chunk(kCntr, c, kEnvelopeRecordBytes)) return 0;
    for (auto* p = FirstEntry<RubberListEntry>(&env.er_Points); p; p = NextEntry(p)) {
      BYTE q[kPointRecordBytes] = {};
      PutLe64(q, p->rle_Position);
      PutLe32(q + 8, static_cast<DWORD>(p->rle_Value));
      PutLe32(q + 12, static_cast<DWORD>(static_cast<LONG>(p->rle_Factor)));
      // A point names its envelope itself, so the reader needs no memory of the cntr record before
      // it.
      PutLe32(q + 16, static_cast<DWORD>(kind));
      if (!out.Chunk(kRubb, q, kPointRecordBytes)) return 0;
    }
  }
  for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
    if (!WriteObject(project, out, t, o)) return 0;
  return out.Ok() ? 1 : 0;
}

// Tracks carry no number in their lists; their order is the link, and the reader walks the
// project's tracks in step. With mixerOnly set, envelopes and objects are left out.
int WriteTrackList(ProjektInfo* project, RiffWriter& out, bool mixerOnly) {
  if (!out.BeginList(kTrks)) return 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    if (!out.BeginList(kTrck) || !WriteTrackMixerChunks(project, out, t)) return 0;
    if (!mixerOnly && !WriteTrackContent(project, out, t)) return 0;
    if (!out.End()) return 0;
  }
  return out.End() ? 1 : 0;
}

int WriteRangeList(ProjektInfo* project, RiffWriter& out) {
  if (!out.BeginList(kRngs)) return 0;
  for (auto* e = FirstEntry<PlayListEntry>(&project->pi_Ranges); e; e = NextEntry(e)) {
    BYTE r[kRangeRecordBytes] = {};
    PutLe64(r, e->ple_StartZeit);
    PutLe64(r + 8, e->ple_EndZeit);
    PutLe32(r + 16, static_cast<DWORD>(e->ple_LowerBound));
    PutLe32(r + 20, static_cast<DWORD>(e->ple_UpperBound));
    PutText(r + 40, 30, e->ple_Name);
    PutLe32(r + 72, static_cast<DWORD>(e->ple_Hotspot));
    PutLe32(r + 76, static_cast<DWORD>(e->ple_Reserved1));
    PutLe32(r + 80, static_cast<DWORD>(e->ple_LoopStart));
    PutLe32(r + 84, static_cast<DWORD>(e->ple_LoopEnd));
    PutLe32(r + 88, e->ple_Flags);
    // Bit 0x4 tells the reader that the take flag in this word was stored on purpose. Without it,
    // the reader judges by the range's name.
    PutLe32(r + 92, e->ple_Flags2 | 0x4u);
    if (!out.Chunk(kRnge, r, kRangeRecordBytes)) return 0;
  }
  return out.End() ? 1 : 0;
}

// The marker name is stored in 30 bytes at 12 and in 128 bytes at 76; ReadMarkerList uses the
// first.
int WriteMarkerList(ProjektInfo* project, RiffWriter& out) {
  if (!out.BeginList(kCrss)) return 0;
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) {
    BYTE r[kMarkerRecordBytes] = {};
    PutLe64(r, m->ple_StartZeit);
    PutLe32(r + 8, m->ple_Flags);
    PutText(r + 12, 30, m->ple_Name);
    PutText(r + 42, 20, m->ple_Isrc);
    PutLe32(r + 68, m->ple_Group);
    PutLe32(r + 72, m->ple_Flags2);
    PutText(r + 76, 128, m->ple_Name);
    if (!out.Chunk(kCrsr, r, kMarkerRecordBytes)) return 0;
  }
  return out.End() ? 1 : 0;
}

// Writes 3 displays times 4 slots, 12 records in all, also for slots with no view set. Each record
// names its display and slot in the first two words.
int WriteStoredViews(ProjektInfo* project, RiffWriter& out) {
  ProjectFileState* fs = GetProjectFileState(project);
  if (!out.BeginList(kStvl)) return 0;
  for (LONG d = 0; d < 3; ++d)
    for (LONG s = 0; s < 4; ++s) {
      BYTE r[kStoredViewBytes] = {};
      PutLe32(r, static_cast<DWORD>(d));
      PutLe32(r + 4, static_cast<DWORD>(s));
      for (int w = 0; w < 10; ++w) PutLe32(r + 8 + 4 * w, static_cast<DWORD>(fs->pf_StoredViews[d][s][w]));
      if (!out.Chunk(kStve, r, kStoredViewBytes)) return 0;
    }
  return out.End() ? 1 : 0;
}

int WriteVirtualProject(ProjektInfo* project, const char* fileName, HMMIO file, int report) {
  if (!project || !file) return 0;
  // Has to come before the writer emits the tracks and the mixer, as its name and place say: it
  // prepares the links they store.
  SaveMixerLinksForWrite(project);
  RiffWriter out(file, fileName, report);
  out.GatherSmallWrites();
  if (!out.BeginForm(MakeFourcc("QUIB"))) return 0;
  BYTE h[kVipHeaderBytes] = {};
  PutLe64(h, project->pi_Length);
  PutLe32(h + 8, static_cast<DWORD>(project->pi_Mode));
  // The template number read from the file goes back out unchanged. The header reader creates the
  // project with a fixed template number, so the project's own field is the fallback for a project
  // that was not read.
  const LONG read = GetProjectFileState(project)->pf_TemplateIndex;
  PutLe32(h + 12, static_cast<DWORD>(read >= 0 ? read : project->pi_TemplateIndex));
  PutLe32(h + 16, static_cast<DWORD>(project->pi_Rate));
  PutLe32(h + 20, static_cast<DWORD>(kFormatVersion));
  // The window rectangle (in the main frame's client coordinates) and show
  // state; they stay 0 while the project has no window.
  if (project->pi_Window) {
    RECT r{};
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (GetWindowRect(project->pi_Window, &r) && GetWindowPlacement(project->pi_Window, &wp)) {
      POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
      // GetWindowRect gives screen coordinates; mapping from a null window converts them to the
      // frame's client area, the system PlaceVipWindow maps back from. Both corners are converted
      // in one call.
      if (HWND frame = GetMainFrameWindow()) MapWindowPoints(nullptr, frame, corners, 2);
      PutLe32(h + 24, static_cast<DWORD>(corners[0].x));
      PutLe32(h + 28, static_cast<DWORD>(corners[0].y));
      PutLe32(h + 32, static_cast<DWORD>(corners[1].x));
      PutLe32(h + 36, static_cast<DWORD>(corners[1].y));
      PutLe32(h + 72, static_cast<DWORD>(wp.showCmd));
    }
  }
  for (int d = 0; d < 3; ++d) {
    PutLe32(h + 40 + 4 * d, static_cast<DWORD>(project->pi_VisibleStartChannels[d]));
    PutLe32(h + 52 + 4 * d, static_cast<DWORD>(project->pi_VisibleEndChannels[d]));
  }
  PutLe32(h + 64, static_cast<DWORD>(project->pi_RangeInfo.ri_Left));
  PutLe32(h + 68, static_cast<DWORD>(project->pi_RangeInfo.ri_Right));
  if (!out.Chunk(kSvip, h, kVipHeaderBytes)) return 0;
  // The file list stands first because it assigns the numbers that the object records of the track
  // list store. The chain stops at the first writer that fails.
  if (!WriteFileList(project, out) || !WriteTrackList(project, out, false) || !WriteRangeList(project, out) ||
      !WriteMarkerList(project, out) || !WriteStoredViews(project, out) || !WriteProjectInfo(project, out) ||
      !WriteMasterMixerChunks(project, out, 1) || !WriteMasterEffects(project, out) ||
      !WriteWavMetadataChunks(project, out, 0))
    return 0;
  return out.End() ? 1 : 0;
}

// --- Readers -------------------------------------------------------------------

void PlaceVipWindow(ProjektInfo* vip) {
  if (!vip || !vip->pi_Window) return;
  auto& placement = GetProjectFileState(vip)->pf_WindowPlacement;
  if (!placement.pending) return;
  placement.pending = false;
  HWND w = vip->pi_Window;
  POINT corners[2] = {{placement.rect[0], placement.rect[1]}, {placement.rect[2], placement.rect[3]}};
  HWND parent = GetParent(w);
  if (HWND frame = GetMainFrameWindow()) MapWindowPoints(frame, parent, corners, 2);
  RECT client{};
  if (parent) GetClientRect(parent, &client);
  // Keeps the window reachable when the parent is smaller than at writing time. In a client area
  // 800 wide, a stored left of 900 and right of 1300 become 700 and 800. An empty client area, as
  // of a minimized parent, is not used as a limit.
  if (client.right > 0 && client.bottom > 0) {
    corners[0].x = std::max<LONG>(corners[0].x, 0);
    corners[0].y = std::max<LONG>(corners[0].y, 0);
    if (corners[0].x > client.right) corners[0].x = client.right - 100;
    if (corners[0].y > client.bottom) corners[0].y = client.bottom - 100;
    corners[1].x = std::min<LONG>(corners[1].x, client.right);
    corners[1].y = std::min<LONG>(corners[1].y, client.bottom);
  }
  // A rectangle without width or height is ignored, and the window stays as it is.
  if (corners[1].x > corners[0].x && corners[1].y > corners[0].y) {
    SetWindowPos(w, nullptr, corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // 0 to 11 are the show commands Windows defines; any other stored value becomes SW_SHOW.
    ShowWindow(w, placement.show >= 0 && placement.show <= 11 ? placement.show : SW_SHOW);
  }
}

// Checks the header and creates the project that the other readers fill. The defaults stand in for
// fields the read leaves alone: a length of one second at 44100 Hz, two tracks and the show state
// SW_SHOW.
int ReadVipHeader(ProjectLoad& load, const MMCKINFO& chunk) {
  BYTE h[kVipHeaderBytes] = {};
  PutLe64(h, 44100);
  PutLe32(h + 8, 2);
  PutLe32(h + 12, 9);
  PutLe32(h + 16, 44100);
  PutLe32(h + 72, 5);
  if (!load.pl_In->ReadRecord(chunk, h, kVipHeaderBytes)) return 0;
  LONG tracks = GetLe32s(h + 8);
  // Checked before anything is created. pl_Reported notes that the user has already seen a
  // message.
  if (tracks > kMaxVipTracks) {
    MessageBoxText(host::Format(Text(kTextTooManyTracks).c_str(), kMaxVipTracks).c_str(), MB_OK | MB_ICONEXCLAMATION);
    load.pl_Reported = true;
    return 0;
  }
  if (tracks <= 0) return 0;
  if (GetLe32s(h + 20) == 1) {
    MessageBoxText(host::Format("This is not a %s file!", Text(kTextProgramName).c_str()).c_str(),
                   MB_OK | MB_ICONEXCLAMATION);
    load.pl_Reported = true;
    return 0;
  }
  ProjectParams p{};
  p.pp_Kind = PROJECT_VIP;
  p.pp_Channels = tracks;
  LONG rate = GetLe32s(h + 16);
  p.pp_Rate = rate > 0 ? rate : 44100;
  LONGLONG length = GetLe64(h);
  // The file holds a 64-bit length, but the project parameter is a LONG, so it is limited before
  // the narrowing; a negative length becomes 0.
  p.pp_Sample.sp_Length = static_cast<LONG>(std::clamp<LONGLONG>(length, 0, 0x78000000));
  p.pp_Sample.sp_Bits = 16;
  p.pp_TemplateIndex = 9;
  p.pp_Tempo = 120.0;
  p.pp_Resolution = 384;
  host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, load.pl_Folder);
  host::CopyBounded(p.pp_Name, sizeof p.pp_Name, load.pl_Name);
  ProjektInfo* vip = CreateProjekt(&p);
  load.pl_Project = vip;
  if (!vip) return 1;  // later chunks that need a project end the load
  load.pl_Created = vip;
  load.pl_VipCreated = true;
  // Kept beside the project because the project itself was created with template 9.
  // WriteVirtualProject writes this number back.
  GetProjectFileState(vip)->pf_TemplateIndex = std::max<LONG>(GetLe32s(h + 12), 0);
  load.pl_Mixer = &vip->pi_Master;
  // Leaves the load pointing at the first track and the master of the new project.
  load.pl_Track = FirstEntry<SampleInfo>(&vip->pi_Channels);
  vip->pi_Displays = 1;
  vip->pi_CurrentDisplay = 0;
  vip->pi_DrawMode = 0;
  // A header without a window rectangle leaves the window, the visible
  // tracks and the range as they start.
  if (GetLe32s(h + 32) < 1) return 1;
  auto& placement = GetProjectFileState(vip)->pf_WindowPlacement;
  for (int i = 0; i < 4; ++i) placement.rect[i] = GetLe32s(h + 24 + 4 * i);
  placement.show = GetLe32s(h + 72);
  placement.pending = true;
  // If the window does not exist yet, this does nothing and leaves the placement pending for a
  // later call.
  PlaceVipWindow(vip);
  for (int d = 0; d < 3; ++d) {
    vip->pi_VisibleStartChannels[d] = std::clamp<LONG>(GetLe32s(h + 40 + 4 * d), 0, tracks);
    // The end is limited by the start just set as well as by the track count: with 8 tracks, a
    // start of 3 and a stored end of 20 give 8, and a stored end of 1 gives 3.
    vip->pi_VisibleEndChannels[d] = std::clamp<LONG>(GetLe32s(h + 52 + 4 * d), vip->pi_VisibleStartChannels[d], tracks);
  }
  vip->pi_RangeInfo.ri_Left = std::max<LONG>(GetLe32s(h + 64), 0);
  vip->pi_RangeInfo.ri_Right = std::max<LONG>(GetLe32s(h + 68), vip->pi_RangeInfo.ri_Left);
  return 1;
}

// Returns 1 when the record is settled, which includes a skipped file, and 0 when the user
// cancels. A skipped file leaves no project with this index, and the objects that refer to it are
// dropped later.
int ResolveProjectFile(ProjectLoad& load, const BYTE* r, LONG index) {
  char folder[131], name[129], full[261];
  GetText(r, 130, folder, sizeof folder);
  GetText(r + 130, 128, name, sizeof name);
  GetText(r + 260, 260, full, sizeof full);
  const bool ram = GetLe16(r + 258) == 1;
  StripTrailingSeparator(folder);
  // 1. An open wave project of that name and folder.
  ProjektInfo* found = FindOpenWaveProjectByName(folder, name);
  bool unusable = false;
  // 2. Its folder, the virtual project's folder, the full name.
  if (!found && name[0]) found = OpenSourceFile(MakePathBuf(folder, name), &unusable);
  if (!found && !unusable && name[0]) found = OpenSourceFile(MakePathBuf(load.pl_Folder, name), &unusable);
  if (!found && !unusable && full[0]) found = OpenSourceFile(full, &unusable);
  // 3. A file that is not usable is skipped without a question.
  if (!found && unusable) {
    ++load.pl_SkippedFiles;
    return 1;
  }
  // Points into one of the two program-wide folders, so a file found by hand updates the place
  // where the next missing file is looked for first.
  char* last = ram ? gLastRamFolder : gLastHdFolder;
  if (!found && name[0]) {
    // Until a folder was remembered, the directory from the settings serves. The kind comes from
    // the record here, without the check of the content that OpenSourceFile makes.
    const char* lastFolder = last[0] ? last : (ram ? g_Settings.RamDirectory : g_Settings.HDDirectory);
    if (lastFolder[0]) {
      char path[MAX_PATH];
      MakePath(lastFolder, name, path);
      if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES)
        found = LoadWaveProject(path, nullptr, ram ? OPEN_RAM_PROJECT : OPEN_HD_PROJECT, 0, nullptr, nullptr, nullptr, 0);
    }
  }
  // 4. Ask until an answer ends the question; the question names the file
  // (its stored folder and name, else its full name).
  const std::string missing = !name[0] ? std::string(full) : folder[0] ? MakePathBuf(folder, name) : std::string(name);
  // A name that stands for something else than a file it may read says so
  // before the question.
  std::string shown = PrintableName(missing.c_str());
  if (const std::string reason = OpenRefusalReason(missing.c_str()); !reason.empty()) shown += "\n\n" + reason;
  const std::string question = host::Format("%s\n\n%s", shown.c_str(), Text(kTextCannotOpenVipFile).c_str());
  while (!found) {
    // The buttons answer by position: 1 searches, 2 cancels the load, and anything else skips the
    // file.
    int answer = ThreeReq(question.c_str(), kTextSearch, kTextCancel, kTextSkip);
    if (answer == 2) {
      load.pl_Cancelled = true;
      return 0;
    }
    if (answer != 1) {
      ++load.pl_SkippedFiles;
      return 1;
    }
    char chosen[MAX_PATH] = {};
    UINT filter = ram ? kTextRamFilter : (g_StoredSampleFileName[0] ? kTextAudioFilter : kTextHdFilter);
    const char* start = !ram && g_StoredSampleFileName[0] ? g_StoredSampleFileName : nullptr;
    // A search given up (the file dialog cancelled) ends the load as Cancel
    // does: asking again would ask for ever where nobody answers.
    if (!AskProjectFileName(false, ram ? kTextLoadRamProject : kTextLoadWaveProject, filter, folder, start, chosen)) {
      load.pl_Cancelled = true;
      return 0;
    }
    LONG type = ram ? OPEN_RAM_PROJECT : (IsHdpFileName(chosen) ? OPEN_HD_PROJECT : OPEN_WAVE_FILE);
    found = LoadWaveProject(chosen, nullptr, type, 1, nullptr, nullptr, nullptr, 0);
    // The folder is remembered after a successful load. A chosen file that does not load leaves
    // found null, and the question comes up again.
    if (found) GetFolderPart(chosen, last);
  }
  found->pi_FileIndex = index;
  return 1;
}

int ReadFileList(ProjectLoad& load, const MMCKINFO& list) {
  MMCKINFO c;
  LONG index = 0;
  while (load.pl_In->Next(list, &c)) {
    if (c.ckid == kFile) {
      BYTE r[kFileRecordBytes] = {};
      if (!load.pl_In->ReadRecord(c, r, kFileRecordBytes)) return 0;
      // The full name of the current record is shared with ResolveProjectFile, which uses it to
      // pick the file filter and the starting name of the search dialog.
      GetText(r + 260, 260, g_StoredSampleFileName, sizeof g_StoredSampleFileName);
      // The status is saved and restored around the search, so LS_FILE_SEARCH does not remain set,
      // whether the search succeeds or is cancelled.
      DWORD before = g_LoaderStatus;
      g_LoaderStatus |= LS_FILE_SEARCH;
      int go = ResolveProjectFile(load, r, index);
      g_LoaderStatus = before;
      if (!go) return 0;
      // Skipped files are counted too. With the second of three files skipped, the third still
      // gets 2, the number its objects carry.
      ++index;
    }
    if (!load.pl_In->Leave(&c)) return 0;
  }
  return 1;
}

// Builds an object from a complete record, after ReadObjectChunks has filled the defaults and
// adjusted the times. Returns null if the source lacks the channel or no entry could be made.
PlayListEntry* CreateObjectFromRecord(ProjektInfo* project, SampleInfo* track, const BYTE* r, ProjektInfo* source) {
  SampleInfo* channel = ChannelAt(source, GetLe32s(r + 4));
  if (!channel) return nullptr;
  PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__);
  if (!o) return nullptr;
  o->ple_PI = source;
  o->ple_SI = channel;
  o->ple_SourceStart = GetLe32s(r + 8);
  o->ple_SourceEnd = GetLe32s(r + 12);
  o->ple_StartZeit = static_cast<LONG>(GetLe64(r + 16));
  o->ple_EndZeit = static_cast<LONG>(GetLe64(r + 24));
  o->ple_Hotspot = static_cast<LONG>(GetLe64(r + 40));
  DWORD flags = GetLe32(r + 48);
  o->ple_LoopStart = GetLe32s(r + 52);
  o->ple_LoopEnd = GetLe32s(r + 56);
  o->ple_Group = static_cast<WORD>(GetLe32(r + 60));
  o->ple_SavedGroup = static_cast<WORD>(GetLe32(r + 64));
  // A fade that is negative or longer than the object is dropped, not shortened: an object from 0
  // to 1000 with a fade-in of 1200 gets none. The sum is formed in 64 bits so that it cannot wrap.
  LONG fadeIn = static_cast<LONG>(GetLe64(r + 72));
  if (fadeIn < 0 || static_cast<LONGLONG>(o->ple_StartZeit) + fadeIn > o->ple_EndZeit) fadeIn = 0;
  LONG fadeOut = static_cast<LONG>(GetLe64(r + 80));
  if (fadeOut < 0 || static_cast<LONGLONG>(o->ple_EndZeit) - fadeOut < o->ple_StartZeit) fadeOut = 0;
  o->ple_FadeInLength = fadeIn;
  o->ple_FadeOutLength = fadeOut;
  o->ple_Volume = GetLe32s(r + 88);
  o->ple_ObjectId = GetLe32s(r + 92);
  LONG left = GetLe32s(r + 340), right = GetLe32s(r + 344);
  // -1 is the preset of the later pair and means that the record did not supply it.
  o->ple_LeftBorder = left == -1 ? GetLe32s(r + 96) : left;
  o->ple_RightBorder = right == -1 ? GetLe32s(r + 100) : right;
  auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; };
  o->ple_Pan = unit(GetFloat(r + 104));
  o->ple_Width = unit(GetFloat(r + 108));
  o->ple_FadeInShape = static_cast<SHORT>(GetLe32s(r + 112));
  o->ple_FadeOutShape = static_cast<SHORT>(GetLe32s(r + 116));
  GetText(r + 120, 30, o->ple_Name, sizeof o->ple_Name);
  o->ple_ForeColor = GetLe32(r + 152);
  o->ple_BackColor = GetLe32(r + 160);
  o->ple_Reserved1 = GetLe32s(r + 164);
  o->ple_Color = GetLe32(r + 168);
  o->ple_KindFlags = GetLe32(r + 172);
  float factor = GetFloat(r + 336);
  // Written so that NaN fails the test and also gives 1.
  o->ple_RateFactor = factor > 0.0f && factor < 1000.0f ? factor : 1.0f;
  // What of the factor the rates of source and project give (the rest is a
  // stretch); a factor of 1 plays the source as it is.
  if (o->ple_RateFactor != 1.0f) o->ple_SourceRateFactor = static_cast<float>(SourceRateFactor(project, source));
  o->ple_Flags2 = GetLe32(r + 200);
  const float pitch = GetFloat(r + 156);
  o->ple_Pitch = std::isfinite(pitch) ? std::clamp(pitch, -kMaxObjectPitch, kMaxObjectPitch) : 0.0f;
  const LONGLONG stamp = GetLe64(r + 360);
  // Undoes the offset of one: a stored 1 is time stamp 0, and a stored 0 becomes -1, which the
  // writer turns into 0 again.
  o->ple_TimeStamp = stamp > 0 ? stamp - 1 : -1;
  o->ple_TakeTime = static_cast<LONGLONG>(static_cast<ULONGLONG>(GetLe32(r + 68)) << 32 | GetLe32(r + 32));
  o->ple_TakeTrack = GetLe32s(r + 348);
  o->ple_PairMarks = GetLe32s(r + 352);
  LockSample(channel);
  // Moves the mark into the track, which then names the source's base name as its take. Clearing
  // the bit lets the writer decide afresh at the next save.
  if (flags & 0x1000) {
    host::CopyBounded(track->si_TakeFile, sizeof track->si_TakeFile, BaseName(GetProjectFileName(source)));
    flags &= ~0x1000u;
  }
  o->ple_Flags = flags;
  InsertObjectSorted(o, track);
  o->ple_FadeInShare = std::clamp<double>(GetFloat(r + 192), 0.0, 1.0);
  // Both fields are preset to -1 for a record without them. The clamp makes that 0, which gives a
  // fade-in share of 0 and a fade-out share of 1.
  o->ple_FadeOutShare = 1.0 - std::clamp<double>(GetFloat(r + 196), 0.0, 1.0);
  UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  return o;
}

// Reads one object list: the objc record creates the object, and the chunks after it add
// equalizer, dynamics and effects. A placement of 0 or more moves the object there with its length
// kept; a negative one leaves it at its stored place.
int ReadObjectChunks(ProjectLoad& load, const MMCKINFO& list, SampleInfo* track, LONG placement) {
  RiffReader& in = *load.pl_In;
  PlayListEntry* object = nullptr;
  bool seenRecord = false;
  MMCKINFO c;
  while (in.Next(list, &c)) {
    if (c.ckid == kObjc) {
      seenRecord = true;
      // Cleared first, so that the chunks after a dropped object are not applied to the object
      // before it.
      object = nullptr;
      BYTE r[kObjectRecordBytes] = {};
      PutLe32(r + 164, static_cast<DWORD>(-1));
      for (int i = 0; i < 4; ++i) PutLe32(r + 176 + 4 * i, static_cast<DWORD>(-1));
      PutFloat(r + 192, -1.0f);
      PutFloat(r + 196, -1.0f);
      PutFloat(r + 336, 1.0f);
      PutLe32(r + 340, static_cast<DWORD>(-1));
      PutLe32(r + 344, static_cast<DWORD>(-1));
      PutLe32(r + 356, static_cast<DWORD>(-1));
      if (!in.ReadRecord(c, r, kObjectRecordBytes)) return 0;
      ProjektInfo* source = FindSourceByIndex(GetLe32s(r));
      // An object whose file was skipped, or whose channel its source does
      // not have, is dropped.
      if (source && ChannelAt(source, GetLe32s(r + 4))) {
        if (placement >= 0) {
          LONGLONG start = GetLe64(r + 16), end = GetLe64(r + 24);
          PutLe64(r + 16, placement);
          PutLe64(r + 24, placement + (end - start));
        }
        DWORD flagsA = GetLe32(r + 48);
        float factor = GetFloat(r + 336);
        LONG sourceStart = GetLe32s(r + 8), sourceEnd = GetLe32s(r + 12);
        LONG length = source->pi_Length;
        // Positions are scaled by the rate factor before the comparison: with factor 2, a source
        // end of 800 counts as 1600 and exceeds a source of 1000. Objects with flag 0x40 are not
        // checked.
        if (!(flagsA & 0x40) && (static_cast<LONGLONG>(sourceStart * factor) > length ||
                                 static_cast<LONGLONG>(sourceEnd * factor) > length)) {
          if (!g_AcceptedObjectBehindSource) {
            if (!TwoReqId(kTextBehindSource, kTextContinue, kTextCancel, nullptr)) {
              UpdateProjectViews(load.pl_Project, 0);
              load.pl_Cancelled = true;
              return 0;
            }
            g_AcceptedObjectBehindSource = 1;
          }
          if (length > 0) {
            // A start behind the end of the source is moved back to keep the length played: with
            // 1000 samples, 1200 to 1500 becomes 700 to 1000. The start has to be worked out
            // before sourceEnd is cut.
            if (sourceStart > length)
              sourceStart = static_cast<LONG>(std::clamp<LONGLONG>(static_cast<LONGLONG>(length) + sourceStart - sourceEnd, 0, length));
            if (sourceEnd > length) sourceEnd = length;
            LONGLONG start = GetLe64(r + 16), end = GetLe64(r + 24);
            // The object may end up shorter but not longer. An excerpt cut from 800-1500 to
            // 800-1000 leaves at most 200 samples from the object's start.
            LONGLONG objectLength = std::min<LONGLONG>(end - start, static_cast<LONGLONG>(sourceEnd) - sourceStart);
            PutLe64(r + 24, start + objectLength);
            PutLe32(r + 8, static_cast<DWORD>(sourceStart));
            PutLe32(r + 12, static_cast<DWORD>(sourceEnd));
          }
          PutFloat(r + 336, 1.0f);
        }
        object = CreateObjectFromRecord(load.pl_Project, track, r, source);
        if (!object) return 0;
        load.pl_ReadObjects = true;
      }
    } else if (seenRecord && object) {
      if (c.ckid == kOequ) {
        BYTE q[kObjectEqBytes] = {};
        if (!in.ReadRecord(c, q, kObjectEqBytes)) return 0;
        LONG b = GetLe32s(q);
        // The band number comes from the file and indexes a four-element array, so others are
        // ignored.
        if (b >= 0 && b < 4) {
          object->ple_Eq[b].eb_Gain = GetFloat(q + 4);
          object->ple_Eq[b].eb_Frequency = GetFloat(q + 8);
          object->ple_Eq[b].eb_Width = GetFloat(q + 12);
          object->ple_Eq[b].eb_Type = GetLe32s(q + 72);
        }
      } else if (c.ckid == kOcmp) {
        BYTE d[kDynamicsBytes] = {};
        if (!in.ReadRecord(c, d, kDynamicsBytes)) return 0;
        DecodeDynamics(d, &object->ple_Dynamics, 29);
      } else if (c.ckid == FOURCC_LIST && c.fccType == kAufx) {
        ReadEffectChainList(in, c, &object->ple_FXChains, &object->ple_FXChainCount);
      } else if (c.ckid == kNodx || c.ckid == kObdx || c.ckid == kOdrx) {
        if (!ReadFilterGraphChunk(in, c, &object->ple_FilterGraph)) return 0;
      } else if (c.ckid == kHodx) {
        if (!ReadFilterGraphChunk(in, c, &object->ple_FilterGraph)) return 0;
        // This id carries a meaning the other graph ids lack; it is kept as flag 0x100, and only
        // if a graph was really read.
        if (object->ple_FilterGraph) object->ple_Flags2 |= 0x100;
      }
    }
    if (!in.Leave(&c)) return 0;
  }
  return 1;
}

// Applies the chunks of one track list in file order. In a mixer-only load, envelopes, points and
// objects are passed over, as are unknown chunks; Leave moves behind them.
int ReadTrackChunks(ProjectLoad& load, const MMCKINFO& list, SampleInfo* t) {
  RiffReader& in = *load.pl_In;
  const bool mixerOnly = load.pl_Flags & RPF_MIXER_ONLY;
  TrackEffectBlock& e = t->si_Effects;
  bool older = false;
  MMCKINFO c;
  while (in.Next(list, &c)) {
    if (c.ckid == kTrci) {
      BYTE r[kTrackRecordBytes] = {};
      // These presets take the track's present values, so a record that ends before them changes
      // nothing, while the -1 at 316 marks such a record as older.
      PutFloat(r + 120, e.te_Reverb.rs_Build2);
      PutFloat(r + 124, e.te_Reverb.rs_Build1);
      PutFloat(r + 128, e.te_Reverb.rs_Damping);
      PutLe32(r + 92, static_cast<DWORD>(t->si_RecInput));
      PutLe32(r + 316, static_cast<DWORD>(-1));
      std::memcpy(r + 328, GetDefaultTrackEffectBlock()->te_Order, kTrackOrderBytes);
      if (!in.ReadRecord(c, r, kTrackRecordBytes)) return 0;
      older = GetLe32s(r + 316) < 0;
      ReadTrackRecord(load, t, r);
    } else if (c.ckid == kNsml) {
      BYTE r[kControlStateBytes] = {};
      if (!in.ReadRecord(c, r, kControlStateBytes)) return 0;
      LONG k = GetLe32s(r);
      if (k >= 0 && k < kTrackControlStates) {
        TrackFileState* ts = GetTrackFileState(load.pl_Project, t);
        for (int w = 0; w < 8; ++w) ts->tf_ControlStates[k].cs_Words[w] = GetLe32s(r + 4 * w);
      }
    } else if (c.ckid == kTeq[0] || c.ckid == kTeq[1] || c.ckid == kTeq[2] || c.ckid == kTeq[3]) {
      // A FOURCC holds its last character in the top byte, so "teq3" gives '3' - '1' = 2.
      int b = static_cast<int>((c.ckid >> 24) - '1');
      BYTE r[kEqBandBytes] = {};
      // The band keeps its present values where the record supplies none, except the type, which
      // falls back to 0.
      EncodeEqBand(e.te_Eq[b], r);
      PutLe32(r + 12, 0);
      if (!in.ReadRecord(c, r, kEqBandBytes)) return 0;
      DecodeEqBand(r, &e.te_Eq[b]);
      if (older && b < 3 && IsEqBandInUse(e.te_Eq[b])) e.te_Flags &= ~static_cast<DWORD>(TE_EQ_BYPASSED);
    } else if (c.ckid == kTrackTpq[0] || c.ckid == kTrackTpq[1] || c.ckid == kTrackTpq[2] || c.ckid == kTrackTpq[3]) {
      // Here "tpq5" gives ('5' - '1') / 2 = 2.
      int b = static_cast<int>(((c.ckid >> 24) - '1') / 2);
      BYTE r[kEqFilterBytes];
      EncodeEqFilter(e.te_EqFilter[b], r);
      if (!in.ReadRecord(c, r, kEqFilterBytes)) return 0;
      DecodeEqFilter(r, &e.te_EqFilter[b]);
    } else if (c.ckid == kTcmp) {
      BYTE r[kDynamicsBytes] = {};
      if (!in.ReadRecord(c, r, kDynamicsBytes)) return 0;
      DecodeDynamics(r, &e.te_Dyn, 29);
      // The on switches for dynamics and distortion are derived for older tracks from whether the
      // settings have an effect.
      if (older && IsDynamicsActive(e.te_Dyn)) e.te_Flags |= TE_DYNAMICS_ON;
      if (older && e.te_Dyn.db_CurveKind != 0) e.te_Flags |= TE_DISTORTION_ON;
    } else if (c.ckid == kTeco) {
      BYTE r[kEchoBytes] = {};
      if (!in.ReadRecord(c, r, kEchoBytes)) return 0;
      DecodeEcho(r, &e.te_Echo);
    } else if (c.ckid == kTaux) {
      BYTE r[kSendRecordBytes] = {};
      if (!in.ReadRecord(c, r, kSendRecordBytes)) return 0;
      LONG i = GetLe32s(r);
      // The index must lie inside the table sized by the track record. Without a table the send is
      // ignored.
      if (e.te_Sends && i >= 0 && i < SendTableCount(e.te_Sends)) {
        SendEntry s{GetLe32(r + 4), GetLe32s(r + 8), GetFloat(r + 12)};
        std::memcpy(static_cast<BYTE*>(e.te_Sends) + 4 + i * kSendEntryBytes, &s, sizeof s);
      }
    } else if (!mixerOnly && c.ckid == kCntr) {
      BYTE r[kEnvelopeRecordBytes] = {};
      if (!in.ReadRecord(c, r, kEnvelopeRecordBytes)) return 0;
      LONG k = GetLe32s(r);
      if (k >= 0 && k < 4) t->si_Envelopes[k].er_Active = GetLe32(r + 8);
    } else if (!mixerOnly && c.ckid == kRubb) {
      BYTE r[kPointRecordBytes] = {};
      if (!in.ReadRecord(c, r, kPointRecordBytes)) return 0;
      LONG kind = GetLe32s(r + 16);
      if (kind >= 0 && kind < 4) {
        // Bits 0x44000 are raised for the insertion alone. Restoring the saved word also undoes
        // any other change to the flags in between, so reading points leaves the track flags as
        // the record set them.
        const DWORD before = t->si_TrackFlags;
        t->si_TrackFlags |= 0x44000;
        InsertRubberPoint(t, static_cast<LONG>(GetLe64(r)), GetLe32s(r + 8), GetLe32s(r + 12), kind);
        t->si_TrackFlags = before;
      }
    } else if (c.ckid == kTdx1) {
      if (!ReadFilterGraphChunk(in, c, &e.te_DxPre)) return 0;
    } else if (c.ckid == kTdx2 || c.ckid == kNtdx || c.ckid == kTdrx) {
      if (!ReadFilterGraphChunk(in, c, &e.te_DxPost)) return 0;
    } else if (!mixerOnly && c.ckid == FOURCC_LIST && c.fccType == kObjs) {
      // -1 keeps the objects at their stored positions.
      if (!ReadObjectChunks(load, c, t, -1)) return 0;
    }
    if (!in.Leave(&c)) return 0;
  }
  return 1;
}

// The n-th track list goes to the n-th track. Surplus lists are skipped, and tracks without a list
// keep the state they were created with.
int ReadTrackList(ProjectLoad& load, const MMCKINFO& list) {
  RiffReader& in = *load.pl_In;
  SampleInfo* track = FirstEntry<SampleInfo>(&load.pl_Project->pi_Channels);
  MMCKINFO c;
  while (in.Next(list, &c)) {
    if (c.ckid == FOURCC_LIST && c.fccType == kTrck && track) {
      if (!ReadTrackChunks(load, c, track)) return 0;
      track = NextEntry(track);
    }
    if (!in.Leave(&c)) return 0;
  }
  return 1;
}

int ReadRangeList(ProjectLoad& load, const MMCKINFO& list) {
  RiffReader& in = *load.pl_In;
  ProjektInfo* p = load.pl_Project;
  MMCKINFO c;
  while (in.Next(list, &c)) {
    if (c.ckid == kRnge) {
      BYTE r[kRangeRecordBytes] = {};
      PutLe32(r + 76, static_cast<DWORD>(-1));
      if (!in.ReadRecord(c, r, kRangeRecordBytes)) return 0;
      char name[31];
      GetText(r + 40, 30, name, sizeof name);
      // The parameters point to the local name buffer, which has to outlive the NewRangeEntry
      // call. The 64-bit positions are narrowed to LONG.
      RangeParams rp{static_cast<LONG>(GetLe64(r)), static_cast<LONG>(GetLe64(r + 8)), GetLe32s(r + 16),
                     GetLe32s(r + 20), name};
      PlayListEntry* e = NewRangeEntry(p, rp);
      if (!e) return 0;
      e->ple_Hotspot = GetLe32s(r + 72);
      e->ple_Reserved1 = GetLe32s(r + 76);
      e->ple_LoopStart = GetLe32s(r + 80);
      e->ple_LoopEnd = GetLe32s(r + 84);
      e->ple_Flags = 0;
      DWORD b = GetLe32(r + 92);
      e->ple_Flags2 = b & kRangeTakeFlag;
      // For a word without bit 0x4 the name decides: "Take 3" counts as a take, and so does any
      // other name that begins with "Take", in this exact case.
      if (!(b & 0x4) && std::strncmp(name, "Take", 4) == 0) e->ple_Flags2 |= kRangeTakeFlag;
    }
    if (!in.Leave(&c)) return 0;
  }
  return 1;
}

int ReadMarkerList(ProjectLoad& load, const MMCKINFO& list) {
  RiffReader& in = *load.pl_In;
  MMCKINFO c;
  while (in.Next(list, &c)) {
    if (c.ckid == kCrsr) {
      BYTE r[kMarkerRecordBytes] = {};
      if (!in.ReadRecord(c, r, kMarkerRecordBytes)) return 0;
      char name[31];
      GetText(r + 12, 30, name, sizeof name);
      PlayListEntry* m = NewCursorEntry(load.pl_Project, static_cast<LONG>(GetLe64(r)), name);
      if (!m) return 0;
      // Set after creation, so the stored flags replace those a new marker starts with.
      m->ple_Flags = GetLe32(r + 8);
      GetText(r + 42, 20, m->ple_Isrc, sizeof m->ple_Isrc);
      m->ple_Flags2 = GetLe32(r + 72);
      m->ple_Group = static_cast<WORD>(GetLe32(r + 68));
    }
    if (!in.Leave(&c)) return 0;
  }
  return 1;
}

int ReadStoredViews(ProjectLoad& load, const MMCKINFO& list) {
  RiffReader& in = *load.pl_In;
  ProjectFileState* fs = GetProjectFileState(load.pl_Project);
  MMCKINFO c;
  while (in.Next(list, &c)) {
    if (c.ckid == kStve) {
      BYTE r[kStoredViewBytes] = {};
      if (!in.ReadRecord(c, r, kStoredViewBytes)) return 0;
      LONG d = GetLe32s(r), s = GetLe32s(r + 4);
      // A display or button out of range ends the list.
      if (d < 0 || d > 2 || s < 0 || s > 3) return 1;
      // The record names its own slot, so records may come in any order, and slots without one
      // keep their values.
      for (int w = 0; w < 10; ++w) fs->pf_StoredViews[d][s][w] = GetLe32s(r + 8 + 4 * w);
    }
    if (!in.Leave(&c)) return 0;
  }
  return 1;
}
