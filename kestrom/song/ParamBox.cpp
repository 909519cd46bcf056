/*
 * Sums up the selected launches of one folder in a single record, keeps a copy of it in the
 * folder's header, and turns an edit of one row into a change of those launches.
 * CollectLaunchParams fills gBox and gBoxFolder, and the text and drawing functions read the box
 * back. EditParamRow finds the folder, refills the box when it is stale, and then either hands
 * over to ChangeParamValue or, with nothing selected, edits gDefaults. The refill has to come
 * before the edit, because a relative change is measured from the value the box shows.
 */
#include "kestrom/song/ParamBox.h"
#include "kestrom/song/Quantize.h"

#include "kestrom/song/Quantize.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"
#include "kestrom/song/WindowState.h"

namespace {

// The order must match enum Row: both the table and the switches over a row go by position. Only
// the quantize row carries kValueAbsolute, so its value is passed on as it stands while the other
// rows normally pass a difference.
constexpr ParamRow kRows[kParamRowCount] = {
    {"Qua", kVcQuantize | kValueAbsolute},
    {"Loop", kVcLoop},
    {"Transpose", kVcTranspose},
    {"Velocity", kVcVelocity},
    {"Dynamics", kVcDynamics},
    {"Gate Time", kVcGate},
    {"Delay", kVcDelay},
};
enum Row : int { kRowQua, kRowLoop, kRowTranspose, kRowVelocity, kRowDynamics, kRowGate, kRowDelay };

constexpr int kNeutralScale = 6;  // gate time and dynamics that change nothing

BoxRecord gBox;
ExtendedBox gExtended;
BoxRecord gDefaults;
bool gChanged = false;
int gUndoRow = -1;  // the row whose changes the current undo step covers
int32_t gBoxFolder = -1;  // the folder the box was filled for
ParamBoxPlace gPlace;

// A sequence number has to be a non-negative multiple of 4, and the slot must hold something other
// than the song's null object. The functions below run this test before they use GetSeq on a
// number from outside.
bool SeqExists(int32_t sequence) {
  uint8_t* song = CurrentSong();
  if (!song || sequence < 0 || sequence % 4 != 0) return false;
  uint8_t* seq = GetSeq(sequence);
  return seq && seq != NullObject(song);
}

// Null both for region launches and for launches whose sequence number leads nowhere, so callers
// test the result before reading sequence fields.
uint8_t* LaunchedSeq(const uint8_t* e) {
  if (e[0] != kStatusLaunch) return nullptr;
  const int32_t n = Get16(e + 12);
  return SeqExists(n) ? GetSeq(n) : nullptr;
}

bool IsBoxLaunch(const uint8_t* e) { return e[0] == kStatusLaunch || e[0] == kStatusRegionLaunch; }

// Byte 0 is the lowest. Setting byte 3 of 0x80000000 to 0x86 gives 0x86000000, the other three
// bytes staying as they were.
void SetByte(uint32_t& params, int byte, uint8_t v) {
  params = (params & ~(0xFFu << (8 * byte))) | (static_cast<uint32_t>(v) << (8 * byte));
}

// Adds one more selected launch to the summary.
void Compare(BoxRecord& box, const uint8_t* e) {
  // A region has its own delay at 18, where a sequence launch keeps velocity and transposition, so
  // it must leave before the comparisons below read those bytes.
  if (e[0] == kStatusRegionLaunch) {
    if (!(box.differs & kDiffDelay) && Get16(e + 18) != box.delay) {
      box.differs |= kDiffDelay;
      box.delay = 0;
    }
    return;
  }
  const uint8_t* seq = LaunchedSeq(e);
  // A row stays on its neutral value once its bit is set, and later launches cannot bring a real
  // value back. With transpositions 12, 7 and 12 the second launch sets the bit and the row shows
  // 0 from then on.
  auto differ = [&](uint16_t bit, bool same, auto neutral) {
    if (box.differs & bit || same) return;
    box.differs |= bit;
    neutral();
  };
  // The neutral gate byte is 0x86: bit 7 is set and the low nibble is 6. The dynamics case keeps
  // its upper nibble instead, since only the low one is the row's value.
  differ(kDiffGate, (e[21] & 0x0F) == box.Gate(), [&] { SetByte(box.params, 3, static_cast<uint8_t>(0x80 | kNeutralScale)); });
  differ(kDiffDynamics, (e[20] & 0x0F) == box.Dynamics(), [&] {
    SetByte(box.params, 2, static_cast<uint8_t>(((box.params >> 16) & 0xF0) | kNeutralScale));
  });
  differ(kDiffTranspose, static_cast<int8_t>(e[19]) == box.Transpose(), [&] { SetByte(box.params, 1, 0); });
  differ(kDiffVelocity, static_cast<int8_t>(e[18]) == box.Velocity(), [&] { SetByte(box.params, 0, 0); });
  differ(kDiffLoop, ((e[5] & 0x02) != 0) == box.Loop(), [&] { box.byte7 &= static_cast<uint8_t>(~0x02); });
  // Quantize and delay belong to the launched sequence, not to the launch, so a launch without an
  // existing sequence leaves both rows as they are.
  if (seq) {
    differ(kDiffQuantize, Get16(seq + SeqField::Quantize) == box.quantize, [&] { box.quantize = 0; });
    differ(kDiffDelay, Get16(seq + 70) == box.delay, [&] { box.delay = 0; });
  }
}

// Fills bytes 90 to 117 and puts the count at 118. LoadFromFolder must use the same offsets. The
// fields sequence and differs have no place in the header, so a record read back lacks them.
void StoreInFolder(const BoxRecord& b, uint8_t* h) {
  Put32(h + 90, static_cast<uint32_t>(b.quantize));
  for (int i = 0; i < 3; ++i) Put32(h + 94 + 4 * i, static_cast<uint32_t>(b.words[i]));
  Put16(h + 106, static_cast<uint16_t>(b.short76));
  Put16(h + 108, static_cast<uint16_t>(b.delay));
  h[110] = b.flags;
  h[111] = b.byte7;
  Put32(h + 112, b.params);
  Put16(h + 116, static_cast<uint16_t>(b.short22));
  Put16(h + kBoxCountOffset, static_cast<uint16_t>(b.count));
}

void LoadFromFolder(BoxRecord& b, const uint8_t* h) {
  b.quantize = Get32(h + 90);
  for (int i = 0; i < 3; ++i) b.words[i] = Get32(h + 94 + 4 * i);
  b.short76 = Get16(h + 106);
  b.delay = Get16(h + 108);
  b.flags = h[110];
  b.byte7 = h[111];
  b.params = GetU32(h + 112);
  b.short22 = Get16(h + 116);
  b.count = Get16(h + kBoxCountOffset);
}

// The box's value of a row set on a record (the defaults' edit).
void SetRowValue(BoxRecord& b, int row, int32_t v) {
  switch (row) {
    case kRowQua: b.quantize = std::clamp(v, QuantizeRange().low, QuantizeRange().high); break;
    case kRowLoop: b.byte7 = static_cast<uint8_t>(v ? (b.byte7 | 0x02) : (b.byte7 & ~0x02)); break;
    // A negative value is stored as its two's complement byte, -12 as 0xF4, and Transpose() and
    // Velocity() widen it again with its sign. The limit of 96 either way fits a signed byte.
    case kRowTranspose: SetByte(b.params, 1, static_cast<uint8_t>(std::clamp(v, -96, 96))); break;
    case kRowVelocity: SetByte(b.params, 0, static_cast<uint8_t>(std::clamp(v, -96, 96))); break;
    case kRowDynamics:
      SetByte(b.params, 2, static_cast<uint8_t>(((b.params >> 16) & 0xF0) | std::clamp(v, 0, 15)));
      break;
    // Bit 7 of the gate byte is forced on and bits 4 to 6 are kept, so only the low nibble
    // changes.
    case kRowGate: SetByte(b.params, 3, static_cast<uint8_t>(0x80 | ((b.params >> 24) & 0x70) | std::clamp(v, 0, 15))); break;
    // The limits are in stored units, ten to one shown, so the field ranges from -99 to 999.
    case kRowDelay: b.delay = static_cast<int16_t>(std::clamp(v, -999, 9999)); break;
    default: break;
  }
}

// New launches take the defaults' flags and parameters.
void DefaultsToNewLaunches() {
  LaunchDefaults& d = DefaultLaunchParams();
  // The box record carries bit 31 set, and new launches must get their parameters without it.
  d.params = gDefaults.params & 0x7FFFFFFFu;
  d.lastShort = static_cast<uint16_t>(gDefaults.short22);
  d.flags = gDefaults.flags;
}

// Without an editor window the song's root folder stands in, and without a song the constant
// kRootFolder.
int32_t WindowSeq() {
  EditorWindow* w = CurrentEditorWindow();
  if (w) return w->Seq();
  uint8_t* song = CurrentSong();
  return song ? Get32(song + SongField::RootFolder) : kRootFolder;
}

}  // namespace

