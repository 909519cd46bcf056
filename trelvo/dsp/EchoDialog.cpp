/*
 * Runs the modal dialog that edits one mixer track's echo, delay and reverb, and reads and writes
 * its presets. RunTrackEchoDialog fills a Dialog with pointers into the track's own records and an
 * editable copy of the values, v. Handlers change v, and for the reverb some record fields too,
 * then call UpdateReverbControls, whose Derive step writes v to the records and redraws the graph,
 * so edits take effect while the dialog is open. ShowValues goes the other way, from v to the
 * controls, with a guard raised so that its own changes are not taken for typing. Cancel puts back
 * the values saved before the dialog opened.
 */
#include "trelvo/dsp/EchoDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Profile.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/MessageBox.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/bmpdlg/Knob.h"
#include "trelvo/bmpdlg/SkinSurface.h"
#include "trelvo/dsp/EchoParameters.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/dsp/EnhancerSkin.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// The five mode buttons must stay consecutive and in this order: a button's distance from the
// first is the mode number stored in the track, 433 giving 4.
enum : int {
  IDC_MODE_FIRST = 429,  // 429..433: 1 Delay, Feedback, Multi Tap, Track Delay, Reverb
  IDC_DELAY_FADER = 851, IDC_BPM = 188, IDC_DELAY_COMBO = 862,
  IDC_DECAY_FADER = 852, IDC_DECAY_COMBO = 863,
  IDC_ROOM_FADER = 853, IDC_ROOM_EDIT = 566,
  IDC_COLOUR_FADER = 854, IDC_COLOUR_EDIT = 568,
  IDC_PRESETS = 843, IDC_LOAD = 190, IDC_SAVE = 191, IDC_DELETE = 194,
  IDC_BYPASS = 301, IDC_COPY = 302, IDC_PLAY = 3, IDC_HELP_BUTTON = 57670, IDC_GRAPH = 848,
};
constexpr const char* kExt = "ech";
constexpr const char* kSection = "ECHO";
constexpr const char* kFilter = "(*.ech)|*.ech|(*.*)|*.*||";

// Lives on the stack of RunTrackEchoDialog for the length of the modal call; the window holds a
// plain pointer to it. The track, echo and reverb pointers refer to the project's data and are not
// owned.
struct Dialog {
  ProjektInfo* project = nullptr;
  SampleInfo* track = nullptr;
  LONG trackIndex = -1;
  EchoSettings* echo = nullptr;
  ReverbState* reverb = nullptr;
  // The values in fader units: room is the milliseconds minus 10, so 0..40 stands for 10..50, and
  // colour is the damping times 100.
  EchoEdit v;
  HWND dialog = nullptr;
  // A counter rather than a flag, so that raised sections may nest. While it is above zero,
  // OnCommand ignores the mode buttons, the value lists and the numeric edits.
  int guard = 0;
  // The skinned faders and numeric edits, bound to the template's items.
  CWnd owner;
  RL_Fader delayFader, decayFader, roomFader, colourFader;
  TWEdit bpmEdit, roomEdit, colourEdit;
  CColorButton buttons[7];
  CColoredFrame frames[7];
};

// These outlast a single dialog, so the file boxes can start where the last preset was loaded or
// saved.
std::string g_LoadFolder, g_SaveFolder;

bool Reverb(const Dialog& d) { return d.v.mode == ECHO_REVERB; }
// In mode Reverb the delay value holds the reverb time, which may reach 10 s; an echo delay ends
// at 2 s.
int DelayMax(const Dialog& d) { return Reverb(d) ? 10000 : 2000; }

void SetText(HWND w, int id, const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  SetDlgItemText(w, id, text);
}
void SetComboText(HWND w, int id, const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  SetWindowText(GetDlgItem(w, id), text);
}
// Null for an id that is not one of the four faders; SetFader and OnFader test for it.
RL_Fader* FaderOf(Dialog& d, int id) {
  switch (id) {
    case IDC_DELAY_FADER: return &d.delayFader;
    case IDC_DECAY_FADER: return &d.decayFader;
    case IDC_ROOM_FADER: return &d.roomFader;
    case IDC_COLOUR_FADER: return &d.colourFader;
    default: return nullptr;
  }
}
// The default mark a double click toggles to: 250 ms (1500 in mode
// Reverb), 30 %, a 20 ms room, colour 0.75.
int FaderMark(const Dialog& d, int id) {
  switch (id) {
    case IDC_DELAY_FADER: return d.v.mode == ECHO_REVERB ? 1500 : 250;
    case IDC_DECAY_FADER: return 30;
    // In fader units, 10 below the milliseconds shown.
    case IDC_ROOM_FADER: return 10;
    default: return 75;
  }
}
// Vertical faders, the top their largest value: range 0..high, the mark
// and the position.
void SetFader(Dialog& d, int id, int high, int value) {
  RL_Fader* f = FaderOf(d, id);
  // A fader whose template item could not be bound has no window and is passed over.
  if (!f || !f->GetSafeHwnd()) return;
  f->SetRange(0, high);
  // Set again at each call because the delay's mark changes with the mode.
  f->SetCentre(FaderMark(d, id));
  // Limits the picture, not the value: a typed balance of 150 puts the fader at 100 while v.decay
  // stays 150.
  f->SetPos(std::clamp(value, 0, high));
  f->Invalidate(TRUE);
}

void Rebuild(Dialog& d) {
  if (Reverb(d)) BuildReverbLines(d.reverb);
}

