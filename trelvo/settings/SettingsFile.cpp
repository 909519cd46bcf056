/*
 * Moves the program's settings between the profile file and g_Settings. Tables of Key entries tie
 * a profile key to a field offset and a Form, which Read, Changed and Write interpret;
 * LoadSettings and SaveSettings run these tables in steps and treat separately the values that
 * depend on others or need checking. LoadSettings ends by copying the record to gSnapshot, and
 * SaveSettings compares against that copy to decide what to write, so a load has to come before a
 * save. Put counts the writes for one closing error report.
 */
#include "trelvo/settings/SettingsFile.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Memory.h"
#include "host/kernel/Paths.h"
#include "host/user/Window.h"
#include "Vexio35/Vexio35.h"
#include "host/mm/Midi.h"
#include "host/mm/WaveIn.h"
#include "host/mm/WaveOut.h"
#include "trelvo/app/Profile.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/media/RecentFolders.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/arrange/UndoDialogs.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

// How a value is read, defaulted and written. Int, Signed and IntText fill a LONG, the forms
// ending in F and FloatText a float, those ending in D a double, Text a char array. The forms with
// Text in their name take their default from Key::text, the others from Key::number.
enum class Form { Int, Signed, IntText, FloatText, DecimalF, DecimalD, DecimalTextF, DecimalTextD, Text };

// One profile value and the field it belongs to. The form must match the field's real type,
// because the accessors below cast the address without a check.
struct Key {
  const char* section;
  const char* key;
  Form form;
  size_t offset;      // of the field in the settings block
  double number;      // the default of the number forms without a text
  const char* text;   // the literal default text, or null: the current value
  size_t size = MAX_PATH;  // text fields
};

// Yields the byte offset, so one table entry can address the same field in both g_Settings and
// gSnapshot.
#define FIELD(f) offsetof(ProgramSettings, f)

// The settings as they stood at the end of LoadSettings; Changed compares against them.
ProgramSettings gSnapshot;
// Which windows are open. LoadSettings derives a first state from the option bits,
// SetSettingsWindowState replaces it, and SaveSettings turns it back into settings.
SettingsWindowState gWindows;

// The offset counts bytes, hence the step through a BYTE pointer. The typed accessors below add
// the cast; DWORD fields go through LongAt too, being the same size as a LONG.
void* Field(ProgramSettings& s, size_t offset) { return reinterpret_cast<BYTE*>(&s) + offset; }
LONG& LongAt(ProgramSettings& s, size_t o) { return *static_cast<LONG*>(Field(s, o)); }
float& FloatAt(ProgramSettings& s, size_t o) { return *static_cast<float*>(Field(s, o)); }
double& DoubleAt(ProgramSettings& s, size_t o) { return *static_cast<double*>(Field(s, o)); }
char* TextAt(ProgramSettings& s, size_t o) { return static_cast<char*>(Field(s, o)); }


// Fills one field of g_Settings from the profile, or from the key's default when the profile has
// no value. It does no range checks; LoadSettings makes those afterwards where they are needed.
void Read(const Key& k) {
  ProgramSettings& s = g_Settings;
  switch (k.form) {
    case Form::Int: LongAt(s, k.offset) = static_cast<LONG>(GetIniInt(k.section, k.key, static_cast<int>(k.number))); break;
    case Form::Signed: LongAt(s, k.offset) = GetIniIntFrom(k.section, k.key, static_cast<LONG>(k.number), nullptr); break;
    case Form::IntText: {
      long v;
      // A missing key yields the default text and so the default number. Text that does not start
      // with a number, such as "abc", leaves the field as it was, while "12x" gives 12.
      if (std::sscanf(GetIniCString(k.section, k.key, k.text).c_str(), "%ld", &v) == 1)
        LongAt(s, k.offset) = static_cast<LONG>(v);
      break;
    }
    case Form::FloatText: {
      float v;
      if (std::sscanf(GetIniCString(k.section, k.key, k.text).c_str(), "%f", &v) == 1) FloatAt(s, k.offset) = v;
      break;
    }
    case Form::DecimalF: FloatAt(s, k.offset) = static_cast<float>(GetIniDouble(k.section, k.key, k.number)); break;
    case Form::DecimalD: DoubleAt(s, k.offset) = GetIniDouble(k.section, k.key, k.number); break;
    case Form::DecimalTextF:
      // Unlike the sscanf forms, atof turns text without a number into 0 rather than keeping the
      // field.
      FloatAt(s, k.offset) = static_cast<float>(std::atof(GetIniCString(k.section, k.key, k.text).c_str()));
      break;
    case Form::DecimalTextD: DoubleAt(s, k.offset) = std::atof(GetIniCString(k.section, k.key, k.text).c_str()); break;
    case Form::Text: {
      char* field = TextAt(s, k.offset);
      // With a null k.text the field's present content is the default. It is copied first so that
      // the default does not lie in the buffer being overwritten.
      const std::string current = field;
      host::CopyBounded(field, k.size, GetIniCString(k.section, k.key, k.text ? k.text : current.c_str()));
      break;
    }
  }
}

// Compares with the exact value loaded, without a tolerance for floating-point fields. Text is
// compared up to its terminator or k.size, so leftover bytes behind the terminator do not count as
// a change.
bool Changed(const Key& k) {
  ProgramSettings& s = g_Settings;
  switch (k.form) {
    case Form::Int:
    case Form::Signed:
    case Form::IntText: return LongAt(s, k.offset) != LongAt(gSnapshot, k.offset);
    case Form::FloatText:
    case Form::DecimalF:
    case Form::DecimalTextF: return FloatAt(s, k.offset) != FloatAt(gSnapshot, k.offset);
    case Form::DecimalD:
    case Form::DecimalTextD: return DoubleAt(s, k.offset) != DoubleAt(gSnapshot, k.offset);
    case Form::Text: return std::strncmp(TextAt(s, k.offset), TextAt(gSnapshot, k.offset), k.size) != 0;
  }
  return false;
}