const ParamRow& ParamRowAt(int row) { return kRows[std::clamp(row, 0, kParamRowCount - 1)]; }
BoxRecord& ParamBox() { return gBox; }
ExtendedBox& ExtendedParamBox() { return gExtended; }
BoxRecord& DefaultBoxRecord() { return gDefaults; }
bool& BoxChanged() { return gChanged; }
ParamBoxPlace& ParamBoxPosition() { return gPlace; }

// The box is cleared before the test, so a null pointer or a folder leaves all zeros and Any()
// returns false.
void SetExtendedBox(const uint8_t* seq) {
  gExtended = ExtendedBox{};
  if (!seq || (seq[SeqField::FolderFlags] & kFolderBit)) return;
  gExtended.short94 = Get16(seq + 94);
  gExtended.int102 = Get32(seq + 102);
  const int16_t s90 = Get16(seq + 90);
  // A value out of range is dropped, not limited: 4000 becomes 0, not 3840.
  gExtended.short90 = (s90 < -3840 || s90 > 3840) ? 0 : s90;
  gExtended.short116 = Get16(seq + 116);
  gExtended.byte106 = seq[106];
  gExtended.byte107 = seq[107];
}

// Overwrites only what the launch can supply. For a region, or a launch whose sequence does not
// exist, the remaining fields keep what the caller put there, so the record should start out as
// the defaults.
int CopyLaunchParams(BoxRecord& box, const uint8_t* e, int first) {
  box.flags = e[4];
  box.short22 = Get16(e + 22);
  if (e[0] == kStatusRegionLaunch) {
    box.sequence = 0;
    box.delay = Get16(e + 18);
    box.byte7 = e[5];
    box.differs |= kDiffRegion;
    return first;
  }
  const uint8_t* seq = LaunchedSeq(e);
  box.sequence = Get16(e + 12);
  box.params = GetU32(e + 18);
  // Bit 3 is taken from the sequence's byte 67 and replaces the launch's own bit. With no sequence
  // it is 0.
  box.byte7 = static_cast<uint8_t>((e[5] & ~0x08) | (seq ? (seq[67] & 0x08) : 0));
  if (!seq) return first;
  box.quantize = Get16(seq + SeqField::Quantize);
  for (int i = 0; i < 3; ++i) box.words[i] = Get32(seq + 64 + 4 * i);
  box.short76 = Get16(seq + 76);
  box.delay = Get16(seq + 70);
  if (seq[SeqField::FolderFlags] & kFolderBit) return first;
  SetExtendedBox(seq);
  return 2;
}

