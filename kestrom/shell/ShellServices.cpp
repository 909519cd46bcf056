/*
 * Small services between the platform layer and the shell: the mouse position, delayed window
 * closing and a holding place for window update messages. A posted update waits in a static
 * vector, together with the song that was current at that moment, until MoveUpdatesToQueue passes
 * the batch on in posting order and empties the vector. Closing goes through the job ring with the
 * window's handle as key, so the post and the query for a waiting close find the same job.
 */
#include "kestrom/shell/ShellServices.h"

#include <cstdio>
#include <string>

#include "host/kernel/Time.h"
#include "host/user/Input.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/UpdateMessages.h"

int8_t& PrefsLanguageByte() { return *reinterpret_cast<int8_t*>(PrefsBlock() + kPrefsLanguage); }

// ---- Drawing helpers of the port --------------------------------------------------

void EraseOrPaint(int x, int y, int w, int h) {
  if (TextHighlight() > 0 || Port().inverse)
    PaintRect(x, y, w, h);
  else
    EraseRect(x, y, w, h);
}

POINT GetMousePos() {
  POINT p{0, 0};
  GetCursorPos(&p);
  if (WindowRec* w = CurrentWindow()) {
    ScreenToClient(w->window, &p);
    Mouse().point = p;
  }
  // Without a current window the point stays in screen coordinates and Mouse().point keeps its old
  // value.
  MouseX() = static_cast<int16_t>(p.x);
  MouseY() = static_cast<int16_t>(p.y);
  return p;
}

int32_t FrontViewFlags() { return 0; }

namespace {
void CloseWindowJob(intptr_t hwnd, intptr_t, intptr_t) {
  // The record is looked up again when the job runs, as the window may have gone since the post.
  if (WindowRec* w = WindowRecFromHwnd(reinterpret_cast<HWND>(hwnd))) CloseProgramWindow(w);
}
}  // namespace

void CloseCurrentWindowLater(WindowRec* window) {
  if (window) PostJob(CloseWindowJob, reinterpret_cast<intptr_t>(window->window), 0, 0);
}

bool CloseWindowLaterPending(WindowRec* window) {
  return window && HasPendingJob(CloseWindowJob, reinterpret_cast<intptr_t>(window->window));
}

int32_t TicksPerBar(int32_t) { return 3840; }

uint32_t SysTicks() { return GetTickCount() / 5; }

std::vector<UpdateMessage>& UpdateQueue() {
  static std::vector<UpdateMessage> queue;
  return queue;
}

UpdateMessage* PostUpdateEx(int16_t code, void* window, int32_t sequence, const void* object1,
                            const void* object2) {
  std::vector<UpdateMessage>& q = UpdateQueue();
  const auto& source = updates::CurrentSongSource();
  q.push_back({code, window, sequence, object1, object2, source ? source() : nullptr});
  // The pointer holds only until the next post, which may move the vector's storage, or until the
  // queue is emptied.
  return &q.back();
}

void MoveUpdatesToQueue() {
  std::vector<UpdateMessage>& q = UpdateQueue();
  for (const UpdateMessage& m : q)
    updates::PostUpdateForSong(m.code, m.window, m.song, m.sequence, m.object1, m.object2);
  q.clear();
}