// The values SaveSettings wrote and those the profile file did not take.
struct SaveCount {
  LONG written = 0;
  LONG failed = 0;
};
SaveCount gSaveCount;

// Takes the result of one profile write. Failed writes count in both numbers, so the report gets
// the successful ones as written minus failed.
void Put(BOOL ok) {
  ++gSaveCount.written;
  if (!ok) ++gSaveCount.failed;
}

// Writes one field when it differs from the snapshot, or regardless of that with `always`. Values
// equal to the loaded ones cause no file access, and a default that was never changed does not
// enter the profile through this path.
void Write(const Key& k, bool always = false) {
  if (!always && !Changed(k)) return;
  ProgramSettings& s = g_Settings;
  char text[64];
  switch (k.form) {
    case Form::Int:
    case Form::Signed:
    case Form::IntText: Put(WriteIniInt(k.section, k.key, LongAt(s, k.offset))); break;
    case Form::FloatText:
      // "%f" prints six decimals, so 4 is stored as "4.000000". Even the largest float has 39
      // digits before the point and fits in the 64 bytes.
      std::snprintf(text, sizeof text, "%f", static_cast<double>(FloatAt(s, k.offset)));
      Put(WriteIniString(k.section, k.key, text));
      break;
    case Form::DecimalF:
    case Form::DecimalTextF: Put(WriteIniDouble(k.section, k.key, FloatAt(s, k.offset))); break;
    case Form::DecimalD:
    case Form::DecimalTextD: Put(WriteIniDouble(k.section, k.key, DoubleAt(s, k.offset))); break;
    case Form::Text: Put(WriteIniString(k.section, k.key, TextAt(s, k.offset))); break;
  }
}

constexpr const char* F = "Factors";
constexpr const char* S = "Special";
constexpr const char* P = "Paths";

// Step 2, after the rectangles: scrubbing and the offline effect defaults.
const Key kEffectKeys[] = {
    {F, "ScrubbingMode", Form::Int, FIELD(ScrubbingMode), 3, nullptr},
    {F, "ScrubbingSpeed", Form::DecimalF, FIELD(ScrubbingSpeed), 0.125, nullptr},
    {F, "FadeStartFaktor", Form::Int, FIELD(FadeStartFaktor), 100, nullptr},
    {F, "FadeEndFaktor", Form::Int, FIELD(FadeEndFaktor), 100, nullptr},
    {F, "NormFaktor", Form::DecimalTextF, FIELD(NormFaktor), 0, "100.0"},
    {F, "NormFaktorHotKey", Form::DecimalTextF, FIELD(NormFaktorHotKey), 0, "100.0"},
    {F, "ResaFaktor", Form::DecimalTextD, FIELD(ResaFaktor), 0, "1.0"},
    {F, "V8OnCardD", Form::Int, FIELD(V8OnCardD), 0, nullptr},
    {F, "ResaAlgorithmus", Form::Int, FIELD(ResaAlgorithmus), 1, nullptr},
    {F, "ResaDelta", Form::Int, FIELD(ResaDelta), 0, nullptr},
    {F, "LowPassCenter", Form::Int, FIELD(LowPassCenter), 4000, nullptr},
    {F, "HighPassCenter", Form::Int, FIELD(HighPassCenter), 1000, nullptr},
    {F, "BandPassCenter", Form::Int, FIELD(BandPassCenter), 2000, nullptr},
    {F, "BandPassWidth", Form::Int, FIELD(BandPassWidth), 1000, nullptr},
    {F, "PassSelect", Form::Int, FIELD(PassSelect), 0, nullptr},
};

// Step 3.
const Key kSpecialKeys[] = {
    {S, "ObjectDef1", Form::Int, FIELD(ObjectDef1), 84293203, nullptr},
    {S, "ObjectDef2", Form::Int, FIELD(ObjectDef2), 528402, nullptr},
    {S, "DrawModeDef2_1", Form::Int, FIELD(DrawModeDef2_1), 2, nullptr},
    {S, "DrawModeDef2_2", Form::Int, FIELD(DrawModeDef2_2), 2, nullptr},
    {S, "MoveThresholdMillis1", Form::Int, FIELD(MoveThresholdMillis1), 200, nullptr},
    {S, "MoveThresholdMillis2", Form::Int, FIELD(MoveThresholdMillis2), 0, nullptr},
    {S, "MouseModeOld", Form::Int, FIELD(MouseModeOld), 0, nullptr},
    {S, "MouseMode", Form::Int, FIELD(MouseMode), 6, nullptr},
};
// LoadSettings sets this field to 1 instead of reading the key, so the entry serves the save,
// which writes it once the value is no longer 1.
const Key kMouseModeP = {S, "MouseModeP", Form::Int, FIELD(MouseModeP), 0, nullptr};

