/*
 * Builds the data model root, fills the global settings and colours with their built-in values at
 * start-up, and takes the root down again. InitGlobalInfo drives the start: the root comes first
 * because later steps store into it, then folders, pages, numbers, colours, device counts and
 * mixer defaults, and the playback thread starts near the end. A tested step that fails ends the
 * start with 0. FreeGlobalInfo releases the pages and pools before the root itself.
 */
#include "trelvo/store/GlobalInfo.h"

#include <initializer_list>
#include <string>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Registry.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectTypes.h"
#include "host/mm/WaveIn.h"
#include "host/mm/WaveOut.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/CacheDialog.h"
#include "trelvo/engine/PlaybackThread.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PageMemory.h"

GlobalInfo* g_GlobalInfo = nullptr;

namespace {

// CreateDataModelRoot writes this both to the root and to g_Settings.PageLimitCopy, so the two
// start out equal.
constexpr LONG kInitialPageLimit = 8;

// The program folder: the drive and folder of the program file, with a
// final separator.
std::string ProgramFolderPath() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileName(nullptr, path, MAX_PATH);
  // GetModuleFileName returns the buffer size when the path was cut, and 0 on failure; either
  // gives an empty path, and the default folders then become relative ones.
  std::string p(path, n < MAX_PATH ? n : 0);
  size_t slash = p.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

void SetFolder(char* field, const std::string& value) { host::CopyBounded(field, MAX_PATH, value); }

void SetDefaultFolders() {
  ProgramSettings& s = g_Settings;
  const std::string program = ProgramFolderPath();
  char temp[MAX_PATH];
  DWORD n = GetTempPath(MAX_PATH, temp);
  // GetTempPath returns the size it needs when the buffer is too small, so such a result is taken
  // as no path and not as a length.
  std::string tempFolder(temp, n < MAX_PATH ? n : 0);
  // The separator is added only to a non-empty path, so a failed query gives a relative folder and
  // not one at the root of the drive.
  if (!tempFolder.empty() && tempFolder.back() != '\\' && tempFolder.back() != '/') tempFolder += '\\';
  SetFolder(s.TempFilePath, tempFolder + "Vexiotone\\");
  SetFolder(s.NewVIPBaseDirectory, program + "Audio\\");
  char projectFiles[kResStringSize];
  LoadResString(1080, projectFiles, sizeof projectFiles);
  // An empty resource text falls back to the built-in folder; a loaded text must bring its own
  // final separator, as none is added here.
  SetFolder(s.ProjectFilesDirectory, program + (projectFiles[0] ? projectFiles : "Audio\\ProjectFiles\\"));
  SetFolder(s.FTPDirectory, program + "Audio\\FTP\\");
  for (char* f : {s.ImportDirectory, s.OpenWaveDirectory, s.HDDirectory, s.AltHDDirectory, s.VipDirectory,
                  s.RecordDirectory})
    SetFolder(f, program + "Audio\\");
  SetFolder(s.RamDirectory, program + "RAP\\");
  SetFolder(s.AltRamDirectory, program + "RAP\\");
}

void SetDefaultNumbers() {
  ProgramSettings& s = g_Settings;
  s.RamBuffer = 8192;
  s.RealTimeBufferSize = 8192;
  s.StudioBuffer = 16384;
  s.TestBuffer = 32384;
  s.RecordBuffer = 32384;
  s.BufferNumber = 4;
  s.UndoLevels = 10;
  s.PhysicalUndoLevels = 10;
  s.FadeStartFaktor = 100;
  s.FadeEndFaktor = 100;
  s.NormFaktor = 100.0f;
  s.NormFaktorHotKey = 100.0f;
  s.ResaAlgorithmus = 1;
  s.HallAnteil = 80;
  s.HallDecay = 100;
  s.HallRaum = 100;
  s.EchoDelay = 300;
  s.EchoDecay = 80;
  s.LowPassCenter = 4000;
  s.HighPassCenter = 1000;
  s.BandPassCenter = 2000;
  s.BandPassWidth = 1000;
  s.RecordDevice = 0;
  s.PlayDevice = 0;
  s.ObjectDef1 = 84293203;
  s.ObjectDef2 = 528402;
  s.DrawModeDef2_1 = 2;
  s.DrawModeDef2_2 = 2;
  s.MoveThresholdMillis1 = 200;
  s.MoveThresholdMillis2 = 0;
  s.MouseModeOld = 0;
  s.MouseMode = 6;
  s.MouseModeWave = 1;
  s.Record8Bit = 0;
  s.RecordMono = 2;
  s.RecordSamplingrate = 44100;
  s.RecordLengthTime = 3600000;
  s.RecordStartTime = 43200;
  s.Spurenzahl = 2;
  s.DefaultVIPLength = 74;
  s.NewVipFlags = 82052;
  // Twice the default rate of 44100 set above, so two seconds at that rate.
  s.CDPauseInSamples = 88200;
  s.VideoHeight = 50;
  s.ObjectReplaceFlags = 64;
  // At 44100 samples a second these two are 0.1 and 0.2 seconds.
  s.ssb_ObjectMoveTimeInSamples0 = 4410;
  s.ssb_ObjectMoveTimeInSamples1 = 8820;
  s.CacheReadPageValue = 80;
  s.ObjectMode = 1;
  s.SyncSMPTEType = 4;
  s.DitherFlags = 3;
  s.DitherBits = 0.5f;
  s.SmpteFramesPerSecond = 25;
  s.RecordMode = 3;
  s.VideoSpeedFactor = 1.0;
  s.VideoFrameRate = 24;
  s.VideoBackground = RGB(192, 192, 192);
  s.RangeManagerDefaults[0] = -30;
  s.RangeManagerDefaults[1] = 500;
  const LONG moveTimes[5] = {100, 100, 100, 200, 50};
  for (int i = 0; i < 5; ++i) s.ObjectMoveTimes[i] = moveTimes[i];
  s.CrossfadeCurveWords[0] = s.CrossfadeCurveWords[1] = 0;
  s.MixOutputMode = 2;
  s.DitherEnabled = 1;
  s.RenderWord = 5000;
  s.ShortcutEditorWords[0] = s.ShortcutEditorWords[1] = 0;
  s.FactorWord = 301;
  const LONG rows[4] = {3, 3, 3, 1};
  // Each index d takes one row count and one row of five map entries, so the tables must keep the
  // sizes the loops below run to.
  const LONG maps[4][5] = {{0, 1, 2, 3, 8}, {4, 5, 9, 3, 8}, {6, 7, 10, 1, 2}, {0, 1, 2, 3, 0}};
  for (int d = 0; d < 4; ++d) {
    s.TimeDisplayRows[d] = rows[d];
    for (int i = 0; i < 5; ++i) s.TimeEditMaps[d][i] = maps[d][i];
  }
}

// The outside MP3 encoder's folder from the registry of the local machine.
void SetEncoderPath() {
  // Cleared first, so a missing key, a missing value or one of another type leaves the path empty.
  g_Settings.MP3EncoderPath[0] = '\0';
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\x3enc", 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  char folder[MAX_PATH];
  DWORD size = sizeof folder, type = 0;
  if (RegQueryValueEx(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size) == ERROR_SUCCESS &&
      type == REG_SZ && size > 0) {
    // A registry string may be stored without its terminating zero; the forced one keeps the read
    // inside the buffer.
    folder[sizeof folder - 1] = '\0';
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    SetFolder(g_Settings.MP3EncoderPath, path + "x3enc" + ".exe");
  }
  RegCloseKey(key);
}

}  // namespace

