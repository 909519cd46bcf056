/*
 * Lists recorded ranges of the open wave projects against one object of a VIP and lets a modal
 * dialog swap that object's source material. ShowTakeManager puts the dialog state on its stack
 * and passes it to TakeProc, which refills the list through FillList and ListTakes whenever a
 * filter or sort column changes. A click on a row picks the take that ReplaceObjectTake then
 * applies to the live object at once, so Cancel has to put the saved values back. The statistic
 * projects are built from the rows listed at that moment. Items hold plain pointers to ranges and
 * projects and are usable only while those exist.
 */
#include "trelvo/arrange/TakeManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <strings.h>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// Longer lists are refused as a whole, not cut. The verbose statistic gives each item its own
// track, so this bounds its track count as well.
constexpr size_t kStatisticLimit = 998;

// The later of the two separators wins, so "a\b/c.wav" gives "c.wav". A path without one comes
// back whole; a separator in first place is still skipped. The result points into `path`.
const char* BaseName(const char* path) {
  const char* s = std::strrchr(path, '\\');
  const char* f = std::strrchr(path, '/');
  const char* cut = std::max(s ? s : path, f ? f : path);
  return cut == path && *cut != '\\' && *cut != '/' ? path : cut + 1;
}

// Whether a is smaller than b by the sort key.
bool Smaller(const TakeItem& a, const TakeItem& b, DWORD flags) {
  // The first bit found decides, in the order name, position, file, recorded. Equal keys give
  // false both ways round, which the insertion in ListTakes relies on.
  if (flags & TAKE_SORT_NAME) return strcasecmp(a.ti_Entry->ple_Name, b.ti_Entry->ple_Name) < 0;
  if (flags & TAKE_SORT_POSITION) return a.ti_Entry->ple_TimeStamp < b.ti_Entry->ple_TimeStamp;
  if (flags & TAKE_SORT_FILE) return strcasecmp(BaseName(a.ti_Project->pi_Name), BaseName(b.ti_Project->pi_Name)) < 0;
  if (flags & TAKE_SORT_RECORDED) return a.ti_Entry->ple_TakeTime < b.ti_Entry->ple_TakeTime;
  return false;
}

}  // namespace

// The end is summed in 64 bits, as position plus length may exceed a LONG. A take at 1000 with
// range 200 to 700 reaches 1500: an object from 1100 to 1500 fits, one ending at 1501 does not.
bool TakeCoversObject(const TakeItem& t, const PlayListEntry* o) {
  return t.ti_Position <= o->ple_StartZeit &&
         static_cast<LONGLONG>(o->ple_EndZeit) <=
             static_cast<LONGLONG>(t.ti_Position) + t.ti_Entry->ple_EndZeit - t.ti_Entry->ple_StartZeit;
}

std::vector<TakeItem> ListTakes(const PlayListEntry* o, DWORD flags) {
  std::vector<TakeItem> list;
  if (!o || !g_GlobalInfo) return list;
  // Without a sort bit this is 0 and the takes are appended in project and range order.
  const DWORD sort = flags & (TAKE_SORT_NAME | TAKE_SORT_POSITION | TAKE_SORT_FILE | TAKE_SORT_RECORDED);
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p)) {
    if ((flags & TAKE_SAME_FILE) && p != o->ple_PI) continue;
    for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges); r; r = NextEntry(r)) {
      // The item carries the clamped offset, while the position sort compares the raw time stamps.
      TakeItem item{r, p, ClampedTimecodeOffset(r->ple_TimeStamp),
                    r->ple_TakeTime == o->ple_TakeTime && r->ple_TakeTrack == o->ple_TakeTrack};
      // An object whose take track is -1 matches nothing under this filter, not even ranges that
      // hold -1 too.
      if ((flags & TAKE_SAME_TRACK) && (o->ple_TakeTrack == -1 || o->ple_TakeTrack != r->ple_TakeTrack)) continue;
      if ((flags & TAKE_MATCH_TIME) && !TakeCoversObject(item, o)) continue;
      // Walking back from the end: behind the last item smaller than the new
      // one, so that equal keys keep the newest first.
      size_t at = list.size();
      if (sort) {
        while (at > 0 && !Smaller(list[at - 1], item, sort)) --at;
      }
      // With keys 10 and 20 listed, another 20 goes in at index 1, before the older 20.
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
    }
  }
  return list;
}

