/*
 * Finds the pauses in a wave by scanning its coarse peak overview and sets a numbered marker where
 * the sound starts again after each pause that is long enough. The scan works on a wave project's
 * range, on the whole wave, or on a single object of a VIP, where it can also split the object at
 * the marker. A run over a project stops playback first and passes one running number through the
 * selected objects. A modal dialog edits the shared settings and can try them out. Since a run
 * reads those settings, the dialog's fields must be taken over before it starts.
 */
#include "trelvo/arrange/SilenceMarkers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/ViewCommands.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/engine/PeakThread.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/Overview.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"

// Starts at -40 dB, 500 ms, number 1, no added time, no prefix and no splitting. The dialog writes
// here and RunSilenceMarkers reads here, so values taken over stay for the next opening, even
// after Cancel.
SilenceSettings g_SilenceSettings = {-40, 500, 1, 0, "", 0};

namespace {

constexpr UINT kNoRangeMarkedText = 21266;
constexpr UINT IDS_NO_OBJECTS_SELECTED = 21250;
constexpr UINT IDS_CREATE_MARKER = 574;
constexpr UINT IDS_REMOVE_MARKER = 573;

// The scan loop handles no messages, so the key state is polled; the high bit tells that the key
// is down at this moment.
bool EscapePressed() {
  return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) && GetForegroundWindow() != nullptr;
}

// Gives up after 200 waits of 10 ms, about two seconds. While several objects are scanned in turn,
// a key still held would break off the next object's scan as well.
void WaitForEscapeRelease() {
  for (int i = 0; i < 200 && (GetAsyncKeyState(VK_ESCAPE) & 0x8000); ++i) Sleep(10);
}

LONG InterleaveOf(const SampleInfo* si) { return (si->si_Flags & SI_STEREO) ? 2 : 1; }

// The overview values of a span, read once (absolute values).
std::vector<LONG> ReadOverview(SampleInfo* overview, LONG start, LONG length) {
  std::vector<LONG> v;
  // An empty result stands for a missing overview, an empty span or a failed pointer alike;
  // SetMarkersOnSilence then returns 0.
  if (!overview || length <= 0) return v;
  VPointer* r = CreatePointer(overview, start, 0, __FILE__, __LINE__, 0);
  if (!r) return v;
  v.reserve(static_cast<size_t>(length));
  for (LONG i = 0; i < length; ++i) v.push_back(std::labs(ReadSample16(r)));
  FreeVPointer(r, __FILE__, __LINE__);
  return v;
}

// Searches the object lists of all tracks for this very entry. With null the scan still sets
// markers but does not split.
SampleInfo* TrackOfObject(ProjektInfo* vip, const PlayListEntry* o) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
    for (auto* e = FirstEntry<PlayListEntry>(&t->si_Objects); e; e = NextEntry(e))
      if (e == o) return t;
  return nullptr;
}

}  // namespace

// Turns decibels into a 16-bit amplitude, cutting the fraction: -40 dB gives 0.01 x 32767 = 327,
// and 0 dB gives 32767.
LONG SilenceThresholdAmplitude(LONG db) {
  return static_cast<LONG>(std::pow(10.0, static_cast<double>(db) * 0.05) * 32767.0);
}

// The least distance between two markers, counted in overview values and not in samples: 10335 at
// 44100 Hz. That is 30 seconds of a mono wave and 15 of a stereo one, where a value stands for 64
// samples.
LONG SilenceMarkerDistance(LONG rate) { return rate * 30 / 128; }