GlobalInfo* CreateDataModelRoot() {
  auto* root = static_cast<GlobalInfo*>(MyGlobalAlloc(sizeof(GlobalInfo), 0, 0));
  if (!root) return nullptr;
  for (EntryPool* p : {&root->gi_BlockPool, &root->gi_PlayListPool, &root->gi_RubberPool, &root->gi_PeakPositionPool}) {
    InitList(&p->ep_Descriptors, &p->ep_DescriptorCount);
    InitList(&p->ep_Free, &p->ep_FreeCount);
  }
  InitList(&root->gi_WaveProjects, &root->gi_WaveProjectCount);
  InitList(&root->gi_Vips, &root->gi_VipCount);
  InitList(&root->gi_Pages, &root->gi_PageCount);
  InitList(&root->gi_List1, &root->gi_List1Count);
  InitList(&root->gi_List2, &root->gi_List2Count);
  root->gi_PageLimit = kInitialPageLimit;
  root->gi_PageReleases = 0;
  root->gi_FurtherWord = 15;
  g_Settings.PageLimitCopy = kInitialPageLimit;
  // Published last, when all the lists in it have been set up.
  g_GlobalInfo = root;
  return root;
}

// Assigns the built-in values first and loads the skin's scheme after them; the other order would
// wipe the skin's colours out.
void ResetColorDefaults() {
  DisplayColors& c = g_Colors;
  c.Envelopes = RGB(0, 0, 0);
  c.ForeGround = RGB(243, 181, 65);
  c.BackGround = RGB(202, 213, 238);
  c.BackGround2 = RGB(95, 107, 160);
  c.SelectedObjectColor = RGB(255, 80, 80);
  c.SelectedObjectColor2 = RGB(255, 0, 0);
  c.HighlightCrossFadeBackGround = RGB(202, 255, 17);
  c.DlgBackGround = RGB(220, 220, 220);
  c.DlgBackGround2 = RGB(192, 180, 230);
  c.VipBackground = RGB(144, 144, 164);
  c.VipBackground2 = RGB(182, 182, 192);
  c.VipBackgroundTransparent = RGB(0, 0, 0);
  c.VipBackgroundCrossFade = RGB(220, 220, 220);
  c.Grid = RGB(32, 32, 32);
  c.RubberBands = RGB(255, 255, 0);
  c.PanoramaRubberBands = RGB(0, 255, 255);
  c.TimeWindowFont = RGB(210, 210, 210);
  c.TimeWindowBack = RGB(0, 0, 0);
  c.OsciGridColor = RGB(192, 192, 192);
  c.OsciWaveColor = RGB(0, 255, 0);
  c.OsciBackColor = RGB(0, 0, 0);
  c.OsciPeakColor0 = RGB(60, 156, 91);
  c.OsciPeakColor1 = RGB(240, 202, 84);
  c.OsciPeakColor2 = RGB(240, 54, 11);
  c.Further = RGB(192, 192, 192);
  c.Window = RGB(192, 192, 192);
  c.OsciRmsColor = RGB(255, 255, 255);
  g_Settings.Flags2 &= ~0x2000u;
  // The skin's colours win over the built-in ones.
  LoadSkinColors();
}

