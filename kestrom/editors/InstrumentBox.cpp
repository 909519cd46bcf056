#include "kestrom/editors/InstrumentBox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/editors/TrackInstruments.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int kMappedType = 5;
constexpr int kAudioType = 17;
constexpr int kWavePlayerType = 21;
constexpr int kWavePlayerClass = 30;
constexpr int kBoxWidth = 220;
constexpr int kTitleHeight = 16;

uint8_t* ObjectOf(int32_t number) {
  uint8_t* song = CurrentSong();
  if (!song || GetU32(song) != kSongMagic || number < 0) return nullptr;
  uint8_t* o = GetEnvObject(number);
  return o && o != NullObject(song) ? o : nullptr;
}

int TypeOf(const uint8_t* o) { return o ? o[EnvField::Type] : -1; }

std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int32_t gBoxObject = -1;

}  // namespace

int32_t& InstrumentBoxObject() { return gBoxObject; }

std::vector<InstrumentBoxRow> InstrumentBoxRows(int32_t number) {
  const int type = TypeOf(ObjectOf(number));
  if (type == 0 || type == kMappedType)
    return {{"Port", kFieldPort}, {"Chan", kFieldChannel}, {"Prg", kFieldProgram},
            {"Bank", kFieldBank}, {"Vol", kFieldVolume},   {"Pan", kFieldPan}};
  if (type == kAudioType)
    return {{"Chan", kFieldChannel}, {"Vol", kFieldVolume}, {"Pan", kFieldPan},
            {"Transp", kFieldTranspose}, {"Velocity", kFieldVelocity}};
  if (type == kWavePlayerType) return {{"Port", kFieldPort}, {"Chan", kFieldChannel}, {"Vol", kFieldVolume}, {"Pan", kFieldPan}};
  if (type < 0) return {};
  return {{"Transp", kFieldTranspose}};
}

int32_t InstrumentFieldValue(int32_t number, int field) {
  uint8_t* o = ObjectOf(number);
  if (!o) return 0;
  switch (field) {
    case kFieldPort: return o[EnvBody::Port];
    case kFieldChannel: return o[EnvBody::Channel];
    case kFieldProgram: return GetU16(o + EnvBody::Program);
    case kFieldBank: return (GetU16(o + EnvBody::Program) >> 8) & 0x3F;
    case kFieldVolume: return o[EnvBody::Volume] & 0x7F;
    case kFieldPan: return o[EnvBody::Pan] & 0x7F;
    case kFieldTranspose: return static_cast<int8_t>(o[EnvBody::Transpose]);
    case kFieldVelocity: return static_cast<int8_t>(o[EnvBody::VelocityOffset]);
    default: return 0;
  }
}

std::string InstrumentFieldText(int32_t number, int field) {
  uint8_t* o = ObjectOf(number);
  if (!o) return std::string();
  const int32_t v = InstrumentFieldValue(number, field);
  char text[64];
  switch (field) {
    case kFieldName: return Trimmed(GetObjectName(o));
    case kFieldPort: {
      bool open = false;
      const std::string name = PortName(v, &open);
      std::snprintf(text, sizeof text, "%d %s", static_cast<int>(v), name.c_str());
      break;
    }
    case kFieldChannel:
      if (v & 0x80) return "off";
      std::snprintf(text, sizeof text, "%d", static_cast<int>((v & 15) + 1));
      break;
    case kFieldProgram: {
      if (v & 0x80) return "off";
      const int bank = (v >> 8) & 0x3F;
      char bankText[8];
      if (bank) std::snprintf(bankText, sizeof bankText, "%3d ", bank - 1);
      else std::snprintf(bankText, sizeof bankText, "  - ");
      std::snprintf(text, sizeof text, "%s%d=%s", bankText, static_cast<int>((v & 0x7F) + 1),
                    Trimmed(GetProgramNameTable(number).c_str()).c_str());
      break;
    }
    case kFieldBank:
      if (!v) return "-";
      std::snprintf(text, sizeof text, "%d", static_cast<int>(v - 1));
      break;
    case kFieldTranspose:
    case kFieldVelocity: std::snprintf(text, sizeof text, "%+d", static_cast<int>(v)); break;
    default: std::snprintf(text, sizeof text, "%d", static_cast<int>(v)); break;
  }
  return std::string(text).substr(0, 32);
}