// Moves the object's source and leaves its place and length in the VIP as they are. The cover test
// is repeated here because the list also offers takes that do not fit when the time filter is off.
int ReplaceObjectTake(ProjektInfo* vip, PlayListEntry* o, const TakeItem* take) {
  if (!take) {
    MessageBoxText("No Selected Region!", MB_OK);
    return 0;
  }
  if (!o || !TakeCoversObject(*take, o)) {
    MessageBoxText("Selected Region does not match", MB_OK);
    return 0;
  }
  const PlayListEntry* r = take->ti_Entry;
  // Taken before the source start is overwritten, since the new end is derived from it.
  const LONG span = o->ple_SourceEnd - o->ple_SourceStart;
  // The distance of the object from the take's position is carried into the range. Range start
  // 200, take at 1000, object at 1100: the source starts at 300, and a span of 400 ends it at 700.
  o->ple_SourceStart = r->ple_StartZeit + o->ple_StartZeit - take->ti_Position;
  o->ple_SourceEnd = o->ple_SourceStart + span;
  // The object holds one lock on its sample. When the project changes, the old sample must be
  // released before the pointer is replaced, or its lock could no longer be returned.
  if (take->ti_Project != o->ple_PI) {
    if (o->ple_SI) UnLockSample(o->ple_SI);
    o->ple_PI = take->ti_Project;
    o->ple_SI = FirstEntry<SampleInfo>(&take->ti_Project->pi_Channels);
    if (o->ple_SI) LockSample(o->ple_SI);
  }
  // The take's project gets the range selected, but its left and right bounds cover just the part
  // the object now plays.
  take->ti_Project->pi_SelectedRange = const_cast<PlayListEntry*>(r);
  take->ti_Project->pi_RangeInfo.ri_Left = o->ple_SourceStart;
  take->ti_Project->pi_RangeInfo.ri_Right = o->ple_SourceEnd;
  // The comparison ignores case: "Take 3" is renamed, "Vocals" keeps its name.
  if (strncasecmp(o->ple_Name, "take", 4) == 0) host::CopyBounded(o->ple_Name, sizeof o->ple_Name, r->ple_Name);
  UpdateObjectPositions(o, 0x30, 0);
  if (vip) RedrawProject(vip);
  return 1;
}

// Compares each item with its direct predecessor, and the counter never goes back. Spans 0 to 100,
// 50 to 150 and 150 to 200 give tracks 0, 1, 1, as touching ends do not count as overlap. Each
// track is thus a run of neighbours without overlap; a list not sorted by time may need more
// tracks.
std::vector<LONG> BriefStatisticTracks(const std::vector<TakeItem>& items) {
  std::vector<LONG> tracks;
  LONG counter = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      const TakeItem& prev = items[i - 1];
      const LONGLONG prevEnd =
          prev.ti_Entry->ple_TimeStamp + (prev.ti_Entry->ple_EndZeit - prev.ti_Entry->ple_StartZeit);
      if (prevEnd > items[i].ti_Entry->ple_TimeStamp) ++counter;
    }
    tracks.push_back(counter);
  }
  return tracks;
}