// Step 4.
const Key kBufferKeys[] = {
    {F, "RamBuffer", Form::IntText, FIELD(RamBuffer), 0, "4000"},
    {F, "PreViewTime", Form::FloatText, FIELD(PreViewTime), 0, "4"},
    {F, "AutoSaveTime", Form::IntText, FIELD(AutoSaveTime), 0, "10"},
    {F, "TestBuffer", Form::IntText, FIELD(TestBuffer), 0, "4000"},
    {F, "StudioBuffer", Form::IntText, FIELD(StudioBuffer), 0, "8000"},
    {F, "RecordBuffer", Form::IntText, FIELD(RecordBuffer), 0, "16384"},
    {F, "RealTimeBufferSize", Form::IntText, FIELD(RealTimeBufferSize), 0, "8000"},
    {F, "BufferNumber", Form::IntText, FIELD(BufferNumber), 0, "4"},
    {F, "RecordWhilePlayOffset", Form::IntText, FIELD(RecordWhilePlayOffset), 0, "0"},
    {F, "RecordLengthTime", Form::Int, FIELD(RecordLengthTime), 3600000, nullptr},
    {F, "RecordStartTime", Form::Int, FIELD(RecordStartTime), 43200, nullptr},
};
// The default -1 of UndoFunctionFlags has all bits set. UndoFlags has a working copy in
// g_UndoFlags, which LoadSettings fills and SaveSettings fetches back.
const Key kUndoKeys[] = {
    {F, "UndoLevels", Form::IntText, FIELD(UndoLevels), 0, "10"},
    {F, "PhysicalUndoLevels", Form::IntText, FIELD(PhysicalUndoLevels), 0, "10"},
    {F, "UndoFlags", Form::IntText, FIELD(UndoFlags), 0, "3"},
    {F, "UndoFunctionFlags", Form::IntText, FIELD(UndoFunctionFlags), 0, "-1"},
};

// The default is 0x2410AC03. It contains 0x100000 but not 0x80000, so without a stored value the
// transport window counts as open and the time display does not.
const Key kFlags = {F, "Flags", Form::Signed, FIELD(Flags), 605072387, nullptr};
const Key kFlags2 = {F, "Flags2", Form::Signed, FIELD(Flags2), 8, nullptr};
const Key kFlags3 = {F, "Flags3", Form::Signed, FIELD(Flags3), 0, nullptr};
const Key kFlags4 = {F, "Flags4", Form::Signed, FIELD(Flags4), 0, nullptr};
// For saving. LoadSettings reads this key directly, because the default there depends on bit 0x1
// of Flags2.
const Key kObjectMode = {F, "ObjectMode", Form::Signed, FIELD(ObjectMode), 1, nullptr};
const Key kCrossFadePrefs = {"CrossFadePrefs", "CrossFadePrefFlags", Form::IntText, FIELD(CrossFadePrefFlags), 0, "13"};

// Step 9 (PreRollSamples only forms the default of PreRollMillis).
const Key kProjectKeys[] = {
    {F, "SourceDestTrackNumber", Form::Signed, FIELD(SourceDestTrackNumber), 1, nullptr},
    {F, "ObjectReplaceFlags", Form::Signed, FIELD(ObjectReplaceFlags), 64, nullptr},
    {F, "NewVipFlags", Form::Signed, FIELD(NewVipFlags), 82052, nullptr},
    {F, "NewVipSampleRateNumber", Form::Signed, FIELD(NewVipSampleRateNumber), 2, nullptr},
    {F, "CDPauseInSamples", Form::Signed, FIELD(CDPauseInSamples), 88200, nullptr},
    {F, "CDAutoTimeOffset", Form::Signed, FIELD(CDAutoTimeOffset), 0, nullptr},
    {F, "CDImportDriveIndex", Form::Signed, FIELD(CDImportDriveIndex), 0, nullptr},
    {F, "ssb_ObjectMoveTimeInSamples0", Form::Signed, FIELD(ssb_ObjectMoveTimeInSamples0), 4410, nullptr},
    {F, "ssb_ObjectMoveTimeInSamples1", Form::Signed, FIELD(ssb_ObjectMoveTimeInSamples1), 8820, nullptr},
};
// For saving. LoadSettings reads the key directly with a default worked out from PreRollSamples.
const Key kPreRollMillis = {F, "PreRollMillis", Form::Signed, FIELD(PreRollMillis), 2000, nullptr};
const Key kVideoHeight = {F, "VideoHeight", Form::Signed, FIELD(VideoHeight), 50, nullptr};

const Key kVisualisation = {F, "VisualisationEnabled", Form::Signed, FIELD(VisualisationEnabled), 1, nullptr};
// Step 13.
const Key kNewVipKeys[] = {
    {F, "TransportFlags", Form::Signed, FIELD(TransportFlags), 0, nullptr},
    {F, "Spurenzahl", Form::Int, FIELD(Spurenzahl), 2, nullptr},
    {F, "VariableSpurenAnzahl", Form::Int, FIELD(VariableSpurenAnzahl), 16, nullptr},
    {F, "NewVipLengthNumber", Form::Int, FIELD(NewVipLengthNumber), 0, nullptr},
    {F, "DefaultVIPLength", Form::Int, FIELD(DefaultVIPLength), 74, nullptr},
    {F, "NewGridType", Form::Int, FIELD(NewGridType), 5, nullptr},
};