bool InstrumentValueOfText(int32_t number, int field, const char* text, int32_t* value) {
  if (!text || !ObjectOf(number)) return false;
  const char* p = text;
  while (*p == ' ') ++p;
  char* end = nullptr;
  const long first = std::strtol(p, &end, 10);
  if (end == p) return field == kFieldBank && *p == '-' ? (*value = 0, true) : false;
  switch (field) {
    case kFieldChannel:
      if (first < 1 || first > 16) return false;
      *value = static_cast<int32_t>(first - 1);
      return true;
    case kFieldProgram: {
      // "bank program" or a program alone; the bank bits stay without a bank.
      const char* q = end;
      while (*q == ' ') ++q;
      char* end2 = nullptr;
      const long second = std::strtol(q, &end2, 10);
      const int32_t word = InstrumentFieldValue(number, kFieldProgram);
      int bankBits = (word >> 8) & 0x3F;
      long program = first;
      if (end2 != q) {
        if (first < 0 || first > 62) return false;
        bankBits = static_cast<int>(first) + 1;
        program = second;
      }
      if (program < 1 || program > 128) return false;
      *value = (word & 0xC000) | (bankBits << 8) | static_cast<int32_t>(program - 1);
      return true;
    }
    case kFieldBank:
      if (first < 0 || first > 62) return false;
      *value = static_cast<int32_t>(first + 1);
      return true;
    case kFieldPort:
      if (first < 0 || first >= std::max(1, PortCount())) return false;
      *value = static_cast<int32_t>(first);
      return true;
    case kFieldTranspose:
    case kFieldVelocity:
      if (first < -64 || first > 63) return false;
      *value = static_cast<int32_t>(first);
      return true;
    default:
      if (first < 0 || first > 127) return false;
      *value = static_cast<int32_t>(first);
      return true;
  }
}

int32_t InstrumentFieldCallback(int32_t op, int32_t a, int32_t b, ParamDesc* desc, void* data) {
  const int field = desc ? desc->format : 0;
  const int32_t number = gBoxObject;
  switch (op) {
    case 128: {
      // The value as text in the field's font at its place.
      const std::string text = field == kFieldName ? Trimmed(data ? GetObjectName(static_cast<uint8_t*>(data)) : "")
                                                   : InstrumentFieldText(number, field);
      DrawString(a, b, text.substr(0, 32).c_str());
      return 0;
    }
    case 129: return InstrumentFieldValue(number, field);
    case 130:
      SendObjectParamChange(number, field, a);
      return 0;
    case 133: return field == kFieldName ? 1 : ByteFieldCallback(op, a, b, desc, data);
    case 134:
      switch (field) {
        case kFieldPort: return std::max(0, PortCount() - 1);
        case kFieldChannel: return 15;
        case kFieldBank: return 63;
        case kFieldProgram: return 127;
        default: return 127;
      }
    case 139: return 1;
    case 140: return 160;
    default: return ByteFieldCallback(op, a, b, desc, data);
  }
}

int EnterInstrumentText(int32_t number, int field, const char* text) {
  int32_t value = 0;
  if (!InstrumentValueOfText(number, field, text, &value)) return 0;
  // The bank goes out as part of the program word.
  ParamDesc desc;
  desc.flags = kFieldCallback;
  desc.format = static_cast<int16_t>(field == kFieldBank ? kFieldProgram : field);
  desc.callback = InstrumentFieldCallback;
  if (field == kFieldBank) value = (InstrumentFieldValue(number, kFieldProgram) & ~0x3F00) | (value << 8);
  const int32_t saved = gBoxObject;
  gBoxObject = number;
  InstrumentFieldCallback(130, value, 0, &desc, ObjectOf(number));
  gBoxObject = saved;
  return 1;
}

// ---- The box window ------------------------------------------------------------------

