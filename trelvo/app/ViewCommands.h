// The project view's own commands: display sections, markers and stored
// ranges by number, range shortcuts, the grid, the managers, play in range,
// once or in a loop, stop, closing all windows and deleting markers. Each
// does nothing when the view's document has no project. Commands that the
// document's tables carry stay the document's.
#pragma once

#include "host/afx/Afx.h"

class CVex4View;
struct ProjektInfo;

bool IsViewCommand(UINT id);
// Runs the command for the view's project.
void RunViewCommand(CVex4View* view, UINT id);
// Enables and checks its menu entry; false leaves it to the document.
bool UpdateViewCommand(CVex4View* view, CCmdUI* ui);

// Bit of the third options word: "Delete all Markers" does not ask.
constexpr DWORD kFlags3NoMarkerDeleteQuestion = 0x40000;
// Bit of the fourth options word: the video follows the range; "Split
// Range for Video" clears it.
constexpr DWORD kFlags4VideoFollow = 0x1000;
// The detail displays of a split range show at least this many samples.
constexpr LONG kSplitDetailMinimum = 64;
// "Split Range": three displays with the marked range whole (display 1)
// and about its start and end (displays 2 and 3); nothing for a project
// whose range is fixed, a message without a range.
void SplitRangeDisplays(ProjektInfo* project, bool forVideo);
// The number of displays of the view (1 to 3), copying sections into the
// displays that are new.
void SetDisplayCount(ProjektInfo* project, LONG count);