// The records from the values, then the graph.
void Derive(Dialog& d) {
  d.echo->es_DelayMs = d.v.delay;
  d.echo->es_Mode = d.v.mode;
  // Cuts the percentage to steps of 1/16384 before it is passed on as a fraction: 30 becomes 4915,
  // or 0.29999.
  const LONG level = static_cast<LONG>(d.v.decay * 16384.0 / 100.0);
  UpdateEchoParameters(d.echo, d.reverb, static_cast<float>(level / 16384.0), 0);
  if (d.dialog) {
    RECT r{};
    GetWindowRect(GetDlgItem(d.dialog, IDC_GRAPH), &r);
    // GetWindowRect answers in screen coordinates, while invalidating needs those of the dialog.
    MapWindowPoints(nullptr, d.dialog, reinterpret_cast<POINT*>(&r), 2);
    // The same fixed pixel size that DrawEchoGraph paints, whatever size the placeholder has. The
    // labels lie outside this area and do not change with the values. No erase is asked for, as
    // the painting starts with a black fill.
    r.right = r.left + 400;
    r.bottom = r.top + 100;
    InvalidateRect(d.dialog, &r, FALSE);
  }
}

// Handlers call this last: it ends in Derive, so it is the step that brings changed values into
// the track, not just the one that greys the reverb controls.
void UpdateReverbControls(Dialog& d) {
  const BOOL on = Reverb(d) ? TRUE : FALSE;
  for (int id : {IDC_ROOM_EDIT, IDC_COLOUR_EDIT}) EnableWindow(GetDlgItem(d.dialog, id), on);
  for (RL_Fader* f : {&d.roomFader, &d.colourFader})
    if (f->GetSafeHwnd() && (f->enabled != 0) != (on != 0)) f->EnableFader(on);
  Derive(d);
}

void ShowValues(Dialog& d) {
  ++d.guard;
  HWND w = d.dialog;
  CheckRadioButton(w, IDC_MODE_FIRST, IDC_MODE_FIRST + 4, IDC_MODE_FIRST + static_cast<int>(d.v.mode));
  // 60000 ms per minute over the delay: 250 ms shows 240.000. Delays under 1 ms show 60000 and so
  // avoid a division by zero.
  SetText(w, IDC_BPM, "%.3f", d.v.delay < 1.0f ? 60000.0 : 60000.0 / d.v.delay);
  SetFader(d, IDC_DELAY_FADER, DelayMax(d), static_cast<int>(d.v.delay));
  SetFader(d, IDC_DECAY_FADER, 100, static_cast<int>(d.v.decay));
  SetFader(d, IDC_ROOM_FADER, 40, static_cast<int>(d.v.room));
  SetFader(d, IDC_COLOUR_FADER, 100, static_cast<int>(d.v.colour));
  SetComboText(w, IDC_DELAY_COMBO, "%.3f", d.v.delay);
  SetComboText(w, IDC_DECAY_COMBO, "%.0f", static_cast<double>(d.v.decay));
  SetText(w, IDC_ROOM_EDIT, "%.0f", d.v.room + 10.0);
  SetText(w, IDC_COLOUR_EDIT, "%.2f", d.v.colour / 100.0);
  --d.guard;
  // Outside the guarded part, since it changes no text; it writes the values just shown to the
  // records.
  UpdateReverbControls(d);
}

// Undoes the fader offset, 10 becoming 20 ms, and then rebuilds the lines, which would otherwise
// still follow the old size. Outside mode Reverb the record is left alone.
void SetReverbRoom(Dialog& d) {
  if (!Reverb(d)) return;
  d.reverb->rs_Build1 = d.v.room + 10.0f;
  BuildReverbLines(d.reverb);
}
void SetReverbColour(Dialog& d) {
  if (!Reverb(d)) return;
  d.reverb->rs_Damping = d.v.colour / 100.0f;
  BuildReverbLines(d.reverb);
}

// Changing the mode also replaces values that mean something else in the new one, so the mode is
// set first and ShowValues runs last, with ranges and marks that fit it.
void SetMode(Dialog& d, LONG mode) {
  d.v.mode = mode;
  // A pure delay has no dry part to balance against, so it starts fully wet.
  if (mode == ECHO_DELAY_ONLY) d.v.decay = 100;
  if (mode == ECHO_REVERB) {
    d.v.decay = 30;
    // Time and room come from the reverb's own record, which keeps them while another mode is in
    // use.
    d.v.delay = d.reverb->rs_Build2;
    d.v.room = d.reverb->rs_Build1 - 10.0f;
    BuildReverbLines(d.reverb);
  } else {
    // A reverb time may be longer than an echo delay allows: 5000 ms comes back as 2000.
    d.v.delay = std::min(d.v.delay, 2000.0f);
  }
  ShowValues(d);
}

// ---- Graph ----------------------------------------------------------------------------------------

