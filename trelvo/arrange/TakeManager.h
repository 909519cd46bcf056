// The take manager: the recorded takes of all open projects listed for the
// first selected object of a VIP, filtered and sorted, the object's
// material replaced by another take recorded at the same time position, and
// overview VIPs ("Statistic.VIP") that lay the listed takes out in time.
#pragma once

#include <vector>

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;

enum : int {
  IDD_TAKE_MANAGER = 2107,
  IDC_TAKE_REPLACE = 3,
  IDC_TAKE_STATISTIC_VERBOSE = 4,
  IDC_TAKE_STATISTIC_BRIEF = 95,
  IDC_TAKE_PLAY = 101,
  IDC_TAKE_LIST = 496,
  IDC_TAKE_SAME_FILE = 497,
  IDC_TAKE_SAME_TRACK = 498,
  IDC_TAKE_MATCH_TIME = 499,
  IDC_TAKE_COLUMN_FIRST = 1500,  // the four column titles (name, position, file, recorded)
};

// "ObjectReplaceFlags" bits.
enum : DWORD {
  TAKE_SORT_NAME = 0x1,
  TAKE_SORT_POSITION = 0x2,
  TAKE_SORT_FILE = 0x4,
  TAKE_SORT_RECORDED = 0x8,
  TAKE_SAME_FILE = 0x10,
  TAKE_SAME_TRACK = 0x20,
  TAKE_MATCH_TIME = 0x40,
};

struct TakeItem {
  PlayListEntry* ti_Entry;    // the take range
  ProjektInfo* ti_Project;    // its project
  LONG ti_Position;           // the take's time position (its stamp as an offset)
  bool ti_SameRecording;      // creation time and take track equal the object's
};

// The takes of all open wave projects for the object under the filter and
// sort bits of `flags`, in list order.
std::vector<TakeItem> ListTakes(const PlayListEntry* object, DWORD flags);
// Whether the take covers the object in time.
bool TakeCoversObject(const TakeItem& take, const PlayListEntry* object);
// The object plays the take at the same time position (its source moves,
// to the take's project when it lies in another one; a name beginning with
// "take" becomes the take's name). Messages "No Selected Region!" and
// "Selected Region does not match"; 1 when replaced.
int ReplaceObjectTake(ProjektInfo* vip, PlayListEntry* object, const TakeItem* take);
// The tracks of a brief statistic: a take goes on the next track whenever it
// starts before the previous one ends. The track of each item.
std::vector<LONG> BriefStatisticTracks(const std::vector<TakeItem>& items);
// A new VIP "Statistic.VIP" with the items laid out at their positions (one
// track each, or shared with `brief`). Null for no or more than 998 items.
ProjektInfo* BuildTakeStatistic(ProjektInfo* vip, const std::vector<TakeItem>& items, bool brief);

// The dialog for the first selected object of the VIP; nothing without one.
// IDOK, IDCANCEL, or 0.
int ShowTakeManager(ProjektInfo* vip);
