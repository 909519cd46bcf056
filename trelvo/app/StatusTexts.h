// Status-bar texts by kind with their hold, blink and expiry rules, and the
// arithmetic of the progress meter in pane 0.
#pragma once

#include <string>

#include "host/base/Types.h"

// Kind words: (category << 16) + pane; bit 31 asks for blinking.
enum : DWORD {
  SK_PLAIN = 0,
  SK_POPOUT = 0x10001,
  SK_TEMPORARY = 0x20001,  // cleared after 2000 ms
  SK_HOLD0 = 0x20000,
  SK_RECORD1 = 0x30001,
  SK_RECORD2 = 0x40001,
  SK_SYNC1 = 0x50001,
  SK_SYNC_STATE = 0x20002,
  SK_SYNC_HOLD = 0x30002,
  SK_SYNC_LOCK = 0x40002,
  SK_POSITION = 0x50002,
  SK_16BIT_RECORD = 0x60002,
  SK_16BIT_PLAYBACK = 0x70002,
  SK_HOLD2 = 0x80002,
  SK_CONFLICT = 255,
  SK_BLINK = 0x80000000u,
};

constexpr int kStatusPanes = 3;
constexpr int kStatusTextLength = 128;

struct StatusPane {
  DWORD kind = 0;
  DWORD time = 0;
  bool temporary = false;
  char text[kStatusTextLength + 1] = {};
};

// The three panes' state as the main frame keeps it (main thread).
class StatusPanes {
 public:
  // Applies the replacement rules; true when the pane took the text (it is
  // then to be shown in the control).
  bool Set(int pane, const char* text, DWORD kind, DWORD now, bool playing);
  // The timer's blink and expiry duties. `show` is called for each pane
  // whose visible text changes; `secondWindowRequest` adds text 319 to the
  // blinking of pane 0.
  template <typename Show>
  void Tick(DWORD now, bool secondWindowRequest, const char* secondWindowText, Show show) {
    const DWORD phaseLength = blank_ ? 300 : 1500;
    if (now - lastToggle_ > phaseLength) {
      blank_ = !blank_;
      for (int i = 0; i < kStatusPanes; ++i)
        if (panes_[i].kind & SK_BLINK) show(i, blank_ ? "" : panes_[i].text);
      if (secondWindowRequest) show(0, blank_ ? "" : secondWindowText);
      lastToggle_ = now;
    }
    for (int i = 0; i < kStatusPanes; ++i) {
      StatusPane& p = panes_[i];
      if (p.temporary && now - p.time > 2000) {
        p.temporary = false;
        p.kind = 0;
        p.text[0] = '\0';
        show(i, "");
      }
    }
  }
  const StatusPane& Pane(int pane) const { return panes_[pane]; }
  bool Blanked() const { return blank_; }

 private:
  StatusPane panes_[kStatusPanes];
  bool blank_ = false;
  DWORD lastToggle_ = 0;
};

// Progress meter arithmetic.
struct ProgressGeometry {
  int left;   // pane 0's rectangle, shrunk as the meter draws it
  int right;
  int top;
  int bottom;
};
// The bar's end for a position: left + 1 + (position - start) * width /
// (end - start), width = pane width - 2; an empty range counts as 1 long, a
// backward one is measured from the start downwards; at most right - 2.
int ProgressBarEnd(const ProgressGeometry& g, LONGLONG position, LONGLONG start, LONGLONG end);
// The fraction done, with the pass of a multi-pass operation, in 0..1.
double ProgressFraction(LONGLONG position, LONGLONG start, LONGLONG end, int passes, int pass);
// The meter's line: "title  NN% " and, after the first second and above 1 %,
// the remaining time "   Remaining Time: hh:mm:ss".
std::string ProgressLine(const char* title, double fraction, DWORD elapsed);

// The clock of the status texts and the progress meter (milliseconds);
// tests put in their own. Null restores the system's.
using StatusClock = DWORD (*)();
void SetStatusClock(StatusClock clock);
DWORD StatusNow();