// Step 14, in the order of the Paths table (TimeWindowFontName apart).
const Key kPathKeys[] = {
    {P, "ImportDirectory", Form::Text, FIELD(ImportDirectory), 0, nullptr},
    {P, "OpenWaveDirectory", Form::Text, FIELD(OpenWaveDirectory), 0, nullptr},
    {P, "HDDirectory", Form::Text, FIELD(HDDirectory), 0, nullptr},
    {P, "AltHDDirectory", Form::Text, FIELD(AltHDDirectory), 0, nullptr},
    {P, "VipDirectory", Form::Text, FIELD(VipDirectory), 0, nullptr},
    {P, "FTPDirectory", Form::Text, FIELD(FTPDirectory), 0, nullptr},
    {P, "RamDirectory", Form::Text, FIELD(RamDirectory), 0, nullptr},
    {P, "AltRamDirectory", Form::Text, FIELD(AltRamDirectory), 0, nullptr},
    {P, "NewVIPBaseDirectory", Form::Text, FIELD(NewVIPBaseDirectory), 0, nullptr},
    {P, "ProjectFilesDirectory", Form::Text, FIELD(ProjectFilesDirectory), 0, nullptr},
    {P, "SessionDirectory", Form::Text, FIELD(SessionDirectory), 0, nullptr},
    {P, "RecordDirectory", Form::Text, FIELD(RecordDirectory), 0, nullptr},
    {P, "MidiProjectName", Form::Text, FIELD(MidiProjectName), 0, ""},
    {P, "MidiDirectoryName", Form::Text, FIELD(MidiDirectoryName), 0, ""},
    {P, "OutputProjectName", Form::Text, FIELD(OutputProjectName), 0, "MixInFile.wav"},
    {P, "OutputDirectoryName", Form::Text, FIELD(OutputDirectoryName), 0, ""},
    {P, "ExternalProgramName1", Form::Text, FIELD(ExternalProgramName1), 0, "C:\\"},
    {P, "ExternalProgramName2", Form::Text, FIELD(ExternalProgramName2), 0, "C:\\"},
};
// Kept out of kPathKeys because the folder is checked after reading and is written on each save.
const Key kTempFilePath = {P, "TempFilePath", Form::Text, FIELD(TempFilePath), 0, nullptr};
// The size must be given here: the field has 32 bytes, and the default MAX_PATH would let Read
// write past its end.
const Key kTimeWindowFont = {P, "TimeWindowFontName", Form::Text, FIELD(TimeWindowFontName), 0, "Arial", 32};

// The order has to match the `skins` array in LoadSettings, whose index is also passed to
// SkinHasLayout.
const Key kSkinKeys[] = {
    {"Skins", "VIPSkin", Form::Text, FIELD(VIPSkin), 0, ""},
    {"Skins", "MixerSkin", Form::Text, FIELD(MixerSkin), 0, ""},
    {"Skins", "TransportSkin", Form::Text, FIELD(TransportSkin), 0, ""},
};

const Key kDeviceKeys[] = {
    {S, "RecordDevice", Form::Int, FIELD(RecordDevice), 0, nullptr},
    {S, "PlayDevice", Form::Int, FIELD(PlayDevice), 0, nullptr},
    {S, "AuxDevice1", Form::Int, FIELD(AuxDevice1), 0, nullptr},
    {S, "AuxDevice2", Form::Int, FIELD(AuxDevice2), 0, nullptr},
};
const Key kRecordKeys[] = {
    {"Record", "HD", Form::Int, FIELD(RecordHD), 0, nullptr},
    {"Record", "Samplingrate", Form::Int, FIELD(RecordSamplingrate), 44100, nullptr},
    {"Record", "Mono", Form::Int, FIELD(RecordMono), 2, nullptr},
};
// In the order SaveSettings writes them; SyncFlags is read last.
const Key kSyncKeys[] = {
    {"Sync", "DitherBits", Form::DecimalF, FIELD(DitherBits), 0.5, nullptr},
    {"Sync", "DitherFlags", Form::Signed, FIELD(DitherFlags), 3, nullptr},
    {"Sync", "SyncFX", Form::DecimalD, FIELD(SyncFX), 0, nullptr},
    {"Sync", "SyncFX2", Form::DecimalD, FIELD(SyncFX2), 0, nullptr},
    {"Sync", "SyncFlags", Form::Int, FIELD(SyncFlags), 0, nullptr},
    {"Sync", "SyncSMPTEOffset", Form::Signed, FIELD(SyncSMPTEOffset), 0, nullptr},
    {"Sync", "SyncSMPTEOffsetCorrection", Form::Signed, FIELD(SyncSMPTEOffsetCorrection), 0, nullptr},
    {"Sync", "SyncBPM", Form::Int, FIELD(SyncBPM), 0, nullptr},
    {"Sync", "SyncOutBPM", Form::Signed, FIELD(SyncOutBPM), 0, nullptr},
    {"Sync", "SyncPreRollFrames", Form::Signed, FIELD(SyncPreRollFrames), 0, nullptr},
    {"Sync", "SyncSMPTEType", Form::Int, FIELD(SyncSMPTEType), 4, nullptr},
    {"Sync", "SyncMidiIn", Form::Int, FIELD(SyncMidiIn), 0, nullptr},
    {"Sync", "SyncMidiOut", Form::Int, FIELD(SyncMidiOut), 0, nullptr},
    {"Sync", "SyncSMPTEIn", Form::Int, FIELD(SyncSMPTEIn), 0, nullptr},
    {"Sync", "SyncSMPTEOut", Form::Int, FIELD(SyncSMPTEOut), 0, nullptr},
    {"Sync", "SyncMediaIn", Form::Int, FIELD(SyncMediaIn), 0, nullptr},
};
// Positions matter. LoadSettings uses entries 0 to 3 for the key names of the four cache sizes and
// reads entries 4 and 5 by index.
const Key kCacheKeys[] = {
    {F, "CacheMem8Tracks", Form::Int, FIELD(CacheMem[0]), 0, nullptr},
    {F, "CacheMem16Tracks", Form::Int, FIELD(CacheMem[1]), 0, nullptr},
    {F, "CacheMem32Tracks", Form::Int, FIELD(CacheMem[2]), 0, nullptr},
    {F, "CacheMem64Tracks", Form::Int, FIELD(CacheMem[3]), 0, nullptr},
    {F, "CacheReadPageValue", Form::Int, FIELD(CacheReadPageValue), 80, nullptr},
    {F, "VIPTracksForBufferUse", Form::Int, FIELD(VIPTracksForBufferUse), 0, nullptr},
};
const Key kWaveFormatQuery = {S, "UseWaveFormatQuery", Form::Int, FIELD(UseWaveFormatQuery), 1, nullptr};
const Key kZoomSetup1 = {F, "ZoomSetup1", Form::DecimalF, FIELD(ZoomSetup1), 0.5, nullptr};