// Returns the number of markers counted, which is 0 as well when the wave or its overview is
// missing. `number` carries the running number in and out, and `lastSilence` receives the start of
// the last silence in samples of the wave, or -1 when there was none.
LONG SetMarkersOnSilence(ProjektInfo* wave, ProjektInfo* target, PlayListEntry* object, LONG db, LONG minMs,
                         LONG* number, LONG addMs, const char* prefix, LONG, int split, LONG* lastSilence) {
  if (!wave || wave->pi_Type != PROJECT_WAVE) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&wave->pi_Channels);
  if (!first || !first->si_Overview) return 0;
  // An overview still waiting for the peak thread would read as silence:
  // it is built here first.
  if (first->si_Flags2 & SF2_PEAKS_PENDING) {
    // The wait comes before the build and the flag is cleared after it, so a later scan goes
    // straight to the finished overview.
    WaitForPeakCalculation(wave);
    BuildSubSample(first, 0, first->si_Length, 1, nullptr);
    first->si_Flags2 &= ~static_cast<DWORD>(SF2_PEAKS_PENDING);
  }
  const LONG channels = InterleaveOf(first);
  // Samples per overview value: 128 on a mono wave, 64 on a stereo one. An overview index times G
  // is a position in the wave.
  const LONG G = 128 / channels;
  const LONG rate = wave->pi_Rate;
  const LONG A = SilenceThresholdAmplitude(db);
  const LONG M = MillisecondsToSamples(wave, minMs);
  const LONG overviewLength = static_cast<LONG>(std::min<LONGLONG>(first->si_Overview->si_Length, 0x7FFFFFFF));

  LONG spanStart = 0, spanLength = 0;
  const bool onObject = target && object;
  if (onObject) {
    // An object's part of the wave in overview values: on a stereo wave a source start of 6400
    // becomes index 100. An object shorter than G samples gives a length of 0 and ends in the
    // message below.
    spanStart = object->ple_SourceStart / G;
    spanLength = std::min(object->ple_SourceEnd - object->ple_SourceStart, wave->pi_Length) / G;
  } else {
    const RangeInfo& r = wave->pi_RangeInfo;
    if (r.ri_Left != r.ri_Right) {
      const LONG a = std::min(r.ri_Left, r.ri_Right), b = std::max(r.ri_Left, r.ri_Right);
      // Multiplied in 64 bits because a late position times the channel count can exceed a LONG.
      // On stereo, sample 64000 gives 64000 x 2 / 128 = index 1000.
      spanStart = static_cast<LONG>(static_cast<LONGLONG>(a) * channels / 128);
      spanLength = static_cast<LONG>(static_cast<LONGLONG>(b - a) * channels / 128);
    } else {
      spanLength = overviewLength;
    }
  }
  // The start is bounded first, as the room left for the length depends on it; after this each
  // index of the span lies within the overview.
  spanStart = std::clamp<LONG>(spanStart, 0, overviewLength);
  spanLength = std::clamp<LONG>(spanLength, 0, overviewLength - spanStart);
  if (spanLength <= 0) {
    MessageBoxText(LoadResString(kNoRangeMarkedText, "No range marked!"), MB_OK);
    return 0;
  }
  const std::vector<LONG> values = ReadOverview(first->si_Overview, spanStart, spanLength);
  if (values.empty()) return 0;
  SampleInfo* objectTrack = onObject ? TrackOfObject(target, object) : nullptr;
  // Markers of an object scan belong to the project that holds the object, and those of a wave
  // scan to the wave itself.
  ProjektInfo* markerProject = onObject ? target : wave;

  LONG running = number ? *number : 1;
  bool inSilence = false;
  LONG silenceLength = 0;
  float sum = 0.0f;
  LONG count = 1;
  LONG sound = 0;
  LONG silenceStart = -1, previousSilenceStart = -1;
  const LONG D = SilenceMarkerDistance(rate);
  // Starting at -D lets the first marker pass the distance test at any index above 0. removedIndex
  // is the limit the onset search must stay above, at first just before the span.
  LONG lastMarkerIndex = -D, markerBeforeIndex = 0, removedIndex = spanStart - 1;
  LONG markersSet = 0;
  PlayListEntry* lastMarker = nullptr;
  // What a removed marker gives back.
  struct Before {
    LONG lastMarkerIndex, previousSilenceStart;
    PlayListEntry* lastMarker;
  } before{-D, -1, nullptr};

  // k counts within the values read, i within the whole overview. Positions in the wave are worked
  // out from i, the values are looked up with k.
  for (LONG k = 0; k < spanLength; ++k) {
    const LONG i = spanStart + k;
    const LONG v = values[static_cast<size_t>(k)];
    // Inside a silence the limit is four times as high, so that a short click does not end it: at
    // -40 dB a value of 1308 still passes where 327 is needed to begin.
    const LONG limit = inSilence ? 4 * A : A;
    // The mean of the earlier silent values must also stay below A / 2, which is 163 at -40 dB.
    // After nine values of 100 the mean is 900 / 10 = 90 and a value of 1200 passes; the mean is
    // then 2100 / 11 = 190, so the next value ends the silence however low it is. count starts at
    // 1, which keeps the division valid.
    const bool silent = v <= limit && static_cast<float>(A / 2) > sum / static_cast<float>(count);
    if (silent) {
      if (!inSilence) {
        previousSilenceStart = silenceStart;
        silenceStart = i * G;
        inSilence = true;
      }
      sum += static_cast<float>(v);
      ++count;
      silenceLength += G;
    } else {
      if (inSilence) {
        // Only a silence longer than the minimum leads to a marker. With 500 ms at 44100 Hz on a
        // mono wave, M is 22050 and it takes 173 values, or 22144 samples.
        if (silenceLength > M) {
          // Too little sound after the last marker: it goes again.
          if (lastMarker && sound < rate / 4) {
            // Under a quarter second of sound since the last marker (11025 samples at 44100 Hz)
            // counts as a disturbance. The number is free again, the distance is measured from the
            // marker before, and the onset search may not go back beyond the place where the
            // removed one was found.
            DeleteMarkerEntry(markerProject, lastMarker);
            --markersSet;
            --running;
            removedIndex = lastMarkerIndex;
            lastMarkerIndex = before.lastMarkerIndex;
            previousSilenceStart = before.previousSilenceStart;
            lastMarker = before.lastMarker;
          }
          // The distance runs between the places where sound was detected, not between the onsets
          // found from them.
          if (i > lastMarkerIndex + D) {
            // The onset: back from i while the values stay below a level
            // that follows the block maxima of 129 values.
            const LONG maxSteps = 4 * (M / G);
            // Beginning at v + 1 lets values up to the detected one pass; the first value that
            // reaches the level stops the search.
            LONG steps = 0, level = v + 1, blockMax = 0, blockCount = 0;
            for (LONG j = k; steps < maxSteps && j - 1 >= 0 && spanStart + j - 1 > spanStart &&
                             spanStart + j - 1 > removedIndex;
                 --j) {
              const LONG w = values[static_cast<size_t>(j - 1)];
              if (w >= level) break;
              blockMax = std::max(blockMax, w);
              ++steps;
              if (++blockCount == 129) {
                // The level moves halfway towards the loudest value of the block: with a level of
                // 5001 and a block maximum of 3000 it becomes 1500 + 2500 = 4000. A whole block
                // below A ends the search, and its 129 values are already part of the steps.
                level = blockMax / 2 + level / 2;
                if (blockMax < A) break;
                blockMax = blockCount = 0;
              }
            }
            const LONG onset = i - steps;
            char name[160];
            std::snprintf(name, sizeof name, "%s%ld", prefix ? prefix : "", static_cast<long>(running));
            ++running;
            // A positive added time moves the marker earlier. For onset 1000 on a stereo wave at
            // 44100 Hz with 200 ms, this is 64000 - 8820 = 55180.
            LONGLONG position = static_cast<LONGLONG>(onset) * 128 / channels -
                                static_cast<LONGLONG>(addMs) * rate / 1000;
            // Bounded while still a position in the wave, before the object's offset is added. The
            // inner maximum keeps the upper bound from falling below 0 for an empty wave.
            position = std::clamp<LONGLONG>(position, 0, std::max<LONG>(0, wave->pi_Length - 1));
            // The first marker of a scan does not stand alone before the second.
            while (markersSet < 2 && lastMarker) {
              if (!onObject) {
                DeleteMarkerEntry(markerProject, lastMarker);
              } else {
                // The place reached by the scan in the time of the project, to be compared with
                // the marker's position there. A first marker lying more than the given distance
                // before it is kept.
                const LONG scan = object->ple_StartZeit - object->ple_SourceStart + i * G;
                if (lastMarker->ple_StartZeit < scan - 176400) break;
                DeleteMarkerEntry(markerProject, lastMarker);
              }
              lastMarker = nullptr;
            }
            // From wave time to project time: for an object at 100000 whose source starts at
            // 20000, wave position 50000 becomes 130000.
            if (onObject) position += object->ple_StartZeit - object->ple_SourceStart;
            EntryDesc desc{};
            desc.ed_Start = desc.ed_End = static_cast<LONG>(position);
            desc.ed_Name = name;
            PlayListEntry* marker = NewCursorEntry(markerProject, &desc);
            if (marker) {
              // Must be filled before the three variables move on to the new marker, otherwise a
              // removal would give back the marker being removed.
              before = Before{lastMarkerIndex, previousSilenceStart, lastMarker};
              markerBeforeIndex = lastMarkerIndex;
              lastMarkerIndex = i;
              lastMarker = marker;
              ++markersSet;
              // Strictly inside the object only, since a cut on its border would leave an empty
              // piece. The scan goes on with the piece SplitObject returns, and later cuts are
              // tested against that piece's borders.
              if (onObject && split && objectTrack && position > object->ple_StartZeit &&
                  position < object->ple_EndZeit) {
                if (PlayListEntry* right = SplitObject(target, objectTrack, object, static_cast<LONG>(position), 0, 0))
                  object = right;
              }
            }
            sound = 0;
          }
        }
        silenceLength = 0;
        sum = 0.0f;
        count = 1;
        inSilence = false;
      }
      // Counts the samples that are not silent since the last marker; silences in between add
      // nothing.
      sound += G;
    }
    // Checked at every 256th index to keep the polling cheap. Markers set up to here stay, and
    // count and number are still handed back.
    if (i % 256 == 0 && EscapePressed()) break;
  }
  (void)markerBeforeIndex;
  WaitForEscapeRelease();
  if (lastSilence) *lastSilence = silenceStart;
  if (number) *number = running;
  RedrawTimeRulers(markerProject);
  return markersSet;
}