// Works in one of three ways: a plain sequence is shown through its launch in the parent, a single
// newly selected launch is added to the existing summary, and otherwise the folder's events are
// scanned afresh. Null means the sequence does not exist, and the box is then unchanged.
BoxRecord* CollectLaunchParams(int32_t sequence, uint8_t* launch) {
  if (sequence == -1) sequence = WindowSeq();
  if (!SeqExists(sequence)) return nullptr;
  if (!IsFolder(sequence)) {
    // A plain sequence in its own window: its launch in its parent.
    BoxRecord box = gDefaults;
    box.differs = 0;
    gExtended = ExtendedBox{};
    if (uint8_t* l = FindParentLaunch(sequence)) {
      CopyLaunchParams(box, l, 0);
      box.count = 1;
      // The box now belongs to the parent folder, not to the sequence asked for, which is what
      // EditParamRow compares with later.
      gBoxFolder = FoundParent();
    } else {
      box.count = 0;
      gBoxFolder = -1;
    }
    gBox = box;
    return &gBox;
  }
  uint8_t* list = ObjectEvents(GetSeq(sequence));
  BoxRecord box;
  if (launch && IsSelected(launch) && IsBoxLaunch(launch) && gBox.count > 0) {
    // One more launch added to the summary.
    box = gBox;
    // The launch must not be in the count yet, because it is raised below without a check. The
    // header has no sequence or differs, so those two come from the current box.
    LoadFromFolder(box, GetSeq(sequence));
    box.sequence = gBox.sequence;
    box.differs = gBox.differs;
    Compare(box, launch);
    ++box.count;
  } else {
    box = gDefaults;
    box.differs = 0;
    box.count = 0;
    gExtended = ExtendedBox{};
    bool extended = false;
    for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
      if (!IsBoxLaunch(e) || !IsSelected(e)) continue;
      // The first selected launch sets the values and the later ones are only compared with it, so
      // event order decides which sequence the record names.
      if (box.count == 0) {
        box.differs = 0;
        extended = CopyLaunchParams(box, e, 0) == 2;
      } else {
        Compare(box, e);
        // The extended box comes from the first selected launch that leads to a plain sequence. If
        // a region and a folder launch come first, the third launch can still fill it.
        if (!extended && e[0] == kStatusLaunch) {
          const uint8_t* seq = LaunchedSeq(e);
          if (seq && !(seq[SeqField::FolderFlags] & kFolderBit)) {
            SetExtendedBox(seq);
            extended = true;
          }
        }
      }
      ++box.count;
    }
  }
  // With nothing selected this writes the defaults with a count of 0, so the header does not keep
  // an earlier selection's summary.
  StoreInFolder(box, GetSeq(sequence));
  gBox = box;
  gBoxFolder = sequence;
  return &gBox;
}