// Rows follow RectOf, columns the left, top, right, bottom order of the rectangle fields.
const char* const kRectKeys[3][4] = {
    {"TimeWindowLeft", "TimeWindowTop", "TimeWindowRight", "TimeWindowBottom"},
    {"TransportWindowLeft", "TransportWindowTop", "TransportWindowRight", "TransportWindowBottom"},
    {"SmallMixerWindowLeft", "SmallMixerWindowTop", "SmallMixerWindowRight", "SmallMixerWindowBottom"},
};
// 0 is the time window, 1 the transport window; other values give the small mixer.
LONG* RectOf(ProgramSettings& s, int i) {
  return i == 0 ? s.TimeWindowRect : i == 1 ? s.TransportWindowRect : s.SmallMixerWindowRect;
}

// A reference, not a copy: clearing and filling it in LoadSettings changes the list that
// RecentFolderList hands out.
std::vector<std::string>& gRecentFolders = RecentFolderList();

// N is deduced from the table, so entries can be added without keeping a count. The parameter has
// to be a real array; a pointer would not compile.
template <size_t N>
void ReadAll(const Key (&keys)[N]) {
  for (const Key& k : keys) Read(k);
}
template <size_t N>
void WriteAll(const Key (&keys)[N], bool always = false) {
  for (const Key& k : keys) Write(k, always);
}

// Disk cache size indices by track count: those the settings-defaults step
// derived from the physical memory.
void DefaultCacheSizes(LONG* sizes) {
  // Must run while CacheMem still holds the start-up values, thus before LoadSettings overwrites
  // them from the profile.
  for (int i = 0; i < 4; ++i) sizes[i] = g_Settings.CacheMem[i];
}

// Turns the five numbers of one map into its profile text, such as " 1, 2, 3, 4,12". The padding
// does no harm on reading, as %d skips leading blanks. Five numbers of up to 11 characters with
// four commas fit in the 64 bytes.
std::string MapText(const LONG* map) {
  char t[64];
  std::snprintf(t, sizeof t, "%2d,%2d,%2d,%2d,%2d", static_cast<int>(map[0]), static_cast<int>(map[1]),
                static_cast<int>(map[2]), static_cast<int>(map[3]), static_cast<int>(map[4]));
  return t;
}

// Replaces the last character of the base, so "TimeDisplayRows0" with 2 gives "TimeDisplayRows2".
// The base must not be empty and i must lie within 0 to 9.
std::string NumberedKey(const char* base, int i) {
  std::string k = base;
  k.back() = static_cast<char>('0' + i);
  return k;
}

bool FolderExists(const char* path) {
  const DWORD a = GetFileAttributes(path);
  return a != INVALID_FILE_ATTRIBUTES;
}


}  // namespace

// Replaces the whole state. What was reported last before SaveSettings is what goes into the
// profile.
void SetSettingsWindowState(const SettingsWindowState& state) { gWindows = state; }