// Returns the sum of the markers of all scans. `split` has an effect only on a VIP with objects of
// its own; a VIP that stands for a wave is scanned like that wave.
LONG RunSilenceMarkers(ProjektInfo* p, LONG cdMode, int split) {
  if (!p) return 0;
  if (IsPlaying()) StopPlayback(1);
  const SilenceSettings& s = g_SilenceSettings;
  // A local copy runs on over all objects and tracks, so names do not repeat within a run while
  // the setting keeps its start value for the next one.
  LONG number = s.ss_StartNumber;
  LONG set = 0;
  if (p->pi_Type == PROJECT_VIP && !(p->pi_Status & PS_STANDS_FOR_WAVE)) {
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
      // The selected objects are gathered before the first scan, because splitting changes the
      // track's list and a walk over it could meet the new pieces. Objects without a wave are left
      // out.
      std::vector<PlayListEntry*> selected;
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
        if ((o->ple_Flags & OF_SELECTED) && o->ple_PI) selected.push_back(o);
      for (PlayListEntry* o : selected)
        set += SetMarkersOnSilence(o->ple_PI, p, o, s.ss_ThresholdDb, s.ss_MinTimeMs, &number, s.ss_AddTimeMs,
                                   s.ss_Prefix, cdMode, split, nullptr);
    }
  } else {
    ProjektInfo* wave = p->pi_Type == PROJECT_VIP ? GetVipWaveProject(p) : p;
    set = SetMarkersOnSilence(wave, nullptr, nullptr, s.ss_ThresholdDb, s.ss_MinTimeMs, &number, s.ss_AddTimeMs,
                              s.ss_Prefix, cdMode, 0, nullptr);
  }
  UpdateProjectViews(p, 0);
  return set;
}