// Loading replaces just the fields kept in the header, while sequence, differs and gBoxFolder
// stay, so the folder should be the one the box already shows.
void SyncBoxWithFolder(bool toBox, int32_t folder) {
  if (!SeqExists(folder)) return;
  // A plain sequence has no such record in its header, so the box is collected again whichever
  // direction was asked for.
  if (!IsFolder(folder)) {
    CollectLaunchParams(folder, nullptr);
  } else if (toBox) {
    LoadFromFolder(gBox, GetSeq(folder));
  } else {
    StoreInFolder(gBox, GetSeq(folder));
  }
  gChanged = false;
}

int32_t ParamRowValue(const BoxRecord& b, int row) {
  switch (row) {
    case kRowQua: return b.quantize;
    case kRowLoop: return b.Loop() ? 1 : 0;
    case kRowTranspose: return b.Transpose();
    case kRowVelocity: return b.Velocity();
    case kRowDynamics: return b.Dynamics();
    case kRowGate: return b.Gate();
    case kRowDelay: return b.delay;
    default: return 0;
  }
}

int32_t ChangeParamValue(int row, int code, int32_t folder, int32_t value, int32_t old) {
  // One undo step covers the changes of one row in a row; any other undo
  // step in between starts a new one.
  if (row != gUndoRow || UndoState().type != kUndoAudioAndLaunches || UndoState().first != folder) {
    SetUndoLabel("Parameter Change");
    // When the undo step cannot be made, nothing is changed and the field goes back to its old
    // value. gUndoRow is set only after success, so the next attempt tries to make the step again.
    if (MakeUndoOne(kUndoAudioAndLaunches, folder) != 0) return old;
    gUndoRow = row;
  }
  const bool absolute = (code & kValueAbsolute) != 0;
  // A relative edit sends the distance and shows what ValueChangeApplied reports. Going from 10 to
  // 15 sends 5, and if 3 is reported the field shows 13.
  SeqValueChange(folder, absolute ? value : value - old, code);
  const int32_t applied = ValueChangeApplied();
  const int32_t shown = absolute ? applied : old + applied;
  RefreshSongCache();
  // The reset touches the extended values too, so the box is collected again first. The row is set
  // after that, or the refill would overwrite it.
  if (ResetQuantizeModifiers()) CollectLaunchParams(folder, nullptr);
  SetRowValue(gBox, row, shown);
  SyncBoxWithFolder(false, folder);
  return shown;
}