// Expects the built-in values to be in g_Settings already: they are the defaults for folders,
// cache sizes and time display layouts. The order of the steps counts where a value forms the
// default of a later one or is corrected after reading. A null font is allowed.
void LoadSettings(const char* fontSection, LOGFONT* font) {
  ProgramSettings& s = g_Settings;
  // 1. The program font.
  LOGFONT unused{};
  // Without a font the values are read into a local that is then dropped, which spares null checks
  // below.
  LOGFONT& f = font ? *font : unused;
  f.lfHeight = static_cast<LONG>(GetIniInt(fontSection, "Height", 14));
  // A stored height of 0 leaves the other members of the font as the caller passed them.
  if (f.lfHeight != 0) {
    f.lfWeight = static_cast<LONG>(GetIniInt(fontSection, "Weight", 400));
    f.lfItalic = static_cast<BYTE>(GetIniInt(fontSection, "Italic", 0));
    f.lfUnderline = static_cast<BYTE>(GetIniInt(fontSection, "Underline", 0));
    f.lfPitchAndFamily = static_cast<BYTE>(GetIniInt(fontSection, "PitchAndFamily", 0));
    const std::string face = GetIniCString(fontSection, "FontName", "Arial");
    std::strncpy(f.lfFaceName, face.c_str(), LF_FACESIZE);
    // strncpy adds no terminator when the name fills the whole array.
    f.lfFaceName[LF_FACESIZE - 1] = '\0';
  }
  // 2. Window rectangles, scrubbing, offline effect defaults.
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  const LONG screen = desktop.right - desktop.left;
  const LONG fullW = GetSystemMetrics(SM_CXFULLSCREEN), fullH = GetSystemMetrics(SM_CYFULLSCREEN);
  // On a desktop 1920 pixels wide the time window gets 1700, 22, 1910, 86, so it sits 10 pixels
  // from the right edge.
  const LONG rectDefaults[3][4] = {
      {screen - 220, 22, screen - 10, 86}, {fullW - 375, fullH - 135, fullW, fullH}, {10, 10, 650, 490}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) RectOf(s, i)[j] = static_cast<LONG>(GetIniInt(F, kRectKeys[i][j], rectDefaults[i][j]));
  ReadAll(kEffectKeys);
  // 3. Object drawing defaults and mouse modes.
  ReadAll(kSpecialKeys);
  s.MouseModeP = 1;
  s.MaxBlockNumber = static_cast<LONG>(GetIniInt(S, "MaxBlockNumber", 15));
  // The global record keeps its own copy of the limit and is skipped when it does not exist yet.
  if (g_GlobalInfo) g_GlobalInfo->gi_FurtherWord = s.MaxBlockNumber;
  // 4. Buffers and undo.
  ReadAll(kBufferKeys);
  ReadAll(kUndoKeys);
  // The undo switches live where the undo code reads them.
  g_UndoFlags = static_cast<DWORD>(s.UndoFlags);
  // 5. Option words 2 to 4, the object mode and the reference clock.
  Read(kFlags2);
  Read(kFlags3);
  Read(kFlags4);
  if (s.Flags2 & 0x1) s.ObjectMode = 64;
  // Bit 0x1 of Flags2 supplies only the default: with the bit set and no ObjectMode key the mode
  // is 64, but a stored ObjectMode takes precedence.
  s.ObjectMode = GetIniIntFrom(F, "ObjectMode", s.ObjectMode, nullptr);
  DLLSetReferenceClock((s.Flags2 & 0x2000000) ? 0 : 1);
  if (s.Flags3 & 0x2) s.ProgramOptions |= PROGRAM_OPTION_4;
  // 6. The main option word.
  Read(kFlags);
  // Some bits are forced whatever the profile says: 0x80, 0x100 and 0x800 on, 0x4 and 0x8 off. The
  // default 0x2410AC03 becomes 0x2410AD83.
  s.Flags = (s.Flags | 0x80 | 0x100 | 0x800) & ~static_cast<DWORD>(0x4 | 0x8);
  s.ProcessingResolution = (s.Flags & 0x40) ? 1 : 2;
  // 8. Crossfade drawing options and the crossfade editor's presets.
  Read(kCrossFadePrefs);
  ReadCrossfadePresets(ProfilePath());
  // 9. Project defaults.
  ReadAll(kProjectKeys);
  const LONG preRollSamples = GetIniIntFrom(F, "PreRollSamples", 88200, nullptr);
  // The default 88200 samples at 44100 per second make 2000 ms. The LL constant makes the product
  // 64 bits wide; in 32 bits, 88200 would still fit but 2200000 would overflow. A stored
  // PreRollMillis overrides the result.
  s.PreRollMillis = GetIniIntFrom(F, "PreRollMillis", static_cast<LONG>(preRollSamples * 1000LL / 44100), nullptr);
  Read(kVideoHeight);
  // 10. Colours.
  LoadColorScheme(&g_Colors, ProfilePath());
  // 11. The time display layouts.
  for (int i = 0; i < 4; ++i) {
    LONG rows = GetIniIntFrom(F, NumberedKey("TimeDisplayRows0", i).c_str(), s.TimeDisplayRows[i], nullptr);
    // Keeps the number of rows within 0 to 5, the number of entries in a TimeEditMaps row.
    s.TimeDisplayRows[i] = rows < 0 ? 0 : rows > 5 ? 5 : rows;
    const std::string text = GetIniCString(F, NumberedKey("TimeEditMap0", i).c_str(), MapText(s.TimeEditMaps[i]).c_str());
    int v[5];
    // A map is taken over only when all five numbers can be read; otherwise the present one stays.
    // Single values outside 0 to 12 become 0, so "3,13,-1,0,12" is stored as 3, 0, 0, 0, 12.
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4]) == 5)
      for (int j = 0; j < 5; ++j) s.TimeEditMaps[i][j] = v[j] < 0 || v[j] > 12 ? 0 : v[j];
  }
  // 12, 13.
  Read(kVisualisation);
  ReadAll(kNewVipKeys);
  // 14. Folders.
  Read(kTimeWindowFont);
  // Only the first word of the font name.
  if (char* blank = std::strchr(s.TimeWindowFontName, ' ')) *blank = '\0';
  {
    char before[MAX_PATH];
    // The present folder has to be saved before Read overwrites it, so that it can be put back if
    // the profile's folder is refused.
    host::CopyBounded(before, sizeof before, s.TempFilePath);
    Read(kTempFilePath);
    // Temporary and undo files go only into a folder of the user's own that
    // nobody else can write: a shared or planted one keeps the default.
    if (!FolderExists(s.TempFilePath) ||
        !host::IsPrivateFolder(host::ToHostPath(s.TempFilePath, host::PathUse::Read)))
      host::CopyBounded(s.TempFilePath, MAX_PATH, before);
  }
  // Undo copies and temporary files of an earlier run are of no use.
  DeleteUndoFiles();
  ReadAll(kPathKeys);
  // 15. Skins: a name counts only when its layout file can be read.
  ReadAll(kSkinKeys);
  char* skins[] = {s.VIPSkin, s.MixerSkin, s.TransportSkin};
  // The names must have been read by now. An empty name is left alone, and a name without a layout
  // is emptied.
  for (int i = 0; i < 3; ++i)
    if (skins[i][0] && !SkinHasLayout(i)) skins[i][0] = '\0';
  // 16. Devices, clamped to the installed ones.
  ReadAll(kDeviceKeys);
  const LONG outs = static_cast<LONG>(waveOutGetNumDevs()), ins = static_cast<LONG>(waveInGetNumDevs());
  // With two outputs installed, a stored 5 becomes 1. With none, 0 becomes -1.
  for (LONG* d : {&s.PlayDevice, &s.AuxDevice1, &s.AuxDevice2})
    if (*d >= outs) *d = outs - 1;
  if (s.RecordDevice >= ins) s.RecordDevice = ins - 1;
  ReloadWaveOutDevices();
  LoadDeviceSettings(DEVICE_KIND_IN, &g_WaveInTable);
  // Runs after LoadDeviceSettings, since the ordering works on the entries of that table. The
  // result becomes the number of usable places in wdt_Map.
  g_WaveInTable.wdt_Count =
      OrderDevices(g_WaveInTable.wdt_Map, g_WaveInTable.wdt_Entries, InstalledDeviceCount(DEVICE_KIND_IN), 0);
  // 17, 18.
  ReadAll(kRecordKeys);
  for (const Key& k : kSyncKeys)
    if (std::strcmp(k.key, "SyncFlags") != 0) Read(k);
  const LONG midiIns = static_cast<LONG>(midiInGetNumDevs()), midiOuts = static_cast<LONG>(midiOutGetNumDevs());
  // For the inputs the comparison covers the low 16 bits only, so a value with higher bits set is
  // kept whole if its low word is a valid index. A stored -1 has the low word 65535 and is reset
  // to 0.
  for (LONG* d : {&s.SyncMidiIn, &s.SyncSMPTEIn, &s.SyncMediaIn})
    if (static_cast<WORD>(*d) >= midiIns) *d = 0;
  // The outputs are compared as whole signed numbers, so a negative value stays as it is.
  for (LONG* d : {&s.SyncMidiOut, &s.SyncSMPTEOut})
    if (*d >= midiOuts) *d = 0;
  // Entry 4 has to remain SyncFlags: the loop above leaves that key out by name, and this line
  // reads it by position.
  Read(kSyncKeys[4]);
  // 19. Disk cache.
  LONG cache[4];
  DefaultCacheSizes(cache);
  // ReadAll would use the table's default 0 for a missing key; here the size derived at start-up
  // is used instead.
  for (int i = 0; i < 4; ++i) s.CacheMem[i] = static_cast<LONG>(GetIniInt(F, kCacheKeys[i].key, cache[i]));
  Read(kCacheKeys[4]);
  Read(kCacheKeys[5]);
  Read(kWaveFormatQuery);
  // 20. Default names of new projects.
  host::CopyBounded(s.NewWaveProjectName, MAX_PATH, "NEW1.HDP");
  host::CopyBounded(s.NewVipName, MAX_PATH, "NEW.VIP");
  // 21, 22.
  Read(kZoomSetup1);
  // Emptied first, so a second load does not append the folders again.
  gRecentFolders.clear();
  for (int i = 0; i < 16; ++i) {
    char key[40];
    std::snprintf(key, sizeof key, "FormatFileDialog_RecentDir%d", i);
    const std::string dir = GetIniCString(P, key, "");
    // Reading ends at the first gap: with entries 0 and 2 but no 1, only entry 0 is taken.
    if (dir.empty()) break;
    gRecentFolders.push_back(dir);
  }
  // 23. The link with the sequencer.
  s.EnableLink = static_cast<LONG>(GetIniInt(S, "ENABLE_CM", 1));
  // The option bit, not EnableLink, is what SaveSettings looks at later.
  if (s.EnableLink) s.ProgramOptions |= PROGRAM_OPTION_LINK;
  // The windows that the start-up reopens from these values count as open
  // until their owners report otherwise.
  gWindows.timeDisplayOpen = (s.Flags & 0x80000) != 0;
  gWindows.transportOpen = (s.Flags & 0x100000) != 0;
  gWindows.playbackVisualisationOpen = s.VisualisationEnabled != 0;
  // 24.
  gSnapshot = s;
}

