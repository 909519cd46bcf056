#include "kestrom/shell/EditorWindows.h"

#include <cstring>
#include <string>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/song/SongBlock.h"

namespace {

struct EditorClass {
  int classNumber;
  uint16_t classWord;
  int x, y, width, height;
  uint32_t style;
};

// The classes the start of a song opens.
constexpr EditorClass kClasses[] = {
    {kArrangeClass, kArrangeClassWord, 10, 44, 800, 440, 0x20080008},
    {kTransportClass, kTransportClassWord, 5, 560, 250, 75, 0x805F0808},
};

const EditorClass* FindClass(int classNumber) {
  for (const EditorClass& c : kClasses)
    if (c.classNumber == classNumber) return &c;
  return nullptr;
}

int32_t MayClose(intptr_t, intptr_t, intptr_t) { return 1; }

int32_t Activated(intptr_t, intptr_t, intptr_t) {
  if (WindowRec* w = CurrentWindow(); w && w == ActiveChildWindow()) MakeDocumentCurrent(CurrentDocument());
  return 0;
}

// The editors draw their views into these windows; until then the client
// area shows the back colour.
int32_t Draw(intptr_t, intptr_t, intptr_t) {
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  RECT r;
  GetClientRect(w->window, &r);
  NormalBackColor();
  EraseRect(0, 0, r.right, r.bottom);
  return 0;
}

// The title of a song window: the name of the folder it shows (at most 32
// characters, trailing blanks removed) and the window kind, so that the
// window list names the window and the song items name the song.
std::string SongWindowTitle(int classNumber) {
  std::string title;
  if (uint8_t* song = CurrentSong()) {
    const uint8_t* root = GetSeq(Get32(song + SongField::RootFolder));
    if (root && root != NullObject(song)) {
      const char* name = reinterpret_cast<const char*>(root + SeqField::Name);
      title.assign(name, strnlen(name, kSeqNameLength));
      while (!title.empty() && title.back() == ' ') title.pop_back();
    }
  }
  if (title.empty())
    if (Handle doc = CurrentDocument()) title = Doc(doc)->fileSpec.name;
  if (classNumber == kArrangeClass) title += " Arrange";
  return title;
}

}  // namespace

WindowRec* OpenWindowByClass(uint16_t classWord, int32_t sequence) {
  const EditorClass* c = FindClass(classWord & 0x13F);
  if (!c) {
    AlertBox(1, "[1][Sorry|Window not available][OK]");
    return nullptr;
  }
  if ((c->classWord & 0x2000) && !CurrentSong()) return nullptr;
  (void)sequence;
  std::string title;
  if (c->classWord & 0x2000) title = SongWindowTitle(c->classNumber);
  RECT rect{c->x, c->y, c->x + c->width, c->y + c->height};
  WindowRec* w = CreateProgramWindow(c->style, &rect, title.c_str(), c->classNumber, 0, 0);
  if (!w) return nullptr;
  w->slots[kSlotCloseQuery] = MayClose;
  w->slots[kSlotActivate] = Activated;
  w->slots[kSlotDraw] = Draw;
  InvalidateRect(w->window, nullptr, FALSE);
  return w;
}

WindowRec* OpenOrRaiseWindow(int classNumber, int32_t sequence, uint32_t) {
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
    if (w->classNumber == classNumber) {
      SelectProgramWindow(w);
      return w;
    }
  if (const EditorClass* c = FindClass(classNumber)) OpenWindowByClass(c->classWord, sequence);
  return nullptr;
}