// Returns what the field should show, which can differ from the value typed in.
int32_t EditParamRow(int32_t value, int row, int modifiers) {
  int code = ParamRowAt(row).code;
  if (modifiers & (4 | 8)) code |= kValueAbsolute;
  EditorWindow* window = CurrentEditorWindow();
  int32_t folder = WindowSeq();
  if (!SeqExists(folder)) return value;
  if (!IsFolder(folder)) {
    // A sequence that no folder launches has nothing to edit, so the shown value comes back
    // unchanged. Otherwise its launch is selected in the parent and the edit goes on there as for
    // a selected launch.
    if (!FindParentLaunch(folder)) return ParamRowValue(gBox, row);
    // The parent is read before SelectParentLaunch runs, so the number belongs to the search just
    // made.
    const int32_t parent = FoundParent();
    SelectParentLaunch(folder, 3);
    folder = parent;
  }
  // The box shows what the field edits; it is refilled when it shows another
  // folder or another selection.
  int selected = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e))
    selected += IsBoxLaunch(e) && IsSelected(e) ? 1 : 0;
  if (gBoxFolder != folder || selected != gBox.count) CollectLaunchParams(folder, nullptr);
  // Must follow the refill above: a stale old value would give a wrong difference for every
  // selected launch.
  const int32_t old = ParamRowValue(gBox, row);
  // The question comes up just for an absolute quantize edit in the arrange window, and only if
  // some extended value is non-zero. Button 2 is Reset.
  if ((code & 0xFF) == kVcQuantize && (code & kValueAbsolute) && window && window->Kind() == kArrangeKind &&
      gExtended.Any()) {
    if (AlertBox(1, "[1][Reset Quantize Modifier|values? (In 'Extended|Sequence Parameters')][Keep|Reset]") == 2)
      ResetQuantizeModifiers() = true;
  }
  int32_t shown;
  if (gBox.count > 0) {
    shown = ChangeParamValue(row, code, folder, value, old);
  } else {
    // Nothing selected: the defaults for new launches change.
    SetRowValue(gDefaults, row, value);
    // The defaults go to the new-launch settings first. Collecting then copies them into the box
    // and the folder header, so the value returned is the limited one.
    DefaultsToNewLaunches();
    CollectLaunchParams(folder, nullptr);
    shown = ParamRowValue(gBox, row);
  }
  // The answer holds for one edit. Left set, it would make the next change reset the modifiers
  // without asking.
  ResetQuantizeModifiers() = false;
  PostCurrentWindowChange(code);
  return shown;
}

void SelectParamRow(EditorWindow& window, int row) {
  // Bit 7 of the row byte has another use and is preserved. CurrentParamRow masks it off.
  window.state[WinField::RowByte] =
      static_cast<uint8_t>((window.state[WinField::RowByte] & 0x80) | (std::clamp(row, 0, kParamRowCount - 1) & 0x7F));
  RedrawParamBox(0);
}

int CurrentParamRow(const EditorWindow& window) { return window.state[WinField::RowByte] & 0x7F; }

// The item is counted from the middle of the list. TransposeItemChoice subtracts 4 first, so its
// item 0 gives 48, item 4 gives 0 and item 8 gives -48.
int32_t TransposeItemValue(int item) { return -12 * item; }
// The reverse of the division in ParamRowText: 25 in the field is stored as 250.
int32_t DelayFieldToStored(int32_t shown) { return 10 * shown; }