// --- the dialog -----------------------------------------------------------

namespace {

// State of one open dialog. It lives on the stack of OpenMarkersOnSilence and reaches the
// procedure through the init parameter.
struct SilenceDialog {
  ProjektInfo* project;
  // When not 0, the deletions in the dialog are limited to markers of the kind MK_CD_TRACK.
  LONG cdMode;
  // Set by the first Test and never reset; until then UndoTest does nothing.
  bool tested;
  // A VIP that works on its selected objects: here a test is undone by snapshot and splitting is
  // allowed.
  bool plainVip;
  // True while the fields are being filled by the program, so that the change messages this causes
  // are ignored.
  bool filling;
  ProjektInfo* opening;  // the snapshot taken when the dialog opened (VIPs)
};

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD v = WS_VISIBLE, b = WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    host::DialogResource d = host::MakeDialogResource(IDD_MARKERS_ON_SILENCE, "Set Markers on Silence...",
                                                      host::kModalDialogStyle, 250, 150);
    // The order of the items is the tab order, and the letter marked in a label leads to the next
    // control that takes input, so each label must stand directly before its field.
    d.items.push_back({"STATIC", "&Min. Time  ms", -1, 8, 10, 60, 10, SS_LEFT | v});
    d.items.push_back({"EDIT", "", IDC_SILENCE_MIN_TIME, 72, 8, 40, 12, edit});
    d.items.push_back({"SCROLLBAR", "", IDC_SILENCE_MIN_TIME_BAR, 118, 8, 124, 11, SBS_HORZ | b});
    d.items.push_back({"STATIC", "Thr&eshold dB", -1, 8, 28, 60, 10, SS_LEFT | v});
    d.items.push_back({"EDIT", "", IDC_SILENCE_THRESHOLD, 72, 26, 40, 12, edit});
    d.items.push_back({"SCROLLBAR", "", IDC_SILENCE_THRESHOLD_BAR, 118, 26, 124, 11, SBS_HORZ | b});
    d.items.push_back({"STATIC", "&Start number:", -1, 8, 46, 60, 10, SS_LEFT | v});
    d.items.push_back({"EDIT", "", IDC_SILENCE_START_NUMBER, 72, 44, 40, 12, edit});
    d.items.push_back({"STATIC", "&Prefix:", -1, 120, 46, 30, 10, SS_LEFT | v});
    d.items.push_back({"EDIT", "", IDC_SILENCE_PREFIX, 152, 44, 90, 12, edit});
    d.items.push_back({"STATIC", "&Add Time (ms):", -1, 8, 64, 60, 10, SS_LEFT | v});
    d.items.push_back({"EDIT", "", IDC_SILENCE_ADD_TIME, 72, 62, 40, 12, edit});
    d.items.push_back({"BUTTON", "Split VIP Objects", IDC_SILENCE_SPLIT, 120, 63, 100, 10, BS_AUTOCHECKBOX | b});
    d.items.push_back({"BUTTON", "&Test", IDC_SILENCE_TEST, 8, 84, 70, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Delete matching Markers", IDC_SILENCE_DELETE_MATCHING, 84, 84, 90, 14,
                       BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Delete all Markers", IDC_SILENCE_DELETE_ALL, 180, 84, 62, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "&OK", IDOK, 64, 126, 56, 14, BS_DEFPUSHBUTTON | b});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 130, 126, 56, 14, BS_PUSHBUTTON | b});
    host::RegisterDialog(nullptr, d);
  });
}

