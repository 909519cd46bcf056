// A frame window holding one rich text field (the kind the song's text
// windows use), for the end-to-end test: it prints where the field's text
// and its Bold and colour buttons are (in the frame's client coordinates) and, when the
// frame is closed, the field's text and the RTF of its stored form.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/RichText.h"
#include "kestrom/platform/TextEdit.h"

namespace {

TEField gField = nullptr;

// The frame's X window is its client area.
POINT InFrame(HWND frame, HWND child, POINT p) {
  ClientToScreen(child, &p);
  ScreenToClient(frame, &p);
  return p;
}

void PrintPlaces(HWND frame) {
  RichTextRecord* r = RichRecordOf(gField);
  auto buttonAt = [&](int command) {
    RECT button{};
    LRESULT index = SendMessage(r->toolbar, TB_COMMANDTOINDEX, static_cast<WPARAM>(command), 0);
    SendMessage(r->toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
    return InFrame(frame, r->toolbar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  };
  const POINT bold = buttonAt(kRichCmdBold), colour = buttonAt(kRichCmdColour);
  POINT text = InFrame(frame, r->edit, POINT{40, 20});
  std::printf("bold %ld %ld\ncolour %ld %ld\ntext %ld %ld\n", static_cast<long>(bold.x), static_cast<long>(bold.y),
              static_cast<long>(colour.x), static_cast<long>(colour.y), static_cast<long>(text.x),
              static_cast<long>(text.y));
  std::fflush(stdout);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE && gField) {
    std::printf("text=%s\n", *TEGetText(gField));
    int32_t size = 0, kind = 0;
    TEStyleDataSize(gField, &size, &kind);
    std::vector<char> data(static_cast<size_t>(size) + 1, '\0');
    TEGetStyleData(gField, data.data(), size);
    // The RTF ends where the padding or the trailer begins.
    std::string rtf(data.data(), static_cast<size_t>(std::max<int32_t>(0, size - kRichTrailerSize)));
    rtf.resize(std::strlen(rtf.c_str()));
    for (char& c : rtf)
      if (c == '\n') c = ' ';
    std::printf("kind=%d\nrtf=%s\n", kind, rtf.c_str());
    std::fflush(stdout);
    TEDispose(gField);
    gField = nullptr;
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main() {
  WNDCLASS wc{};
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = "NotesFrame";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClass(&wc);
  HWND frame = CreateWindow("NotesFrame", "Song Notes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640, 400, nullptr,
                            nullptr, nullptr, nullptr);
  if (!frame) return 1;
  TheApp().frame = frame;
  Port().window = frame;
  RECT client;
  GetClientRect(frame, &client);
  RECT rect{0, 0, client.right - 6, 0};  // widened by 6 for the left alignment
  gField = TENew(&rect);
  if (!gField) return 1;
  TEActivate(gField);
  PrintPlaces(frame);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  DestroyWindow(frame);
  return 0;
}