void DrawEchoGraph(Dialog& d, HDC dc) {
  RECT area{};
  GetWindowRect(GetDlgItem(d.dialog, IDC_GRAPH), &area);
  MapWindowPoints(nullptr, d.dialog, reinterpret_cast<POINT*>(&area), 2);
  const int left = area.left, top = area.top, right = left + 400, bottom = top + 100, middle = top + 50;
  RECT r = {left, top, right, bottom};
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &r, black);
  DeleteObject(black);
  // The lower bound of 1 keeps the reverb curve's scale from dividing by zero.
  const double decay = d.v.decay, delay = std::max(d.v.delay, 1.0f);
  if (Reverb(d) && decay > 0) {
    const int intensity = static_cast<int>(255 * decay / 100);
    if (intensity < 128) {
      // Within this block the pen hides the rectangle of the same name.
      HPEN area = CreatePen(PS_SOLID, 1, RGB(0, intensity, 0));
      HPEN dark = CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
      // Scales the curve to reach zero at the reverb time. For 1500 ms, k is 1/60: the height is
      // 50 at the left edge, 25 at pixel 20 and 0 at about pixel 60, which is 1.5 s on the axis.
      const double k = (10000.0 / delay) / 400.0;
      for (int i = 0; left + 1 + i < right; ++i) {
        const int h = static_cast<int>((2.0 / (i * k + 1.0) - 1.0) * 50.0);
        if (h <= 0) break;
        HGDIOBJ old = SelectObject(dc, area);
        MoveToEx(dc, left + 1 + i, bottom, nullptr);
        LineTo(dc, left + 1 + i, bottom - h);
        SelectObject(dc, dark);
        MoveToEx(dc, left + 1 + i, bottom - h, nullptr);
        LineTo(dc, left + 2 + i, bottom - h);
        // Both pens must be out of the device context before they are deleted after the loop.
        SelectObject(dc, old);
      }
      DeleteObject(area);
      DeleteObject(dark);
    }
  }
  HPEN grid = CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
  HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  HGDIOBJ old = SelectObject(dc, grid);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 128, 0));
  for (int y : {top, middle, bottom - 1}) {
    MoveToEx(dc, left, y, nullptr);
    LineTo(dc, right, y);
  }
  for (int s = 1; s <= 10; ++s) {
    // One pixel to the left, so that the line for 10 s falls on column 399, the last one inside
    // the graph.
    const int x = left + 40 * s - 1;
    MoveToEx(dc, x, top, nullptr);
    LineTo(dc, x, bottom);
    char label[8];
    std::snprintf(label, sizeof label, "%2d", s);
    TextOut(dc, x - 8, top - 12, label, static_cast<int>(std::strlen(label)));
  }
  TextOut(dc, left - 58, top - 12, "Delay [s]", 9);
  TextOut(dc, left - 30, middle - 6, "0 dB", 4);
  SelectObject(dc, green);
  // The dry signal at time zero, two pixels wide and up to 0 dB. The delay-only mode has none.
  if (d.v.mode != ECHO_DELAY_ONLY)
    for (int dx = 0; dx < 2; ++dx) {
      MoveToEx(dc, left + dx, middle, nullptr);
      LineTo(dc, left + dx, bottom);
    }
  auto line = [&](int x, double height) {
    // Keeps echoes off the labels: with Multi Tap a line may be asked for outside the graph.
    if (x < left || x >= right) return;
    MoveToEx(dc, x, bottom, nullptr);
    LineTo(dc, x, bottom - static_cast<int>(height));
  };
  int x = left + static_cast<int>(d.v.delay * 0.04);
  double h = static_cast<int>(decay * 50 / 100);
  if (d.v.mode == ECHO_FEEDBACK || d.v.mode == ECHO_MULTI_TAP) {
    // Delays under 25 ms come to less than one pixel; without the lower bound x would stand still,
    // and at 100 % the loop would not end.
    const int step = std::max(static_cast<int>(d.v.delay * 0.04), 1);
    // A fifth of the echo distance, 0.04 / 5, so the four earlier taps divide the gap before their
    // echo. At 1000 ms the echoes are 40 pixels apart and the taps 8.
    const int s = static_cast<int>(d.v.delay * 0.008);
    while (x < right && static_cast<int>(h) > 0) {
      line(x, h);
      if (d.v.mode == ECHO_MULTI_TAP) {
        const double taps[5] = {0.9, 0.6, 0.4, 0.8, 0.2};
        for (int t = 0; t < 5; ++t) line(x - t * s, taps[t] * h);
      }
      x += step;
      // Each repeat is the last one times the feedback: at 30 % the heights are 15, 4.5 and 1.35,
      // and the next falls below one pixel and ends the loop. Above 100 % the echoes grow, held at
      // 100 pixels.
      h = std::min(decay * h / 100.0, 100.0);
    }
  } else if (d.v.mode == ECHO_PLAIN || d.v.mode == ECHO_DELAY_ONLY) {
    line(x, h);
  }
  // The original pen goes back first, as a selected pen must not be deleted.
  SelectObject(dc, old);
  DeleteObject(grid);
  DeleteObject(green);
}

// ---- Presets --------------------------------------------------------------------------------------

void FillPresets(Dialog& d) {
  HWND combo = GetDlgItem(d.dialog, IDC_PRESETS);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetMixerEntry));
  AddPresetNames(combo, kExt);
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  EnableWindow(GetDlgItem(d.dialog, IDC_DELETE), SendMessage(combo, CB_GETCOUNT, 0, 0) > 1);
}

// Takes the file's values into v and, for a reverb, into the record, before the lines are rebuilt
// from them and the controls shown.
void LoadPreset(Dialog& d, const std::string& path) {
  const EchoEdit read = ReadEchoPreset(path);
  d.v.delay = read.delay;
  d.v.decay = read.decay;
  // The file is plain text and may hold any number; 9 becomes 4, since the mode picks a radio
  // button by its offset.
  d.v.mode = std::clamp<LONG>(read.mode, 0, 4);
  if (Reverb(d)) {
    d.v.room = read.room;
    d.v.colour = read.colour;
    d.reverb->rs_Build1 = d.v.room + 10.0f;
    d.reverb->rs_Damping = d.v.colour / 100.0f;
    d.reverb->rs_Build2 = d.v.delay;
  } else {
    d.v.delay = std::min(d.v.delay, 2000.0f);
  }
  Rebuild(d);
  ShowValues(d);
}