LONG ReadNumber(HWND dialog, int id, LONG fallback) {
  char text[32] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Without a leading number the old value stays; text after the digits is ignored, so "12ab"
  // reads as 12.
  return end == text ? fallback : static_cast<LONG>(v);
}

void SetNumber(HWND dialog, int id, LONG value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  SetDlgItemText(dialog, id, text);
}

// The fields into the settings.
void TakeFields(HWND dialog) {
  SilenceSettings& s = g_SilenceSettings;
  // Typed values are brought into the ranges of the scroll bars, so 5 dB becomes 0. A minimum time
  // of 0 is raised to 1.
  s.ss_ThresholdDb = std::clamp<LONG>(ReadNumber(dialog, IDC_SILENCE_THRESHOLD, s.ss_ThresholdDb), -60, 0);
  s.ss_MinTimeMs = std::clamp<LONG>(ReadNumber(dialog, IDC_SILENCE_MIN_TIME, s.ss_MinTimeMs), 0, 2000);
  if (s.ss_MinTimeMs == 0) s.ss_MinTimeMs = 1;
  s.ss_StartNumber = ReadNumber(dialog, IDC_SILENCE_START_NUMBER, s.ss_StartNumber);
  s.ss_AddTimeMs = ReadNumber(dialog, IDC_SILENCE_ADD_TIME, s.ss_AddTimeMs);
  GetDlgItemText(dialog, IDC_SILENCE_PREFIX, s.ss_Prefix, sizeof s.ss_Prefix);
  s.ss_Split = IsDlgButtonChecked(dialog, IDC_SILENCE_SPLIT) == BST_CHECKED;
}