int InitGlobalInfo() {
  // Only a failure to make the root leaves this pointer null; after a later failure the root stays
  // in place, as nothing is torn down here.
  g_GlobalInfo = nullptr;
  if (!CreateDataModelRoot()) return 0;
  SetDefaultFolders();
  for (int i = 0; i < 2; ++i)
    if (!PageMemory(1)) return 0;
  SetDefaultNumbers();
  ResetColorDefaults();
  // Clears one flag bit and sets another; the remaining bits of Flags2 stay as they were.
  g_Settings.Flags2 = (g_Settings.Flags2 & ~0x100u) | 0x200u;
  g_GlobalInfo->gi_WaveInDevices = static_cast<LONG>(waveInGetNumDevs());
  g_GlobalInfo->gi_WaveOutDevices = static_cast<LONG>(waveOutGetNumDevs());
  InitAudioOutUnits();
  DeriveObjectSizeSets();
  // The default master and track effect records that new projects copy.
  InitMixerDefaults();
  SetEncoderPath();
  // The disk cache sizes follow the installed memory.
  ApplyCacheMemoryDefaults();
  // The playback thread finds a complete root.
  if (!StartPlaybackThread()) return 0;
  // The result of this last step decides the whole start-up, and the playback thread is already
  // running when it is reached.
  return InitProjectTypeTable();
}

// The entry pools lie inside the root, so they must be freed before its memory goes. The global
// pointer is cleared before the release, and a second call finds it null and returns.
void FreeGlobalInfo() {
  GlobalInfo* root = g_GlobalInfo;
  if (!root) return;
  FreeMixerDefaults();
  FreeAllPages();
  FreeEntryPools(root);
  g_GlobalInfo = nullptr;
  MyGlobalFree(root, sizeof(GlobalInfo), 0);
}
