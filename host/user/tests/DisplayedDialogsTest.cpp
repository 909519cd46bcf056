// The dialogs host/user builds itself (message boxes, the open and save
// dialogs) as a user meets them on a display: a stand-in display that says
// a user is there, so the modal loops wait for input; a second thread that
// acts as the display and the user, reading the window's pixels and typing
// and clicking through the same entry points the X display uses.
#include <algorithm>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/gdi/Fonts.h"
#include "host/kernel/Threads.h"
#include "host/user/Controls.h"
#include "host/user/DisplayHook.h"
#include "host/user/Draw.h"
#include "host/user/tests/QuietDisplay.h"
#include "host/user/FileDialogs.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/MessageBox.h"
#include "host/user/Paint.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace {

// A display with a user at it; it remembers the windows it was asked to show.
struct UserDisplay : testwin::QuietDisplay {
  void WindowShown(HWND hwnd) override {
    std::lock_guard<std::mutex> lock(mutex);
    shown.push_back(hwnd);
  }

  // The newest shown top-level window whose title is `title`, waiting for it.
  HWND WaitForWindow(const std::string& title, HWND other = nullptr) {
    for (int i = 0; i < 500; ++i) {
      // Not under the lock: asking a window for its text waits for its thread.
      for (HWND h : Shown()) {
        char text[256] = "";
        if (h != other && IsWindowVisible(h) && !(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) &&
            GetWindowText(h, text, sizeof text) >= 0 && title == text)
          return h;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
  }
  // The windows shown so far, the newest first.
  std::vector<HWND> Shown() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::vector<HWND>(shown.rbegin(), shown.rend());
  }

  std::mutex mutex;
  std::vector<HWND> shown;
};

// The controls of a dialog and of its child dialogs, as the user sees them.
void VisibleControls(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    if (GetWindowLongPtr(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)
      VisibleControls(c, out);
    else
      out.push_back(c);
  }
}

// The colours inside a control's rectangle on its top-level window's surface.
std::set<uint32_t> ColoursOf(HWND top, HWND control) {
  std::set<uint32_t> colours;
  std::shared_ptr<host::gdi::Surface> s = host::test::WindowSurface(top);
  if (!s) return colours;
  RECT t, c;
  GetWindowRect(top, &t);
  GetWindowRect(control, &c);
  std::lock_guard<std::mutex> lock(s->mutex);
  for (LONG y = std::max(c.top, t.top); y < std::min(c.bottom, t.bottom); ++y)
    for (LONG x = std::max(c.left, t.left); x < std::min(c.right, t.right); ++x) colours.insert(s->Pixel(x - t.left, y - t.top));
  return colours;
}

std::string ClassOf(HWND c) {
  char cls[64] = "";
  GetClassName(c, cls, sizeof cls);
  return cls;
}

std::string TextOf(HWND c) {
  char text[512] = "";
  GetWindowText(c, text, sizeof text);
  return text;
}

// Whether every control of the window that shows something (all but labels
// without text) holds more than one colour, waiting for the first paint.
bool ControlsDrawn(HWND top, std::string* blank) {
  for (int i = 0; i < 250; ++i) {
    std::vector<HWND> controls;
    VisibleControls(top, controls);
    blank->clear();
    for (HWND c : controls) {
      bool label = ClassOf(c) == "Static" && (GetWindowLongPtr(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON;
      if (label && TextOf(c).empty()) continue;
      if (ColoursOf(top, c).size() < 2) *blank += ClassOf(c) + " " + std::to_string(GetDlgCtrlID(c)) + " ";
    }
    if (!controls.empty() && blank->empty()) return true;
    if (controls.empty()) *blank = "no controls";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Keys and clicks as the display delivers them.
void Key(int vk, bool down, int ch = 0) { host::user::KeyboardInput(vk, down, 0, false, ch, 0); }
void Press(int vk, int ch = 0) {
  Key(vk, true, ch);
  Key(vk, false, ch);
}
void WithAlt(int vk, int ch) {
  Key(VK_MENU, true);
  Press(vk, ch);
  Key(VK_MENU, false);
}
void Type(const std::string& text) {
  for (char c : text) {
    int vk = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c >= '0' && c <= '9' ? c : c == '/' ? VK_OEM_2 : c == '.' ? VK_OEM_PERIOD : 0;
    bool upper = c >= 'A' && c <= 'Z';
    if (upper) vk = c, Key(VK_SHIFT, true);
    ASSERT_NE(vk, 0) << "no key for " << c;
    Press(vk, static_cast<unsigned char>(c));
    if (upper) Key(VK_SHIFT, false);
  }
}
void ClickAt(POINT p, int times = 1) {
  for (int n = 0; n < times; ++n) {
    host::user::MouseInput(WM_LBUTTONDOWN, p, 0, 0);
    host::user::MouseInput(WM_LBUTTONUP, p, 0, 0);
  }
}
void Click(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}
// A point inside a list box's item, in screen coordinates.
POINT ListItemPoint(HWND list, int index) {
  RECT item{};
  SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ClientToScreen(list, &p);
  return p;
}

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[512] = "";
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

// Waits until `check` holds (the dialog's thread answers in its own time).
bool Eventually(const std::function<bool()>& check) {
  for (int i = 0; i < 250; ++i) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

class DisplayedDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::ResetScripts();
    host::user::SetDisplayBackend(&display);
  }
  void TearDown() override {
    Finish();
    host::user::SetDisplayBackend(nullptr);
    host::test::ResetScripts();
  }
  // Runs the user's part on its own thread while this one runs the dialog.
  // A part that leaves a window open (the dialog did not do what the user
  // asked) makes the dialog's thread quit its modal loops, so that a failing
  // test ends.
  void AsUser(std::function<void()> part) {
    DWORD self = GetCurrentThreadId();
    gaveUp = false;
    user = std::thread([this, self, part = std::move(part)] {
      part();
      if (!Eventually([this] { return OpenWindows() == 0; })) {
        gaveUp = true;
        host::user::RunOnThread(self, [] { PostQuitMessage(0); });
      }
    });
  }
  // Waits for the user's part; the quit request of a part that gave up is
  // taken out of this thread's queue.
  void Finish() {
    if (user.joinable()) user.join();
    MSG m;
    while (PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  int OpenWindows() {
    int n = 0;
    for (HWND h : display.Shown()) n += IsWindowVisible(h) ? 1 : 0;
    return n;
  }

  UserDisplay display;
  std::thread user;
  std::atomic<bool> gaveUp{false};
};

TEST_F(DisplayedDialogsTest, AMessageBoxShowsItsTextIconAndButtonsAndTheKeysAnswerIt) {
  struct Case {
    const char* what;
    UINT type;
    std::function<void()> keys;
    int answer;
    std::vector<std::string> buttons;
  };
  const Case cases[] = {
      {"Enter presses the default button", MB_YESNO | MB_ICONQUESTION, [] { Press(VK_RETURN, '\r'); }, IDYES, {"&Yes", "&No"}},
      {"the second default button", MB_YESNO | MB_DEFBUTTON2, [] { Press(VK_RETURN, '\r'); }, IDNO, {"&Yes", "&No"}},
      {"Tab then Enter", MB_OKCANCEL | MB_ICONEXCLAMATION, [] { Press(VK_TAB, '\t'); Press(VK_RETURN, '\r'); }, IDCANCEL,
       {"OK", "Cancel"}},
      {"Escape", MB_OKCANCEL, [] { Press(VK_ESCAPE, 27); }, IDCANCEL, {"OK", "Cancel"}},
      {"Alt and a mnemonic", MB_YESNOCANCEL | MB_ICONHAND, [] { WithAlt('N', 'n'); }, IDNO, {"&Yes", "&No", "Cancel"}},
      {"a click on a button", MB_RETRYCANCEL, nullptr, IDRETRY, {"&Retry", "Cancel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string blank = "not looked at";
    std::vector<std::string> labels;
    std::string text;
    AsUser([&] {
      HWND box = display.WaitForWindow("Question");
      if (!box) return;
      ControlsDrawn(box, &blank);
      std::vector<HWND> controls;
      VisibleControls(box, controls);
      for (HWND b : controls) {
        if (ClassOf(b) == "Button") labels.push_back(TextOf(b));
        if (ClassOf(b) == "Static" && !TextOf(b).empty()) text += TextOf(b);
      }
      if (c.keys)
        c.keys();
      else
        Click(GetDlgItem(box, IDRETRY));
    });
    int answer = MessageBox(nullptr, "Replace the file\nwith the new take?", "Question", c.type);
    Finish();
    EXPECT_FALSE(gaveUp) << "the box stayed open";
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(text, "Replace the file\nwith the new take?");
    EXPECT_EQ(blank, "") << "controls not drawn";
    EXPECT_EQ(labels, c.buttons);
  }
}

// A box with a short text is still as wide as its title: the caption is
// shown whole beside the title bar's icon and buttons.
TEST_F(DisplayedDialogsTest, AMessageBoxIsWideEnoughForItsWholeCaption) {
  for (const char* caption : {"Quarn Trelvo", "The Name Of A Program With A Long Title"}) {
    SCOPED_TRACE(caption);
    int width = 0;
    AsUser([&] {
      HWND box = display.WaitForWindow(caption);
      if (!box) return;
      RECT r{};
      GetWindowRect(box, &r);
      width = r.right - r.left;
      // A click, not a key: the box may be shown before it has the keyboard.
      Click(GetDlgItem(box, IDOK));
    });
    EXPECT_EQ(MessageBox(nullptr, "Gone.", caption, MB_OK), IDOK);
    Finish();
    EXPECT_FALSE(gaveUp) << "the box stayed open";
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, host::user::MenuFont());
    SIZE text{};
    GetTextExtentPoint32(dc, caption, static_cast<int>(std::strlen(caption)), &text);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    EXPECT_GE(width, text.cx + 4 * GetSystemMetrics(SM_CXSIZE)) << "caption " << text.cx << " px";
  }
}

class DisplayedFileDialogTest : public DisplayedDialogsTest {
 protected:
  void SetUp() override {
    DisplayedDialogsTest::SetUp();
    const char* tmp = std::getenv("TMPDIR");
    folder = std::string(tmp && *tmp ? tmp : "/tmp");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += "/shownfd-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
    for (const char* name : {"a.wav", "notes.txt", "sub/deep.wav"}) {
      FILE* f = std::fopen((folder + "/" + name).c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs("x", f);
      std::fclose(f);
    }
    ofn = OPENFILENAME{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "Sounds (*.wav)\0*.wav\0All files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrTitle = "Pick a sound";
  }
  void TearDown() override {
    DisplayedDialogsTest::TearDown();
    for (const char* name : {"a.wav", "notes.txt", "sub/deep.wav", "new.wav"}) std::remove((folder + "/" + name).c_str());
    rmdir((folder + "/sub").c_str());
    rmdir(folder.c_str());
  }
  std::string folder;
  char file[512] = {};
  OPENFILENAME ofn{};
};

TEST_F(DisplayedFileDialogTest, TheOpenDialogListsTheFolderWalksIntoFoldersAndOpensWhatIsTyped) {
  std::string blank = "not looked at";
  std::vector<std::string> first, all, inside;
  std::string folderShown, upShown;
  AsUser([&] {
    HWND dialog = display.WaitForWindow("Pick a sound");
    if (!dialog) return;
    ControlsDrawn(dialog, &blank);
    HWND list = GetDlgItem(dialog, lst1);
    first = ListItems(list);
    // The filter list: Alt+T goes to it, Down picks "All files".
    WithAlt('T', 't');
    Press(VK_DOWN);
    Eventually([&] { return ListItems(list).size() == 4; });
    all = ListItems(list);
    // A double click on a folder walks into it; the name field is where
    // typing goes (Alt+N), and a typed name with Enter opens it.
    std::vector<std::string> items = ListItems(list);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == "[sub]") ClickAt(ListItemPoint(list, static_cast<int>(i)), 2);
    Eventually([&] { return ListItems(list).size() == 2; });
    inside = ListItems(list);
    folderShown = TextOf(GetDlgItem(dialog, cmb2));
    // ".." typed goes up again; a name with "." and ".." parts opens the
    // file they lead to.
    WithAlt('N', 'n');
    Type("..");
    Press(VK_RETURN, '\r');
    Eventually([&] { return ListItems(list).size() == 4; });
    upShown = TextOf(GetDlgItem(dialog, cmb2));
    Type("sub/../sub/./deep.wav");
    Press(VK_RETURN, '\r');
  });
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  BOOL ok = GetOpenFileName(&ofn);
  Finish();
  EXPECT_FALSE(gaveUp) << "the dialog stayed open";
  EXPECT_EQ(blank, "") << "controls not drawn";
  EXPECT_EQ(first, (std::vector<std::string>{"[..]", "[sub]", "a.wav"}));
  EXPECT_EQ(all, (std::vector<std::string>{"[..]", "[sub]", "a.wav", "notes.txt"}));
  EXPECT_EQ(inside, (std::vector<std::string>{"[..]", "deep.wav"}));
  EXPECT_EQ(folderShown, folder + "/sub");
  EXPECT_EQ(upShown, folder);
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::string(file), folder + "/sub/deep.wav");
  EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(DisplayedFileDialogTest, TheSaveDialogStartsInItsNameFieldAndAsksBeforeReplacing) {
  std::string blank = "not looked at", boxBlank = "not looked at";
  std::string question;
  AsUser([&] {
    HWND dialog = display.WaitForWindow("Pick a sound");
    if (!dialog) return;
    ControlsDrawn(dialog, &blank);
    // The name field has the focus with its text selected: typing replaces it.
    Type("a");
    Press(VK_RETURN, '\r');
    HWND box = display.WaitForWindow("Pick a sound", dialog);
    if (!box) return;
    ControlsDrawn(box, &boxBlank);
    std::vector<HWND> controls;
    VisibleControls(box, controls);
    for (HWND c : controls)
      if (ClassOf(c) == "Static") question += TextOf(c);
    Press(VK_RETURN, '\r');  // Yes
  });
  std::strcpy(file, "Untitled");
  ofn.lpstrDefExt = "wav";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  BOOL ok = GetSaveFileName(&ofn);
  Finish();
  EXPECT_FALSE(gaveUp) << "the dialog stayed open";
  EXPECT_EQ(blank, "") << "controls not drawn";
  EXPECT_EQ(boxBlank, "") << "the question's controls not drawn";
  EXPECT_EQ(question, folder + "/a.wav already exists.\nDo you want to replace it?");
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::string(file), folder + "/a.wav");
}

// The Enter that asked the question is not its answer too: held down while
// the question comes up (the keyboard repeating it), it leaves the question
// open until a key pressed there answers it.
TEST_F(DisplayedFileDialogTest, TheEnterThatAsksWhetherToReplaceDoesNotAnswerTheQuestion) {
  bool openWhileHeld = false, openAfterRelease = false;
  AsUser([&] {
    HWND dialog = display.WaitForWindow("Pick a sound");
    if (!dialog) return;
    Type("a");
    Key(VK_RETURN, true, '\r');
    HWND box = display.WaitForWindow("Pick a sound", dialog);
    if (!box) return;
    for (int i = 0; i < 3; ++i) Key(VK_RETURN, true, '\r');  // repeats of the held key
    // Time for the dialog's thread to take whatever is in its queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    openWhileHeld = IsWindowVisible(box);
    Key(VK_RETURN, false, '\r');
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    openAfterRelease = IsWindowVisible(box);
    Press('N', 'n');  // No: back to the dialog, which Escape cancels
    Eventually([&] { return !IsWindowVisible(box); });
    Press(VK_ESCAPE, 27);
  });
  std::strcpy(file, "Untitled");
  ofn.lpstrDefExt = "wav";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  BOOL ok = GetSaveFileName(&ofn);
  Finish();
  EXPECT_FALSE(gaveUp) << "the dialog stayed open";
  EXPECT_TRUE(openWhileHeld) << "the question was answered by the key that asked it";
  EXPECT_TRUE(openAfterRelease) << "the question was answered by the release of the key that asked it";
  EXPECT_FALSE(ok) << "the file was chosen without the user saying yes";
}

TEST_F(DisplayedFileDialogTest, EnterOnAFolderOfTheListWalksIntoItAndEscapeCancels) {
  std::vector<std::string> inside;
  AsUser([&] {
    HWND dialog = display.WaitForWindow("Pick a sound");
    if (!dialog) return;
    HWND list = GetDlgItem(dialog, lst1);
    // Shift+Tab from the name field goes back to the list; Down selects
    // "[sub]" after "[..]"; Enter opens it.
    Key(VK_SHIFT, true);
    Press(VK_TAB, '\t');
    Key(VK_SHIFT, false);
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_RETURN, '\r');
    Eventually([&] { return ListItems(list).size() == 2; });
    inside = ListItems(list);
    Press(VK_ESCAPE, 27);
  });
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  Finish();
  EXPECT_FALSE(gaveUp) << "the dialog stayed open";
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(inside, (std::vector<std::string>{"[..]", "deep.wav"}));
}

// A folder kept in the programs' own form (backslashes, as settings store
// it) is shown as the user knows it; the entry above it in "Look in",
// picked with the keys, is the folder the list then shows.
TEST_F(DisplayedFileDialogTest, LookInShowsTheFolderWithSlashesAndItsEntriesWalkThere) {
  std::string shown, upShown;
  std::vector<std::string> up;
  AsUser([&] {
    HWND dialog = display.WaitForWindow("Pick a sound");
    if (!dialog) return;
    HWND list = GetDlgItem(dialog, lst1);
    Eventually([&] { return ListItems(list).size() == 2; });
    shown = TextOf(GetDlgItem(dialog, cmb2));
    WithAlt('I', 'i');
    Press(VK_UP);
    Eventually([&] { return ListItems(list).size() == 3; });
    up = ListItems(list);
    upShown = TextOf(GetDlgItem(dialog, cmb2));
    Press(VK_ESCAPE, 27);
  });
  std::string stored = folder + "/sub";
  std::replace(stored.begin(), stored.end(), '/', '\\');
  ofn.lpstrInitialDir = stored.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  Finish();
  EXPECT_FALSE(gaveUp) << "the dialog stayed open";
  EXPECT_EQ(shown, folder + "/sub");
  EXPECT_EQ(up, (std::vector<std::string>{"[..]", "[sub]", "a.wav"}));
  EXPECT_EQ(upShown, folder);
}

}  // namespace