// ---- Handlers -------------------------------------------------------------------------------------

float Number(HWND w, int id, bool* ok) {
  char text[64] = {};
  GetWindowText(GetDlgItem(w, id), text, sizeof text);
  char* end = nullptr;
  const float v = std::strtof(text, &end);
  *ok = end != text && std::isfinite(v);
  return v;
}

// A fader moved (dragged, paged, wheeled or double-clicked to its mark).
void OnFader(Dialog& d, HWND bar) {
  const int id = GetDlgCtrlID(bar);
  RL_Fader* f = FaderOf(d, id);
  // Scroll messages from anything but a bound fader are dropped.
  if (!f || f->GetSafeHwnd() != bar) return;
  const int value = f->GetPos();
  // The texts written below belong to lists and edits that answer to typing; without the guard,
  // setting one could come back as a new entry.
  ++d.guard;
  switch (id) {
    case IDC_DELAY_FADER:
      // The fader reaches 0 at its lower end, but the delay stops at 1 ms.
      d.v.delay = static_cast<float>(std::max(value, 1));
      if (Reverb(d)) {
        d.reverb->rs_Build2 = d.v.delay;
        BuildReverbLines(d.reverb);
      }
      SetComboText(d.dialog, IDC_DELAY_COMBO, "%.3f", d.v.delay);
      break;
    case IDC_DECAY_FADER:
      d.v.decay = value;
      // The dry share is the rest of the wet one: 30 % wet leaves 0.7.
      if (Reverb(d)) d.reverb->rs_Dry = 1.0f - value / 100.0f;
      SetComboText(d.dialog, IDC_DECAY_COMBO, "%.0f", value);
      break;
    case IDC_ROOM_FADER:
      d.v.room = static_cast<float>(value);
      SetReverbRoom(d);
      SetText(d.dialog, IDC_ROOM_EDIT, "%.0f", value + 10.0);
      break;
    case IDC_COLOUR_FADER:
      d.v.colour = static_cast<float>(value);
      SetReverbColour(d);
      SetText(d.dialog, IDC_COLOUR_EDIT, "%.2f", value / 100.0);
      break;
    default:
      break;
  }
  --d.guard;
  UpdateReverbControls(d);
}

// Limits a typed, chosen or tempo-derived delay to 1..10000 ms for a reverb and 0..2000 ms
// otherwise, then moves the fader. It leaves the list's text alone, because rewriting that during
// typing would disturb the entry.
void TypedDelay(Dialog& d, float v) {
  v = std::max(v, 0.0f);
  if (Reverb(d)) {
    v = std::clamp(v, 1.0f, 10000.0f);
    d.reverb->rs_Build2 = v;
    BuildReverbLines(d.reverb);
  } else {
    v = std::min(v, 2000.0f);
  }
  d.v.delay = v;
  SetFader(d, IDC_DELAY_FADER, DelayMax(d), static_cast<int>(v));
}