namespace {

struct BoxWindowState {
  int32_t object = -1;
  std::vector<InstrumentBoxRow> rows;
  std::vector<BoxRowPlace> places;
  int entryRow = -1;
  int openRow = -1;  // the row to open for typing at the next draw
  LabelRowPlace entryPlace;
  char entry[48] = {};
};
BoxWindowState gBox;

WindowRec* FindBoxWindow() { return FindProgramWindowOfClass(kObjectBoxClass); }

std::string RowText(const void* data) {
  const int field = static_cast<int>(reinterpret_cast<intptr_t>(data));
  return InstrumentFieldText(gBox.object, field);
}

void EntryDone() {
  const int row = gBox.entryRow;
  gBox.entryRow = -1;
  if (row >= 0 && row < static_cast<int>(gBox.rows.size()))
    EnterInstrumentText(gBox.object, gBox.rows[static_cast<size_t>(row)].field, gBox.entry);
  if (WindowRec* w = FindBoxWindow()) InvalidateRect(w->window, nullptr, FALSE);
}

void OpenEntry(int row) {
  if (row < 0 || row >= static_cast<int>(gBox.places.size()) || gBox.places[static_cast<size_t>(row)].y < 0) return;
  const BoxRowPlace& p = gBox.places[static_cast<size_t>(row)];
  LabelRowPlace place;
  place.x = p.valueX;
  place.y = p.y;
  place.width = p.valueWidth;
  place.height = p.height;
  place.fieldX = p.valueX;
  place.fieldWidth = p.valueWidth;
  gBox.entryPlace = place;
  std::snprintf(gBox.entry, sizeof gBox.entry, "%s",
                InstrumentFieldText(gBox.object, gBox.rows[static_cast<size_t>(row)].field).c_str());
  if (OpenRowEntry(place, gBox.entry, static_cast<int>(sizeof gBox.entry) - 1, EntryDone)) gBox.entryRow = row;
}

int32_t DrawBoxWindow(intptr_t, intptr_t, intptr_t) {
  KeepPortFont keep;
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  RECT client;
  GetClientRect(w->window, &client);
  TextFont(1);
  PaintRectInColor(0, 0, client.right, client.bottom, RGB(0xC8, 0xC8, 0xC8));
  uint8_t* o = ObjectOf(gBox.object);
  if (!o) return 0;
  gBox.rows = InstrumentBoxRows(gBox.object);
  std::vector<BoxRow> rows;
  for (const InstrumentBoxRow& r : gBox.rows)
    rows.push_back(BoxRow{r.label, 0, -18, 0, RowText});
  // Each row's data is its field code: the value text comes from the object.
  // The title names the object as the track list does ("*" names show
  // their program).
  std::string title = " " + Trimmed(InstrumentNameText(gBox.object, kBoxWidth).c_str());
  title[0] = static_cast<char>(0xFF);  // no row selected
  gBox.places.clear();
  // Rows read their field code through the data pointer's offset.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].offset = static_cast<int16_t>(gBox.rows[i].field);
  DrawParamBox(rows.data(), static_cast<int>(rows.size()), 4, 4, client.right - 8, nullptr, nullptr, title.c_str(),
               kTitleHeight, 0, &gBox.places, nullptr);
  // Drawn without data the values are blank: the rows draw them here.
  for (size_t i = 0; i < gBox.places.size(); ++i) {
    BoxRowPlace& p = gBox.places[i];
    if (p.y < 0) continue;
    p.shown = InstrumentFieldText(gBox.object, gBox.rows[i].field);
    PaintRectInColor(p.valueX, p.y + 1, p.valueWidth, p.height - 2, RGB(0xD8, 0xD8, 0xD8));
    DrawStringInColors(std::max(p.valueX + 1, p.valueX + p.valueWidth - StringWidth(p.shown.c_str()) - 2), p.y + 2,
                       p.shown.c_str(), RGB(0, 0, 0), RGB(0xD8, 0xD8, 0xD8));
  }
  if (gBox.openRow >= 0) {
    const int row = gBox.openRow;
    gBox.openRow = -1;
    OpenEntry(row);
  }
  return 0;
}

int32_t ClickBoxWindow(intptr_t x, intptr_t y, intptr_t) {
  for (size_t i = 0; i < gBox.places.size(); ++i) {
    const BoxRowPlace& p = gBox.places[i];
    if (p.y >= 0 && x >= p.valueX && x < p.valueX + p.valueWidth && y >= p.y && y < p.y + p.height) {
      OpenEntry(static_cast<int>(i));
      return 1;
    }
  }
  return 0;
}

int32_t ClosedBoxWindow(intptr_t, intptr_t, intptr_t) {
  InlineEdit().completion = nullptr;
  CloseInlineEdit();
  gBox.entryRow = -1;
  return 0;
}

}  // namespace

int OpenObjectBox(int32_t number, int screenX, int screenY, int entryRow) {
  if (!ObjectOf(number)) return 0;
  if (WindowRec* open = FindBoxWindow()) CloseProgramWindow(open);
  gBox = BoxWindowState{};
  gBox.object = number;
  gBox.rows = InstrumentBoxRows(number);
  gBoxObject = number;
  const int height = kTitleHeight + 16 * static_cast<int>(gBox.rows.size()) + 22;
  // Windows are placed in the frame's client area: the box's corner goes
  // to the mouse.
  POINT at{screenX, screenY};
  if (HWND client = MdiClientWindow()) ScreenToClient(client, &at);
  RECT rect{at.x, at.y, at.x + kBoxWidth, at.y + height};
  MoveRectOntoScreen(&rect);
  WindowRec* w = CreateProgramWindow(kWinThinFrame | kWinNoDocument, &rect, "Parameters", kObjectBoxClass, 0, 0);
  if (!w) return 0;
  SizeProgramWindow(w, kBoxWidth, height, true);
  w->slots[kSlotDraw] = DrawBoxWindow;
  w->slots[kSlotMouseDown] = ClickBoxWindow;
  w->slots[kSlotClosed] = ClosedBoxWindow;
  gBox.openRow = entryRow;
  InvalidateRect(w->window, nullptr, FALSE);
  return 1;
}

int TrackNameDoubleClick(int32_t number, int modifiers, int screenX, int screenY) {
  uint8_t* o = ObjectOf(number);
  if (!o) return 0;
  const int type = TypeOf(o);
  // The key map window is of the wave player object itself.
  if (type == kWavePlayerType) return OpenOrRaiseWindow(kWavePlayerClass, number, 0x105) ? 1 : 0;
  if (modifiers || type != 0) return OpenObjectBox(number, screenX, screenY, -1);
  // A plain instrument: its port first.
  return OpenObjectBox(number, screenX, screenY, 0);
}