// The span the delete buttons work on: the range, else the whole project.
void DeleteSpan(ProjektInfo* p, LONG* from, LONG* to) {
  const RangeInfo& r = p->pi_RangeInfo;
  if (r.ri_Left != r.ri_Right) {
    *from = std::min(r.ri_Left, r.ri_Right);
    *to = std::max(r.ri_Left, r.ri_Right);
  } else {
    *from = 0;
    *to = 0x7FFFFFFF;
  }
}

// "Delete all Markers" with its question; false when the user declined.
bool DeleteMarkersOfMode(ProjektInfo* p, LONG cdMode, const char* filter, bool ask) {
  if (ask && !(g_Settings.Flags3 & kFlags3NoMarkerDeleteQuestion)) {
    int dontAsk = 1;
    const int yes = TwoReqId(1052, 501, 21368, &dontAsk);
    // The choice is stored before the answer is looked at, so it holds even when the deletion is
    // declined.
    if (!dontAsk) g_Settings.Flags3 |= kFlags3NoMarkerDeleteQuestion;
    if (!yes) return false;
  }
  LONG from = 0, to = 0;
  DeleteSpan(p, &from, &to);
  DeleteMarkers(p, from, to, filter, cdMode ? static_cast<LONG>(MK_CD_TRACK) : 0, 1, 0);
  // Taken after the deletion, so the snapshot holds the state without the markers.
  SaveUndoSnapshot(p, IDS_REMOVE_MARKER, 0, 0);
  return true;
}

void UndoTest(SilenceDialog& c) {
  if (!c.tested) return;
  if (c.plainVip) {
    // Back to the snapshot of the opening; the test's own steps go.
    LONG index = 0;
    for (ProjektInfo* s = FirstEntry<ProjektInfo>(&c.project->pi_UndoSnapshots); s; s = NextEntry(s), ++index)
      if (s == c.opening) {
        // The snapshot is looked up by its address because restoring needs its index in the list.
        // The later steps are dropped only after the restore, when they lie ahead of the position;
        // if the snapshot is not in the list, nothing changes.
        c.project->pi_UndoPosition = index;
        RestoreUndoSnapshot(c.project);
        DropRedoSnapshots(c.project);
        break;
      }
  } else {
    // Here the markers in the wave's range, or in the whole wave when no range is set, are deleted
    // instead of restoring a snapshot.
    ProjektInfo* wave = c.project->pi_Type == PROJECT_VIP ? GetVipWaveProject(c.project) : c.project;
    if (wave) {
      LONG from = 0, to = 0;
      DeleteSpan(wave, &from, &to);
      DeleteMarkers(wave, from, to, nullptr, c.cdMode ? static_cast<LONG>(MK_CD_TRACK) : 0, 1, 0);
    }
  }
}