// TRUE for the ids handled here, even when the particular notification is ignored; FALSE hands
// unknown ids back to the dialog.
BOOL OnCommand(Dialog& d, int id, int code) {
  HWND w = d.dialog;
  if (id >= IDC_MODE_FIRST && id <= IDC_MODE_FIRST + 4) {
    if (code == BN_CLICKED && !d.guard) SetMode(d, id - IDC_MODE_FIRST);
    return TRUE;
  }
  bool ok = false;
  switch (id) {
    case IDC_DELAY_COMBO:
      if (d.guard) return TRUE;
      if (code == CBN_SELCHANGE) {
        const LRESULT i = SendMessage(GetDlgItem(w, id), CB_GETCURSEL, 0, 0);
        // Chosen by index, because the edit part does not yet show the new entry when this
        // notification arrives. The order must match the strings that Init adds.
        const float items[3] = {1000, 500, 200};
        if (i >= 0 && i < 3) TypedDelay(d, items[i]);
      } else if (code == CBN_EDITCHANGE) {
        const float v = Number(w, id, &ok);
        if (ok) TypedDelay(d, v);
      } else {
        return TRUE;
      }
      UpdateReverbControls(d);
      return TRUE;
    case IDC_DECAY_COMBO:
      if (d.guard) return TRUE;
      if (code == CBN_SELCHANGE) {
        const LRESULT i = SendMessage(GetDlgItem(w, id), CB_GETCURSEL, 0, 0);
        const LONG items[3] = {95, 80, 50};
        if (i >= 0 && i < 3) d.v.decay = items[i];
      } else if (code == CBN_EDITCHANGE) {
        const float v = Number(w, id, &ok);
        // Half-typed or empty text keeps the last good value.
        if (!ok) return TRUE;
        d.v.decay = static_cast<LONG>(v);
        if (Reverb(d)) {
          // Limited for the reverb, where more than 100 would make the dry share negative. The
          // other modes accept larger feedback.
          d.v.decay = std::clamp<LONG>(d.v.decay, 0, 100);
          d.reverb->rs_Dry = 1.0f - d.v.decay / 100.0f;
        }
      } else {
        return TRUE;
      }
      SetFader(d, IDC_DECAY_FADER, 100, static_cast<int>(d.v.decay));
      UpdateReverbControls(d);
      return TRUE;
    case IDC_BPM:
      // Applied on leaving the field, so that a half-typed tempo such as 1 of 120 does not set a
      // delay.
      if (code != EN_KILLFOCUS || d.guard) return TRUE;
      {
        float bpm = Number(w, id, &ok);
        if (!ok) return TRUE;
        // 120 BPM gives 500 ms. Zero or a negative entry counts as 1 BPM, whose 60000 ms
        // TypedDelay then cuts to the mode's maximum.
        if (bpm < 1.0f) bpm = 1.0f;
        TypedDelay(d, 60000.0f / bpm);
        ++d.guard;
        // TypedDelay does not write this text, so it is done here, guarded, with the limited
        // value.
        SetComboText(w, IDC_DELAY_COMBO, "%.3f", d.v.delay);
        --d.guard;
      }
      UpdateReverbControls(d);
      return TRUE;
    case IDC_ROOM_EDIT:
      if (code != EN_KILLFOCUS || d.guard || !Reverb(d)) return TRUE;
      {
        float room = Number(w, id, &ok);
        if (!ok || room < 10.0f || room > 50.0f) room = 20.0f;
        d.v.room = room - 10.0f;
        SetReverbRoom(d);
        ++d.guard;
        // Writes back the size actually used, so a rejected entry does not stay on display.
        SetText(w, IDC_ROOM_EDIT, "%.0f", room);
        --d.guard;
        SetFader(d, IDC_ROOM_FADER, 40, static_cast<int>(d.v.room));
      }
      UpdateReverbControls(d);
      return TRUE;
    case IDC_COLOUR_EDIT:
      if (code != EN_KILLFOCUS || d.guard || !Reverb(d)) return TRUE;
      {
        float colour = Number(w, id, &ok);
        if (!ok || colour < 0.01f || colour > 1.0f) colour = 0.75f;
        d.v.colour = colour * 100.0f;
        SetReverbColour(d);
        ++d.guard;
        SetText(w, IDC_COLOUR_EDIT, "%.2f", colour);
        --d.guard;
        SetFader(d, IDC_COLOUR_FADER, 100, static_cast<int>(d.v.colour));
      }
      UpdateReverbControls(d);
      return TRUE;
    case IDC_PRESETS:
      if (code == CBN_SELCHANGE) {
        HWND combo = GetDlgItem(w, id);
        const std::string text = SelectedPresetText(combo);
        const LRESULT i = SendMessage(combo, CB_GETCURSEL, 0, 0);
        const std::string path = PresetPath(text, kExt);
        // The first entry has no file, and a listed file may have gone since the list was filled.
        // Reading a missing file would not fail but yield the default values.
        if (i > 0 && text != " " && text != kPresetMixerEntry && GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES)
          LoadPreset(d, path);
      }
      return TRUE;
    case IDC_LOAD: {
      const std::string path = AskPresetFile(w, false, kFilter, kExt, &g_LoadFolder);
      if (!path.empty()) LoadPreset(d, path);
      return TRUE;
    }
    case IDC_SAVE: {
      const std::string path = AskPresetFile(w, true, kFilter, kExt, &g_SaveFolder);
      // An empty path means that no file was chosen.
      if (path.empty()) return TRUE;
      if (!WriteEchoPreset(path, d.v))
        MessageBoxText(("The preset could not be written: " + path).c_str(), MB_OK | MB_ICONERROR);
      // Lists the new file; the selection goes back to the first entry.
      FillPresets(d);
      return TRUE;
    }
    case IDC_DELETE:
      DeleteSelectedPreset(GetDlgItem(w, IDC_PRESETS), kExt);
      return TRUE;
    case IDC_BYPASS:
      if (d.track) {
        // The box is the reverse of the flag: ticked clears TE_ECHO_ON. The track changes at once,
        // and Cancel restores the flag with the others.
        if (IsDlgButtonChecked(w, IDC_BYPASS) == BST_CHECKED)
          d.track->si_Effects.te_Flags &= ~static_cast<DWORD>(TE_ECHO_ON);
        else
          d.track->si_Effects.te_Flags |= TE_ECHO_ON;
      }
      return TRUE;
    case IDC_PLAY:
      MySpace(d.project, 0);
      return TRUE;
    case IDOK: {
      // The values must lie in their ranges; outside, the dialog stays.
      const float decay = Number(w, IDC_DECAY_COMBO, &ok);
      // Text without a number does not hold the dialog open, as v still has the last accepted
      // value. The values themselves are already in the track by now, so OK has nothing left to
      // copy.
      if (ok && (decay < 0 || decay > 200)) {
        MessageBoxText("Please enter an integer between 0 and 200.", MB_OK | MB_ICONEXCLAMATION);
        return TRUE;
      }
      const float delay = Number(w, IDC_DELAY_COMBO, &ok);
      if (ok && (delay < 0 || delay > 10000)) {
        MessageBoxText("Please enter a number between 0 and 10000.", MB_OK | MB_ICONEXCLAMATION);
        return TRUE;
      }
      EndDialog(w, IDOK);
      return TRUE;
    }
    case IDCANCEL:
      EndDialog(w, IDCANCEL);
      return TRUE;
    case IDC_HELP_BUTTON:
      ForwardHelpToMainWindow();
      return TRUE;
    default:
      return FALSE;
  }
}

