/*
 * Decides whether a new status text may replace the one showing, by kind and age, and turns
 * positions into progress bars, fractions and lines. The progress functions keep no state; the
 * clock behind StatusNow is shared and can be replaced.
 */
#include "trelvo/app/StatusTexts.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "host/kernel/Time.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TimeFormats.h"

namespace {

bool IsHoldKind(DWORD c) {
  return c == SK_HOLD0 || c == SK_RECORD1 || c == SK_RECORD2 || c == SK_16BIT_PLAYBACK || c == SK_HOLD2;
}

std::atomic<StatusClock> gClock{nullptr};

}  // namespace

// True only when the pane changed; a refusal leaves text, kind and time untouched.
bool StatusPanes::Set(int pane, const char* text, DWORD kind, DWORD now, bool playing) {
  if (pane < 0 || pane >= kStatusPanes) return false;
  if (!text) text = "";
  StatusPane& p = panes_[pane];
  const DWORD c = p.kind & 0xFFFFFF, n = kind & 0xFFFFFF;
  // Unsigned subtraction stays right when the millisecond tick wraps round.
  const bool young = now - p.time < 1000;
  if (c == SK_SYNC_HOLD && playing && n == SK_POSITION) return false;
  if (c == SK_SYNC_HOLD && n == SK_SYNC_STATE && young) return false;
  if (c == SK_SYNC_LOCK && n == SK_SYNC_HOLD) return false;
  if (n == SK_POSITION && c != n && young) return false;
  // An unchanged text does not restart the one-second hold.
  if (std::strncmp(text, p.text, kStatusTextLength) == 0) return false;
  if (IsHoldKind(c) && n != c && young) return false;
  p.kind = kind;
  p.time = now;
  p.temporary = n == SK_TEMPORARY;
  std::strncpy(p.text, text, kStatusTextLength);
  p.text[kStatusTextLength] = '\0';
  return true;
}

// With left 0, right 102 and 50 of 200 done, x is 1 + 50 * 100 / 200 = 26; the full length is
// capped at 100.
int ProgressBarEnd(const ProgressGeometry& g, LONGLONG position, LONGLONG start, LONGLONG end) {
  const LONGLONG width = g.right - g.left - 2;
  LONGLONG length = end - start, done = position - start;
  if (length == 0) length = 1;
  if (length < 0) {
    length = -length;
    done = -done;
  }
  LONGLONG x = g.left + 1 + done * width / length;
  if (x > g.right - 2) x = g.right - 2;
  return static_cast<int>(x);
}

double ProgressFraction(LONGLONG position, LONGLONG start, LONGLONG end, int passes, int pass) {
  double length = static_cast<double>(end - start);
  if (length == 0) length = 1;
  double f = static_cast<double>(position - start) / length;
  // Half of pass 2 of 4 gives 0.5 / 4 + 1 / 4 = 0.375.
  if (passes > 1 && pass >= 1 && pass <= passes) f = f / passes + static_cast<double>(pass - 1) / passes;
  if (f < 0) f = 0;
  if (f > 1) f = 1;
  return f;
}

std::string ProgressLine(const char* title, double fraction, DWORD elapsed) {
  char remaining[128] = "";
  // Very early estimates would jump about, and a zero fraction would divide by zero.
  if (fraction > 0.01 && elapsed > 1000) {
    // A quarter done after 10000 ms gives 40000 - 10000 + 1000 = 31000 ms left.
    const double left = elapsed / fraction - elapsed + 1000.0;
    char time[64];
    FormatSmpteTime(1000, static_cast<LONG>(left), time, TFF_DURATION | TFF_NO_FRAMES);
    std::snprintf(remaining, sizeof remaining, "   %s: %s", LoadResString(1087, "Remaining Time"), time);
  }
  char line[257];
  std::snprintf(line, sizeof line, "%s  %d%% %s", title ? title : "", static_cast<int>(fraction * 100), remaining);
  return line;
}

void SetStatusClock(StatusClock clock) { gClock.store(clock); }

// Without a clock set, the system tick is used.
DWORD StatusNow() {
  StatusClock clock = gClock.load();
  return clock ? clock() : GetTickCount();
}