// The objects refer to the takes' own projects and samples; no audio is copied. The caller
// receives the project without a window.
ProjektInfo* BuildTakeStatistic(ProjektInfo* vip, const std::vector<TakeItem>& items, bool brief) {
  if (!vip || items.empty() || items.size() > kStatisticLimit) return nullptr;
  std::vector<LONG> tracks(items.size());
  for (size_t i = 0; i < items.size(); ++i) tracks[i] = static_cast<LONG>(i);
  if (brief) tracks = BriefStatisticTracks(items);
  ProjectParams params{};
  params.pp_Kind = PROJECT_VIP;
  // Track numbers count from 0, so 0, 1, 1 needs two channels. The early return for an empty list
  // keeps max_element from yielding the end iterator.
  params.pp_Channels = *std::max_element(tracks.begin(), tracks.end()) + 1;
  params.pp_Rate = vip->pi_Rate;
  params.pp_Sample.sp_Length = vip->pi_Length;
  params.pp_Sample.sp_Bits = 16;
  params.pp_TemplateIndex = 9;
  params.pp_Tempo = vip->pi_Tempo;
  std::strcpy(params.pp_Name, "Statistic.VIP");
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, vip->pi_Folder);
  ProjektInfo* s = CreateProjekt(&params);
  if (!s) return nullptr;
  for (size_t i = 0; i < items.size(); ++i) {
    const TakeItem& item = items[i];
    SampleInfo* t = FirstEntry<SampleInfo>(&s->pi_Channels);
    for (LONG k = 0; t && k < tracks[i]; ++k) t = NextEntry(t);
    PlayListEntry* o = t ? CreatePlayListEntry("TAKES", __LINE__) : nullptr;
    // A missing track or an exhausted pool drops this item and the rest go on, so the result can
    // hold fewer objects than items.
    if (!o) continue;
    o->ple_PI = item.ti_Project;
    o->ple_SI = FirstEntry<SampleInfo>(&item.ti_Project->pi_Channels);
    o->ple_SourceStart = item.ti_Entry->ple_StartZeit;
    o->ple_SourceEnd = item.ti_Entry->ple_EndZeit;
    o->ple_StartZeit = item.ti_Position;
    o->ple_EndZeit = item.ti_Position + (o->ple_SourceEnd - o->ple_SourceStart);
    o->ple_RightBorder = o->ple_SourceEnd;
    o->ple_LeftBorder = o->ple_SourceStart;
    o->ple_TimeStamp = item.ti_Entry->ple_TimeStamp;
    o->ple_TakeTime = item.ti_Entry->ple_TakeTime;
    o->ple_TakeTrack = item.ti_Entry->ple_TakeTrack;
    host::CopyBounded(o->ple_Name, sizeof o->ple_Name, item.ti_Entry->ple_Name);
    // Each object takes its own lock, even when several share a sample.
    if (o->ple_SI) LockSample(o->ple_SI);
    InsertObjectSorted(o, t);
    UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
    UpdateTrackOverlaps(s, t);
  }
  return s;
}

// --- the dialog -------------------------------------------------------------

namespace {

struct TakeDialog {
  ProjektInfo* vip;
  PlayListEntry* object;
  PlayListEntry saved;  // the object as it was, for Cancel
  DWORD flags;
  std::vector<TakeItem> items;
  // Points into `items`, so it is invalid as soon as that vector is refilled.
  const TakeItem* chosen;
  LONG chosenIndex;
};

const char* kColumns[4] = {"Name", "Position", "File", "Recorded"};
// Parallel to kColumns and to the button ids counted from IDC_TAKE_COLUMN_FIRST; all three must
// keep the same order.
constexpr DWORD kSortBits[4] = {TAKE_SORT_NAME, TAKE_SORT_POSITION, TAKE_SORT_FILE, TAKE_SORT_RECORDED};

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD b = WS_TABSTOP | WS_VISIBLE;
    host::DialogResource d = host::MakeDialogResource(IDD_TAKE_MANAGER, "Take Manager", host::kModalDialogStyle, 340, 200);
    for (int i = 0; i < 4; ++i)
      d.items.push_back({"BUTTON", kColumns[i], IDC_TAKE_COLUMN_FIRST + i, static_cast<short>(6 + 60 * i), 6,
                         static_cast<short>(i == 3 ? 90 : 60), 11, BS_PUSHBUTTON | b});
    // There is no LBS_SORT here: row n must stay items[n], because the selection is looked up by
    // index.
    d.items.push_back({"LISTBOX", "", IDC_TAKE_LIST, 6, 18, 240, 150,
                       LBS_NOTIFY | LBS_USETABSTOPS | WS_VSCROLL | WS_BORDER | b});
    d.items.push_back({"BUTTON", "Replace !", IDC_TAKE_REPLACE, 254, 18, 80, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Statistic (verbose)", IDC_TAKE_STATISTIC_VERBOSE, 254, 36, 80, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Statistic (brief)", IDC_TAKE_STATISTIC_BRIEF, 254, 54, 80, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "&Play / Stop", IDC_TAKE_PLAY, 254, 72, 80, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Same file only", IDC_TAKE_SAME_FILE, 254, 96, 80, 10, BS_AUTOCHECKBOX | b});
    d.items.push_back({"BUTTON", "Same track only", IDC_TAKE_SAME_TRACK, 254, 110, 80, 10, BS_AUTOCHECKBOX | b});
    d.items.push_back({"BUTTON", "Match time", IDC_TAKE_MATCH_TIME, 254, 124, 80, 10, BS_AUTOCHECKBOX | b});
    d.items.push_back({"BUTTON", "&OK", IDOK, 214, 180, 56, 14, BS_DEFPUSHBUTTON | b});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 278, 180, 56, 14, BS_PUSHBUTTON | b});
    host::RegisterDialog(nullptr, d);
  });
}