// Builds the template in memory once per program run, whatever number of dialogs follows.
// Positions are dialog units, not pixels, and the order of the items sets both the tab order and
// the radio group.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD push = BS_PUSHBUTTON | tab;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | tab;
    const DWORD edit = ES_LEFT | WS_BORDER | ES_AUTOHSCROLL | tab;
    // The faders: statics the skinned faders take over.
    const DWORD skinned = SS_NOTIFY | tab;
    host::DialogResource t = host::MakeDialogResource(IDD_ECHO, "Echo / Delay / Reverb", host::kModalDialogStyle, 330, 250);
    auto add = [&](const char* cls, const char* text, int id, int x, int y, int cx, int cy, DWORD style) {
      t.items.push_back({cls, text, id, static_cast<short>(x), static_cast<short>(y), static_cast<short>(cx),
                         static_cast<short>(cy), style});
    };
    // The frames first, so that their captions and the controls inside
    // them paint over their lines.
    const DWORD frame = SS_LEFT | WS_VISIBLE;
    add("STATIC", "", 1089, 2, 0, 316, 78, frame);
    add("STATIC", "", 844, 4, 78, 74, 88, frame);
    add("STATIC", "", 189, 80, 78, 98, 88, frame);
    add("STATIC", "", 176, 180, 78, 138, 88, frame);
    add("STATIC", "", 562, 4, 166, 174, 58, frame);
    add("STATIC", "", 182, 180, 166, 138, 58, frame);
    add("STATIC", "", 850, 2, 224, 316, 20, frame);
    // The graph: 400 x 100 pixels right of its labels.
    add("STATIC", "", IDC_GRAPH, 40, 14, 254, 60, SS_LEFT);
    add("STATIC", "&Mode", 845, 8, 78, 24, 8, label);
    const char* modes[5] = {"1 Delay", "Feedback", "Multi Tap", "Track Delay", "Reverb"};
    // The first button opens the radio group; the WS_GROUP of the delay fader below closes it, so
    // that the arrow keys stay among the five modes.
    for (int m = 0; m < 5; ++m) add("BUTTON", modes[m], IDC_MODE_FIRST + m, 12, 92 + 14 * m, 60, 10, radio | (m == 0 ? WS_GROUP : 0));
    add("STATIC", "Echo Delay / Re&v. Time", 849, 84, 78, 84, 8, label);
    add("STATIC", "", IDC_DELAY_FADER, 84, 90, 18, 70, skinned | WS_GROUP);
    add("STATIC", "BPM:", -1, 106, 92, 40, 8, label);
    add("EDIT", "", IDC_BPM, 106, 102, 64, 12, edit);
    add("STATIC", "M&illisec.:", -1, 106, 120, 40, 8, label);
    // For a drop-down list the height includes the opened list, hence 80 for a field one line
    // high.
    add("COMBOBOX", "", IDC_DELAY_COMBO, 106, 130, 64, 80, CBS_DROPDOWN | WS_VSCROLL | tab);
    add("STATIC", "&Wet / Dry Balance (%)", 847, 184, 78, 82, 8, label);
    add("STATIC", "", IDC_DECAY_FADER, 184, 90, 18, 70, skinned);
    add("STATIC", "Wet", -1, 206, 92, 30, 8, label);
    add("COMBOBOX", "", IDC_DECAY_COMBO, 206, 116, 60, 80, CBS_DROPDOWN | WS_VSCROLL | tab);
    add("STATIC", "Dry", -1, 206, 150, 30, 8, label);
    add("STATIC", "Reverb Prop&erties", 846, 8, 166, 64, 8, label);
    add("STATIC", "Room Size", -1, 12, 178, 70, 8, label);
    add("STATIC", "Large", -1, 12, 188, 26, 8, label);
    add("STATIC", "", IDC_ROOM_FADER, 38, 186, 18, 34, skinned);
    add("STATIC", "Small", -1, 12, 210, 26, 8, label);
    add("EDIT", "", IDC_ROOM_EDIT, 58, 196, 26, 12, edit);
    add("STATIC", "Reverb Color", -1, 90, 178, 80, 8, label);
    add("STATIC", "Bright", -1, 90, 188, 26, 8, label);
    add("STATIC", "", IDC_COLOUR_FADER, 116, 186, 18, 34, skinned);
    add("STATIC", "Dark", -1, 90, 210, 26, 8, label);
    add("EDIT", "", IDC_COLOUR_EDIT, 136, 196, 34, 12, edit);
    add("STATIC", "Presets", -1, 184, 170, 40, 8, label);
    add("COMBOBOX", "", IDC_PRESETS, 184, 180, 110, 100, CBS_DROPDOWNLIST | WS_VSCROLL | tab);
    add("BUTTON", "&Load", IDC_LOAD, 184, 196, 35, 12, push);
    add("BUTTON", "&Save", IDC_SAVE, 221, 196, 35, 12, push);
    add("BUTTON", "Delete", IDC_DELETE, 258, 196, 36, 12, push);
    add("BUTTON", "&Bypass", IDC_BYPASS, 184, 211, 50, 10, BS_AUTOCHECKBOX | tab);
    add("BUTTON", "Create Cop&y", IDC_COPY, 0, 0, 1, 1, BS_AUTOCHECKBOX);
    add("BUTTON", "&Play / Stop", IDC_PLAY, 6, 229, 60, 13, push);
    add("BUTTON", "&OK", IDOK, 130, 229, 52, 13, BS_DEFPUSHBUTTON | tab);
    add("BUTTON", "&Cancel", IDCANCEL, 186, 229, 52, 13, push);
    add("BUTTON", "&Help", IDC_HELP_BUTTON, 242, 229, 52, 13, push);
    host::RegisterDialog(nullptr, t);
  });
}