// Takes back the previous test first, so that repeated runs do not pile up markers.
void Detect(SilenceDialog& c, int split) {
  UndoTest(c);
  RunSilenceMarkers(c.project, c.cdMode, split);
}

INT_PTR CALLBACK SilenceProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<SilenceDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<SilenceDialog*>(lParam);
      const SilenceSettings& s = g_SilenceSettings;
      // Setting the text of an edit field sends EN_CHANGE at once; without this flag, opening the
      // dialog on a wave project would already change the vertical bounds of its range.
      c->filling = true;
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      si.nMin = 0;
      si.nMax = 2000;
      si.nPage = 100;
      si.nPos = s.ss_MinTimeMs;
      SetScrollInfo(GetDlgItem(dialog, IDC_SILENCE_MIN_TIME_BAR), SB_CTL, &si, TRUE);
      si.nMax = 60;
      si.nPage = 10;
      // The bar counts from 0 to 60 while the threshold runs from -60 to 0, so -40 dB stands at
      // 20.
      si.nPos = s.ss_ThresholdDb + 60;
      SetScrollInfo(GetDlgItem(dialog, IDC_SILENCE_THRESHOLD_BAR), SB_CTL, &si, TRUE);
      SetNumber(dialog, IDC_SILENCE_MIN_TIME, s.ss_MinTimeMs);
      SetNumber(dialog, IDC_SILENCE_THRESHOLD, s.ss_ThresholdDb);
      SetNumber(dialog, IDC_SILENCE_START_NUMBER, s.ss_StartNumber);
      SetNumber(dialog, IDC_SILENCE_ADD_TIME, s.ss_AddTimeMs);
      SetDlgItemText(dialog, IDC_SILENCE_PREFIX, s.ss_Prefix);
      CheckDlgButton(dialog, IDC_SILENCE_SPLIT, s.ss_Split ? BST_CHECKED : BST_UNCHECKED);
      EnableWindow(GetDlgItem(dialog, IDC_SILENCE_SPLIT), c->plainVip);
      c->filling = false;
      return TRUE;
    }
    case WM_HSCROLL: {
      const HWND bar = reinterpret_cast<HWND>(lParam);
      // A standard scroll bar of the window itself sends no handle, and messages before
      // WM_INITDIALOG find no state yet.
      if (!bar || !c) return FALSE;
      const int id = GetDlgCtrlID(bar);
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_ALL;
      GetScrollInfo(bar, SB_CTL, &si);
      LONG pos = si.nPos;
      switch (LOWORD(wParam)) {
        case SB_LINELEFT: --pos; break;
        case SB_LINERIGHT: ++pos; break;
        case SB_PAGELEFT: pos -= static_cast<LONG>(si.nPage); break;
        case SB_PAGERIGHT: pos += static_cast<LONG>(si.nPage); break;
        case SB_THUMBTRACK:
        // The message carries only 16 bits of the position, enough for ranges up to 2000.
        case SB_THUMBPOSITION: pos = HIWORD(wParam); break;
        default: break;
      }
      pos = std::clamp<LONG>(pos, si.nMin, si.nMax);
      SetScrollPos(bar, SB_CTL, pos, TRUE);
      if (id == IDC_SILENCE_MIN_TIME_BAR) SetNumber(dialog, IDC_SILENCE_MIN_TIME, pos);
      // Back from bar to decibels, 20 giving -40. The new text sends EN_CHANGE, which also updates
      // the range's bounds.
      if (id == IDC_SILENCE_THRESHOLD_BAR) SetNumber(dialog, IDC_SILENCE_THRESHOLD, pos - 60);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == EN_CHANGE && id == IDC_SILENCE_THRESHOLD && !c->filling) {
        // A wave project's range shows the threshold as its vertical bounds.
        ProjektInfo* wave = c->project->pi_Type == PROJECT_WAVE ? c->project : nullptr;
        if (wave) {
          const LONG db = std::clamp<LONG>(ReadNumber(dialog, id, g_SilenceSettings.ss_ThresholdDb), -60, 0);
          // The same conversion as in the scan: -40 dB shows as 327 above and -327 below the zero
          // line.
          const LONG bound = static_cast<LONG>(std::pow(10.0, db / 20.0) * 32767.0);
          wave->pi_RangeInfo.ri_Top = bound;
          wave->pi_RangeInfo.ri_Bottom = -bound;
        }
        return TRUE;
      }
      // Enter and Escape arrive as IDOK and IDCANCEL with code 0, which equals BN_CLICKED, so they
      // pass here too.
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDC_SILENCE_TEST:
          TakeFields(dialog);
          // A test never splits; it shows only the markers and leaves the objects whole.
          Detect(*c, 0);
          if (c->plainVip) SaveUndoSnapshot(c->project, IDS_CREATE_MARKER, 0, 0);
          // Set after Detect, since its UndoTest looks at the flag: set earlier, the first test on
          // a wave would delete markers that were there before.
          c->tested = true;
          return TRUE;
        case IDC_SILENCE_DELETE_MATCHING: {
          TakeFields(dialog);
          // Room for 12 characters and the terminator, so a longer prefix is compared by its
          // beginning.
          char filter[13];
          host::CopyBounded(filter, sizeof filter, g_SilenceSettings.ss_Prefix);
          DeleteMarkersOfMode(c->project, c->cdMode, filter, false);
          return TRUE;
        }
        case IDC_SILENCE_DELETE_ALL: DeleteMarkersOfMode(c->project, c->cdMode, nullptr, true); return TRUE;
        case IDOK:
          TakeFields(dialog);
          // Runs anew even after a test, because fields may have changed since and the splitting
          // is done only here.
          Detect(*c, g_SilenceSettings.ss_Split && c->plainVip);
          if (c->plainVip) SaveUndoSnapshot(c->project, IDS_CREATE_MARKER, 0, 0);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          if (c->tested) {
            if (c->plainVip) {
              UndoTest(*c);
              UpdateProjectViews(c->project, 0);
            } else {
              // The result is not looked at: if the question is declined the markers stay, and the
              // dialog closes all the same.
              DeleteMarkersOfMode(c->project, c->cdMode, nullptr, true);
            }
          }
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

}  // namespace