void FillList(HWND dialog, TakeDialog& c) {
  for (int i = 0; i < 4; ++i) {
    // The sort column's title starts with 0xAB, the others with a blank.
    std::string title = std::string(1, (c.flags & kSortBits[i]) ? '\xAB' : ' ') + kColumns[i];
    SetDlgItemText(dialog, IDC_TAKE_COLUMN_FIRST + i, title.c_str());
  }
  const HWND list = GetDlgItem(dialog, IDC_TAKE_LIST);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // The assignment ends the life of the elements `chosen` pointed to, hence the reset below. Until
  // a row is picked again, Replace reports that no region is selected.
  c.items = ListTakes(c.object, c.flags);
  c.chosen = nullptr;
  c.chosenIndex = -1;
  for (const TakeItem& item : c.items) {
    char position[64] = "";
    FormatPosition(item.ti_Project, item.ti_Position, position, 0, 0);
    std::string line = std::string(item.ti_SameRecording ? "* " : "  ") + item.ti_Entry->ple_Name + "\t" + position +
                       "\t" + BaseName(item.ti_Project->pi_Name);
    // A take time of 0 means no date, and the row ends after the file name.
    if (item.ti_Entry->ple_TakeTime) {
      const time_t t = static_cast<time_t>(item.ti_Entry->ple_TakeTime);
      char when[64] = "";
      std::tm local{};
      localtime_r(&t, &local);
      std::strftime(when, sizeof when, "%c", &local);
      line += std::string("\t") + when;
    }
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
}

// Changes the three filter bits and leaves the sort bits alone: 0x42 with "Match time" cleared
// becomes 0x2.
void ReadFilters(HWND dialog, TakeDialog& c) {
  const struct {
    int id;
    DWORD bit;
  } boxes[] = {{IDC_TAKE_SAME_FILE, TAKE_SAME_FILE}, {IDC_TAKE_SAME_TRACK, TAKE_SAME_TRACK},
               {IDC_TAKE_MATCH_TIME, TAKE_MATCH_TIME}};
  for (const auto& box : boxes)
    c.flags = IsDlgButtonChecked(dialog, box.id) == BST_CHECKED ? (c.flags | box.bit) : (c.flags & ~box.bit);
}

// Undoes any number of replacements in one step, since `saved` dates from before the first. The
// lock moves back the same way it came, release first, then lock.
void RestoreObject(TakeDialog& c) {
  PlayListEntry* o = c.object;
  o->ple_SourceStart = c.saved.ple_SourceStart;
  o->ple_SourceEnd = c.saved.ple_SourceEnd;
  host::CopyBounded(o->ple_Name, sizeof o->ple_Name, c.saved.ple_Name);
  if (o->ple_SI != c.saved.ple_SI) {
    if (o->ple_SI) UnLockSample(o->ple_SI);
    o->ple_PI = c.saved.ple_PI;
    o->ple_SI = c.saved.ple_SI;
    if (o->ple_SI) LockSample(o->ple_SI);
  }
  UpdateObjectPositions(o, 0x30, 0);
}

INT_PTR CALLBACK TakeProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<TakeDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      // Stored first, as later messages find the state through this slot. Messages that arrive
      // before it see null.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<TakeDialog*>(lParam);
      const int stops[3] = {80, 140, 200};
      SendDlgItemMessage(dialog, IDC_TAKE_LIST, LB_SETTABSTOPS, 3, reinterpret_cast<LPARAM>(stops));
      CheckDlgButton(dialog, IDC_TAKE_SAME_FILE, (c->flags & TAKE_SAME_FILE) ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_TAKE_SAME_TRACK, (c->flags & TAKE_SAME_TRACK) ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_TAKE_MATCH_TIME, (c->flags & TAKE_MATCH_TIME) ? BST_CHECKED : BST_UNCHECKED);
      FillList(dialog, *c);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDC_TAKE_LIST && code == LBN_SELCHANGE) {
        const LRESULT sel = SendDlgItemMessage(dialog, id, LB_GETCURSEL, 0, 0);
        // LB_GETCURSEL gives a negative value when no row is selected.
        if (sel >= 0 && static_cast<size_t>(sel) < c->items.size()) {
          c->chosenIndex = static_cast<LONG>(sel);
          c->chosen = &c->items[static_cast<size_t>(sel)];
          ProjektInfo* tp = c->chosen->ti_Project;
          tp->pi_SelectedRange = c->chosen->ti_Entry;
          tp->pi_RangeInfo.ri_Left = c->chosen->ti_Entry->ple_StartZeit;
          tp->pi_RangeInfo.ri_Right = c->chosen->ti_Entry->ple_EndZeit;
        }
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      if (id >= IDC_TAKE_COLUMN_FIRST && id < IDC_TAKE_COLUMN_FIRST + 4) {
        // All four sort bits are cleared before one is set, so the keys exclude each other: 0x41
        // and a click on the second column give 0x42.
        c->flags = (c->flags & ~(TAKE_SORT_NAME | TAKE_SORT_POSITION | TAKE_SORT_FILE | TAKE_SORT_RECORDED)) |
                   kSortBits[id - IDC_TAKE_COLUMN_FIRST];
        FillList(dialog, *c);
        return TRUE;
      }
      switch (id) {
        case IDC_TAKE_SAME_FILE:
        case IDC_TAKE_SAME_TRACK:
        case IDC_TAKE_MATCH_TIME:
          ReadFilters(dialog, *c);
          FillList(dialog, *c);
          return TRUE;
        case IDC_TAKE_REPLACE:
          SetFocus(GetDlgItem(dialog, IDC_TAKE_LIST));
          // The dialog stays open, so several takes can be tried in turn.
          ReplaceObjectTake(c->vip, c->object, c->chosen);
          return TRUE;
        case IDC_TAKE_STATISTIC_VERBOSE:
        case IDC_TAKE_STATISTIC_BRIEF:
          if (ProjektInfo* s = BuildTakeStatistic(c->vip, c->items, id == IDC_TAKE_STATISTIC_BRIEF))
            CreateProjectWindow(s);
          return TRUE;
        case IDC_TAKE_PLAY: MySpace(c->vip, 0); return TRUE;
        // Replacements are already in the object, so nothing is left to apply.
        case IDOK:
          StopPlayback(1);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          RestoreObject(*c);
          StopPlayback(1);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

}  // namespace

int ShowTakeManager(ProjektInfo* vip) {
  if (!vip || vip->pi_Type != PROJECT_VIP) return 0;
  PlayListEntry* o = FindFirstSelectedObject(vip);
  if (!o) return 0;
  RegisterTemplate();
  TakeDialog c{};
  c.vip = vip;
  c.object = o;
  c.saved = *o;
  c.flags = g_Settings.ObjectReplaceFlags;
  // Holds back these two bits while the dialog runs. Flags 0x7 becomes 0x3 and returns to 0x7; a
  // bit that was clear before is not set by this.
  const DWORD heldFlags = g_Settings.Flags & 0xCu;
  g_Settings.Flags &= ~0xCu;
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_TAKE_MANAGER), GetMainFrameWindow(),
                                   TakeProc, reinterpret_cast<LPARAM>(&c));
  g_Settings.Flags |= heldFlags;
  if (r == IDOK) g_Settings.ObjectReplaceFlags = c.flags;
  // Needed after Cancel too, since RestoreObject does not redraw.
  RedrawProject(vip);
  // Any other result, a failed dialog included, is reported as IDCANCEL.
  return r == IDOK ? IDOK : IDCANCEL;
}