std::string BoxHeaderText(const BoxRecord& b) {
  if (b.count <= 0) return " MIDI THRU";
  if (b.count == 1) {
    if (!SeqExists(b.sequence) || b.sequence == 0) return std::string();
    const char* name = reinterpret_cast<const char*>(GetSeq(b.sequence) + SeqField::Name);
    // A name may fill all its kSeqNameLength bytes without a terminator, so the length has to be
    // bounded.
    std::string s(name, strnlen(name, kSeqNameLength));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  char text[16] = "    selected";
  char count[8];
  std::snprintf(count, sizeof count, "%2d", std::min<int>(b.count, 99));
  // Two characters go over the leading blanks without the terminator, so 5 reads " 5  selected".
  // The cap at 99 keeps the count to two digits.
  std::memcpy(text, count, 2);
  return text;
}

std::string ParamRowText(const BoxRecord& b, int row, bool) {
  const int32_t v = ParamRowValue(b, row);
  char text[16] = "";
  switch (row) {
    case kRowQua: {
      std::string t = QuantizeFieldText(v);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      return t;
    }
    case kRowLoop: return v ? "On" : "Off";
    case kRowTranspose:
    case kRowVelocity:
      if (v > 0) std::snprintf(text, sizeof text, "+%d", static_cast<int>(v));
      else std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
      return text;
    case kRowDelay:
      // Kept in tenths.
      if (v == 0) return std::string();
      // The division cuts toward zero: 255 shows as 25, and 5 shows as 0 although the delay is not
      // blank.
      std::snprintf(text, sizeof text, "%d", static_cast<int>(v / 10));
      return text;
    default:
      std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
      return text;
  }
}

void DrawBoxHeader(int x, int y, const BoxRecord& b) { DrawString(x, y, BoxHeaderText(b).c_str()); }

void DrawParamList(int x, int y, const BoxRecord& b) {
  // The cell width counts as at least 1, so values never start at the same x as the labels.
  const int valueX = x + 10 * std::max(1, Port().cellWidth);
  for (int row = 0; row < kParamRowCount; ++row) {
    const int rowY = y + row * gPlace.rowHeight;
    DrawString(x, rowY, kRows[row].label);
    DrawString(valueX, rowY, ParamRowText(b, row, false).c_str());
  }
}

void DrawLongParamList(int x, int y, const BoxRecord& b, const ExtendedBox& extended) {
  const int valueX = x + 10 * std::max(1, Port().cellWidth);
  for (int row = 0; row < kLongParamRowCount; ++row) {
    const int rowY = y + row * gPlace.rowHeight;
    DrawString(x, rowY, LongParamRowLabel(row));
    DrawString(valueX, rowY, LongParamRowText(b, extended, row).c_str());
  }
}

const char* LongParamRowLabel(int row) {
  static const char* const kExtendedLabels[kLongParamRowCount - kParamRowCount] = {
      "Q-Mod 1", "Q-Mod 2", "Q-Mod 3", "Q-Mod 4", "Q-Mod 5", "Q-Mod 6"};
  if (row < kParamRowCount) return ParamRowAt(row).label;
  // Rows 7 to 12 map to labels 0 to 5, and a larger row gets the last label.
  return kExtendedLabels[std::min(row, kLongParamRowCount - 1) - kParamRowCount];
}

int32_t ExtendedRowValue(const ExtendedBox& x, int row) {
  switch (row - kParamRowCount) {
    case 0: return x.short94;
    case 1: return x.int102;
    case 2: return x.short90;
    case 3: return x.short116;
    case 4: return x.byte106;
    case 5: return x.byte107;
    default: return 0;
  }
}

std::string LongParamRowText(const BoxRecord& b, const ExtendedBox& extended, int row) {
  if (row < kParamRowCount) return ParamRowText(b, row, false);
  return std::to_string(ExtendedRowValue(extended, row));
}

std::string TransposeItemText(int item) {
  const int32_t v = TransposeItemChoice(item);
  return v > 0 ? "+" + std::to_string(v) : std::to_string(v);
}

// Item 0 is the top of the list (+48); the middle item transposes nothing.
int32_t TransposeItemChoice(int item) { return TransposeItemValue(std::clamp(item, 0, kTransposeItems - 1) - 4); }

void RedrawParamBox(int flags) {
  DrawBoxHeader(gPlace.x, gPlace.y, gBox);
  if (!(flags & 1)) DrawParamList(gPlace.x, gPlace.y + gPlace.rowHeight, gBox);
}

void PostCurrentWindowChange(int code) {
  // Masking the code drops kValueAbsolute, so receivers see the same code for absolute and
  // relative changes.
  EditorWindow* w = CurrentEditorWindow();
  // The message's first word carries the code's low byte.
  PostUpdateEx(1030, nullptr, w ? w->Seq() : -4, reinterpret_cast<const void*>(static_cast<intptr_t>(code & 0xFF)),
               nullptr);
}