// Writes what has changed since LoadSettings, plus a few keys regardless of change. Several
// settings are first brought up to date from the state kept elsewhere (window states, undo
// switches, object mode), and this must happen before their key is written. Font members are
// compared with `saved`, which takes over the new font at the end if both pointers are given.
void SaveSettings(const char* fontSection, LOGFONT* font, LOGFONT* saved) {
  // Stays alive until the function returns and so spans all the writes and the closing report.
  SettingsSaveScope reportsItself;
  ProgramSettings& s = g_Settings;
  // Starts at zero so that the report covers this save alone.
  gSaveCount = SaveCount{};
  // 1. A read-only profile is made writable.
  const DWORD attributes = GetFileAttributes(ProfilePath());
  // The first test is needed because INVALID_FILE_ATTRIBUTES has all bits set, so a file that does
  // not exist would pass as read-only. The other attributes are kept.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributes(ProfilePath(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  LOGFONT none{};
  LOGFONT& f = font ? *font : none;
  // If both pointers are null, two zeroed fonts are compared and no font key is written. If only
  // `saved` is null, the members that are not zero count as changed.
  LOGFONT& old = saved ? *saved : none;
  // 2. Font height.
  if (f.lfHeight != old.lfHeight) Put(WriteIniInt(fontSection, "Height", f.lfHeight));
  // 3. The window bits of "Flags".
  s.Flags = gWindows.timeDisplayOpen ? (s.Flags | 0x80000) : (s.Flags & ~0x80000u);
  // These bits are changed in g_Settings itself and must be final before kFlags is written further
  // down.
  s.Flags = gWindows.transportOpen ? (s.Flags | 0x100000) : (s.Flags & ~0x100000u);
  s.Flags &= ~0x2000000u;
  // 4. Rectangles (left, right, top, bottom), scrubbing.
  const int order[4] = {0, 2, 1, 3};
  for (int i = 0; i < 3; ++i)
    for (int j : order)
      if (RectOf(s, i)[j] != RectOf(gSnapshot, i)[j]) Put(WriteIniInt(F, kRectKeys[i][j], RectOf(s, i)[j]));
  // The two scrubbing keys lead the table and are written here; the loop in step 8 therefore
  // starts at index 2.
  Write(kEffectKeys[0]);
  Write(kEffectKeys[1]);
  // 6. Disk cache; the format query always.
  WriteAll(kCacheKeys);
  // Written even when unchanged, so the profile holds this key after a successful save.
  Write(kWaveFormatQuery, true);
  // 7. The other font keys.
  if (f.lfHeight != 0) {
    // With a height of 0 these keys are left out, as LoadSettings would not read them either.
    if (f.lfWeight != old.lfWeight) Put(WriteIniInt(fontSection, "Weight", f.lfWeight));
    if (f.lfItalic != old.lfItalic) Put(WriteIniInt(fontSection, "Italic", f.lfItalic));
    if (f.lfUnderline != old.lfUnderline) Put(WriteIniInt(fontSection, "Underline", f.lfUnderline));
    if (f.lfPitchAndFamily != old.lfPitchAndFamily) Put(WriteIniInt(fontSection, "PitchAndFamily", f.lfPitchAndFamily));
    if (std::strncmp(f.lfFaceName, old.lfFaceName, LF_FACESIZE) != 0) Put(WriteIniString(fontSection, "FontName", f.lfFaceName));
  }
  // 8. The remaining keys.
  for (size_t i = 2; i < sizeof kEffectKeys / sizeof kEffectKeys[0]; ++i) Write(kEffectKeys[i]);
  WriteAll(kSpecialKeys);
  Write(kMouseModeP);
  WriteAll(kBufferKeys);
  Write(kCrossFadePrefs);
  WriteCrossfadePresets(ProfilePath());
  // The undo code works on g_UndoFlags, so its value is fetched back before the comparison;
  // without this a switch changed during the session would be lost.
  s.UndoFlags = static_cast<LONG>(g_UndoFlags);
  WriteAll(kUndoKeys);
  Write(kFlags);
  // Keeps the bit in step with the mode, set for 64 and cleared for other modes, so that the next
  // load gets a matching default. Has to come before kFlags2 is written.
  s.Flags2 = s.ObjectMode == 64 ? (s.Flags2 | 0x1) : (s.Flags2 & ~0x1u);
  Write(kFlags2);
  Write(kFlags3);
  Write(kFlags4);
  Write(kObjectMode);
  WriteAll(kProjectKeys);
  Write(kVideoHeight);
  Write(kPreRollMillis);
  for (int i = 0; i < 4; ++i) {
    if (s.TimeDisplayRows[i] != gSnapshot.TimeDisplayRows[i])
      Put(WriteIniInt(F, NumberedKey("TimeDisplayRows0", i).c_str(), s.TimeDisplayRows[i]));
    // Maps are compared in their text form, the same text that is stored, so one changed number
    // rewrites the whole line.
    const std::string map = MapText(s.TimeEditMaps[i]);
    if (map != MapText(gSnapshot.TimeEditMaps[i])) Put(WriteIniString(F, NumberedKey("TimeEditMap0", i).c_str(), map.c_str()));
  }
  // The last reported window state replaces the setting before it is compared and written.
  s.VisualisationEnabled = gWindows.playbackVisualisationOpen ? 1 : 0;
  Write(kVisualisation);
  WriteAll(kNewVipKeys);
  Write(kTimeWindowFont);
  // Written on each save, so a folder that LoadSettings refused is replaced in the profile by the
  // one in use.
  Write(kTempFilePath, true);
  WriteAll(kPathKeys);
  WriteAll(kSkinKeys);
  WriteAll(kDeviceKeys);
  SaveDeviceSettings(DEVICE_KIND_OUT, &g_WaveOutTable);
  SaveDeviceSettings(DEVICE_KIND_IN, &g_WaveInTable);
  WriteAll(kRecordKeys);
  // SyncMediaIn is written regardless of change, the other entries only when they differ.
  for (const Key& k : kSyncKeys) Write(k, std::strcmp(k.key, "SyncMediaIn") == 0);
  // 9 to 11.
  Write(kZoomSetup1);
  // The numbers run from 0 without gaps, as the reading loop needs, and the list order becomes the
  // order in the profile. These keys are written without a comparison.
  for (size_t i = 0; i < gRecentFolders.size(); ++i) {
    char key[64];
    std::snprintf(key, sizeof key, "FormatFileDialog_RecentDir%d", static_cast<int>(i));
    Put(WriteIniString(P, key, gRecentFolders[i].c_str()));
  }
  // Taken from the option bit rather than from EnableLink, so switching the link during the
  // session decides what the next start finds.
  Put(WriteIniInt(S, "ENABLE_CM", (s.ProgramOptions & PROGRAM_OPTION_LINK) ? 1 : 0));
  // A profile that could not take the values (a full disk) is reported:
  // the file keeps the settings it had.
  if (gSaveCount.failed > 0)
    ReportWriteError(ProfilePath(), gSaveCount.written, gSaveCount.written - gSaveCount.failed);
  // 12.
  if (font && saved) *saved = *font;
}