// Returns IDOK or IDCANCEL once the dialog has closed, or 0 when it was not opened: no project, no
// selected object in a VIP, or no wave behind a VIP that stands for one.
int OpenMarkersOnSilence(ProjektInfo* p, LONG cdMode) {
  if (!p) return 0;
  const bool plainVip = p->pi_Type == PROJECT_VIP && !(p->pi_Status & PS_STANDS_FOR_WAVE);
  if (p->pi_Type == PROJECT_VIP && !(p->pi_Status & PS_STANDS_FOR_WAVE) && !FindFirstSelectedObject(p)) {
    MessageBoxId(IDS_NO_OBJECTS_SELECTED, MB_OK);
    return 0;
  }
  if (p->pi_Type == PROJECT_VIP && (p->pi_Status & PS_STANDS_FOR_WAVE) && !GetVipWaveProject(p)) return 0;
  // Saved before the dialog can change anything, as this is the state that a later test or Cancel
  // goes back to.
  ProjektInfo* opening = plainVip ? SaveUndoSnapshot(p, IDS_CREATE_MARKER, 0, 0) : nullptr;
  RegisterTemplate();
  SilenceDialog c{p, cdMode, false, plainVip, false, opening};
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_MARKERS_ON_SILENCE),
                                   GetMainFrameWindow(), SilenceProc, reinterpret_cast<LPARAM>(&c));
  // A dialog that could not be created returns -1 or 0 and is reported as IDCANCEL.
  return r == IDOK ? IDOK : IDCANCEL;
}