// Binds the skinned faders (their ranges and marks follow the mode) and
// the numeric edits of the BPM, the room size and the colour.
void AttachControls(Dialog& d, HWND w) {
  // Comes before Setup, which names these bitmaps by id.
  RegisterDialogSkinBitmaps();
  // The wrapper borrows the dialog's window; it must be detached again while the window is being
  // destroyed, before the Dialog object itself goes.
  d.owner.Attach(w);
  CWnd* owner = &d.owner;
  for (int id : {IDC_DELAY_FADER, IDC_DECAY_FADER, IDC_ROOM_FADER, IDC_COLOUR_FADER}) {
    RL_Fader* f = FaderOf(d, id);
    // The 100 passed as range is provisional: ShowValues, later in Init, sets the real one through
    // SetFader.
    if (f->SubclassDlgItem(static_cast<UINT>(id), owner))
      f->Setup(id, 100, FaderMark(d, id), 20, 0, owner, IDB_VFADER_THUMB, IDB_VFADER_THUMB_HOME, IDB_VFADER_TRACK,
               FADER_REPAINT_NOW, IDB_VFADER_OVERLAY, static_cast<COLORREF>(-1));
  }
  const struct {
    TWEdit* edit;
    int id;
    double step;
    const char* format;
  } edits[] = {{&d.bpmEdit, IDC_BPM, 1.0, "%.1f"},
               {&d.roomEdit, IDC_ROOM_EDIT, 1.0, "%.0f"},
               {&d.colourEdit, IDC_COLOUR_EDIT, 0.01, "%.2f"}};
  for (const auto& e : edits)
    if (e.edit->SubclassDlgItem(static_cast<UINT>(e.id), owner)) {
      // No limits of their own: leaving them applies the dialog's rules
      // (a room outside 10..50 becomes 20, a colour outside 0.01..1 0.75).
      e.edit->Setup(e.step, kEditNoLimit, kEditNoLimit, 0);
      e.edit->SetFormat(e.format);
    }
  // The buttons draw themselves on light grey; the frames in their styles.
  const int kButtons[] = {IDC_SAVE, IDC_LOAD, IDC_DELETE, IDC_PLAY, IDOK, IDCANCEL, IDC_HELP_BUTTON};
  // The lists here and below must not be longer than the arrays in Dialog, which have seven places
  // each.
  for (size_t i = 0; i < std::size(kButtons); ++i)
    d.buttons[i].Attach(kButtons[i], owner, RGB(192, 192, 192), RGB(0, 0, 0), RGB(160, 160, 160), 2, 0);
  const int kFrames[] = {844, 189, 176, 562, 182, 850, 1089};
  for (size_t i = 0; i < std::size(kFrames); ++i) d.frames[i].Attach(kFrames[i], owner, kFrames[i] == 1089 ? 4 : 1);
}

// The order matters: the controls are bound and the lists filled before ShowValues, which writes
// into them and, through Derive, into the track. Room and colour must be read from the reverb
// record before that too.
BOOL Init(Dialog& d, HWND w) {
  d.dialog = w;
  // The title names the mixer track it edits; processing may run.
  AppendEditModeToCaption(w, EDIT_MIXER_TRACK, d.trackIndex);
  g_KeepRunning = 1;
  AttachControls(d, w);
  ShowWindow(GetDlgItem(w, IDC_COPY), SW_HIDE);
  EnableWindow(GetDlgItem(w, IDC_COPY), FALSE);
  if (!d.echo) ShowWindow(GetDlgItem(w, IDC_BYPASS), SW_HIDE);
  // Ticked when the track's echo is switched off.
  CheckDlgButton(w, IDC_BYPASS, d.track && !(d.track->si_Effects.te_Flags & TE_ECHO_ON) ? BST_CHECKED : BST_UNCHECKED);
  d.v.room = d.reverb->rs_Build1 - 10.0f;
  d.v.colour = d.reverb->rs_Damping * 100.0f;
  for (const char* item : {"1000 ms", "500 ms", "200 ms"})
    SendDlgItemMessage(w, IDC_DELAY_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  for (const char* item : {"95 %", "80 %", "50 %"})
    SendDlgItemMessage(w, IDC_DECAY_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // At least 387 pixels wide.
  RECT r{};
  GetWindowRect(w, &r);
  if (r.right - r.left < 387) SetWindowPos(w, nullptr, 0, 0, 387, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  FillPresets(d);
  if (Reverb(d)) BuildReverbLines(d.reverb);
  ShowValues(d);
  return TRUE;
}

INT_PTR CALLBACK EchoProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer, which is why the
  // cases that use it test it.
  auto* d = reinterpret_cast<Dialog*>(GetWindowLongPtr(w, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(w, DWLP_USER, lParam);
      return Init(*reinterpret_cast<Dialog*>(lParam), w);
    case WM_PAINT: {
      if (!d) return FALSE;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      DrawEchoGraph(*d, dc);
      EndPaint(w, &ps);
      return TRUE;
    }
    case WM_VSCROLL:
      // lParam names the control that scrolled; it is null for a scroll bar of the window itself.
      if (d && lParam) OnFader(*d, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_DRAWITEM:
      // The colour buttons draw themselves.
      return ReflectDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)) ? TRUE : FALSE;
    case WM_MOUSEWHEEL:
      // To the control under the pointer: a fader steps, an edit counts.
      ForwardWheel(static_cast<short>(HIWORD(wParam)));
      return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG: {
      // The groups' captions in the heading colours.
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      // These ids are the headings of the mode, delay, balance and reverb groups in the template.
      const bool caption = msg == WM_CTLCOLORSTATIC && (id == 845 || id == 846 || id == 847 || id == 849);
      return AnswerDialogColour(msg, wParam, lParam, caption);
    }
    case WM_DESTROY:
      // The skinned controls go with their windows.
      if (d && d->owner.GetSafeHwnd()) d->owner.Detach();
      return FALSE;
    case WM_COMMAND:
      return d ? OnCommand(*d, LOWORD(wParam), HIWORD(wParam)) : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// Stores the values in the units shown to the user, so room 10 is written as 20 and colour 75 as
// 0.75. The mode goes under the key "Feedback". The room and colour keys are written for a reverb
// alone, and overwriting a file in another mode leaves its old ones in place.
bool WriteEchoPreset(const std::string& path, const EchoEdit& e) {
  const char* file = path.c_str();
  char text[64];
  bool ok = true;
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(e.delay));
  // The write stands before "&& ok", so one failed key does not keep the later ones from being
  // written.
  ok = WritePrivateProfileString(kSection, "Delay", text, file) && ok;
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(e.decay));
  ok = WritePrivateProfileString(kSection, "Decay", text, file) && ok;
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(e.mode));
  ok = WritePrivateProfileString(kSection, "Feedback", text, file) && ok;
  if (e.mode == ECHO_REVERB) {
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(e.room + 10.0f));
    ok = WritePrivateProfileString(kSection, "ReverbDelay", text, file) && ok;
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(e.colour / 100.0f));
    ok = WritePrivateProfileString(kSection, "ReverbCutOff", text, file) && ok;
  }
  return ok;
}

