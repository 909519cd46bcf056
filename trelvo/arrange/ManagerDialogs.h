// The range manager and the marker manager of a project: the named ranges
// with the range history as backups, renamed, deleted, recalled and played;
// the markers with their names, positions and ISRC texts, edited, deleted,
// set and played.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;

enum : int {
  IDD_RANGE_MANAGER = 112,
  IDD_MARKER_MANAGER = 131,
  IDC_MANAGER_LIST = 112,
  IDC_MANAGER_NAME = 101,
  IDC_RANGE_PLAY_ONCE = 102,
  IDC_RANGE_PLAY_LOOP = 103,
  IDC_RANGE_DELETE = 166,
  IDC_RANGE_NEW = 168,
  IDC_MARKER_TIME = 102,
  IDC_MARKER_ISRC = 104,
  IDC_MARKER_DELETE = 166,
  IDC_MARKER_DELETE_ALL = 167,
  IDC_MARKER_SET = 168,
  IDC_MARKER_PLAY = 173,
  IDC_MARKER_PLAY_LOOP = 174,
  IDC_MARKER_STOP = 92,
  IDC_MARKER_AUDIO_POSITION = 651,
  IDC_MARKER_LIST_INPUT = 620,
  // The marker list input.
  IDD_MARKER_LIST_INPUT = 479,
  IDC_MLI_GENERATE = 637,
  IDC_MLI_PREFIX = 288,
  IDC_MLI_NUMBER = 305,
  IDC_MLI_NAME = 252,
  IDC_MLI_TIME = 302,
  IDC_MLI_NEXT = 621,
};

// The message that has the marker manager rebuild its list.
constexpr UINT WM_MARKER_LIST_CHANGED = 1139;

// The range manager: the range history is the same after it as before.
// IDOK, or 0 without a project ("No active project!").
int OpenRangeManager(ProjektInfo* project);
// The marker manager for the project; with a VIP and one of its objects it
// shows the markers of the object's source project (an audio marker
// manager). Records an undo step of the project afterwards. IDOK, or 0
// without a project.
int OpenMarkerManager(ProjektInfo* project, ProjektInfo* vip, PlayListEntry* object);
// The marker manager for the first selected object of a VIP (nothing
// without one), or for a wave project alone.
int OpenMarkerManagerForSelection(ProjektInfo* project);
// The marker list input: markers typed in one after another, each at the
// time entered (less `offset`) with a name made of the prefix and a running
// number. `manager` (may be null) hears of each one. "&Cancel" removes the
// marker being entered. IDOK or IDCANCEL.
int RunMarkerListInput(ProjektInfo* project, LONG offset, HWND manager);