// Missing keys, or a missing file, give 250 ms, 0 % and mode 1 without any sign of failure. Values
// are returned as read; LoadPreset limits the mode and the echo delay. Outside mode Reverb, room
// and colour keep the initial values of EchoEdit.
EchoEdit ReadEchoPreset(const std::string& path) {
  EchoEdit e;
  const char* file = path.c_str();
  auto text = [&](const char* key, const char* def) {
    char buffer[64] = {};
    GetPrivateProfileString(kSection, key, def, buffer, sizeof buffer, file);
    return static_cast<float>(std::atof(buffer));
  };
  e.delay = text("Delay", "250");
  e.decay = static_cast<LONG>(text("Decay", "0"));
  e.mode = static_cast<LONG>(text("Feedback", "1"));
  if (e.mode == ECHO_REVERB) {
    e.room = text("ReverbDelay", "20") - 10.0f;
    e.colour = text("ReverbCutOff", "0.75") * 100.0f;
  }
  return e;
}

// Returns 1 after OK, which also counts as a project change, and 0 without a track, after Cancel
// or if the dialog cannot be opened.
int RunTrackEchoDialog(ProjektInfo* project, LONG index) {
  SampleInfo* track = project ? GetVipTrack(project, index) : nullptr;
  if (!track) return 0;
  RegisterTemplate();
  Dialog d;
  d.project = project;
  d.track = track;
  d.trackIndex = index;
  d.echo = &track->si_Effects.te_Echo;
  d.reverb = &track->si_Effects.te_Reverb;
  // What Cancel puts back.
  const float oldDelay = d.echo->es_DelayMs;
  const LONG oldLevel = d.echo->es_Level, oldMode = d.echo->es_Mode;
  const float oldRoom = d.reverb->rs_Build1, oldTime = d.reverb->rs_Build2, oldDry = d.reverb->rs_Dry,
              oldDamping = d.reverb->rs_Damping;
  const DWORD oldFlags = track->si_Effects.te_Flags;
  d.v.delay = d.echo->es_DelayMs > 0 ? d.echo->es_DelayMs : 250.0f;
  // A level of 32768 is 100 %. Rounding matters: 9830 comes to 29.998, which cutting would show as
  // 29 instead of 30.
  d.v.decay = static_cast<LONG>(std::lround(d.echo->es_Level * 100.0 / 32768.0));
  d.v.mode = std::clamp<LONG>(d.echo->es_Mode, 0, 4);
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_ECHO), nullptr, EchoProc,
                                   reinterpret_cast<LPARAM>(&d));
  if (r == IDOK) {
    ++project->pi_Changes;
    return 1;
  }
  d.echo->es_DelayMs = oldDelay;
  d.echo->es_Mode = oldMode;
  d.reverb->rs_Build1 = oldRoom;
  d.reverb->rs_Build2 = oldTime;
  d.reverb->rs_Dry = oldDry;
  d.reverb->rs_Damping = oldDamping;
  track->si_Effects.te_Flags = oldFlags;
  // Runs after the fields are back, because it works from them. The old level is handed over here
  // as a fraction, not assigned above.
  UpdateEchoParameters(d.echo, d.reverb, static_cast<float>(oldLevel / 32768.0), 0);
  return 0;
}

// Adapts the mixer control's callback to the dialog; whether it ended with OK makes no difference
// here.
void OnEchoEdit(SctrlControl*, ProjektInfo* project, SampleInfo*, int index, int, float) {
  RunTrackEchoDialog(project, index);
}
