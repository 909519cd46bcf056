// Skinned windows with a main frame: the layout-edit inspector dialog, the
// time entry and numeric in-place editors, keys and commands that reach the
// main frame, the skin list's reload request, the framework's error boxes,
// the dialog rectangle routine and the layout files' line limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/kernel/Modules.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/bmpdlg/Knob.h"
#include "trelvo/skin/ControlInspector.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/SkinLayout.h"
#include "trelvo/skin/SkinWindow.h"
#include "trelvo/skin/tests/SkinTestSupport.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

enum : int { ID_MUTE = 5, ID_LEVEL = 6, ID_SEND = 7 };
const SctrlCtrlInfo kTable[] = {{-1, 1, "head", nullptr, 0, nullptr},
                                {ID_MUTE, 1, "MUTE", nullptr, 0, nullptr},
                                {ID_LEVEL, 1, "LEVEL", nullptr, 0, nullptr},
                                {ID_SEND, 2, "SEND", nullptr, 0, nullptr},
                                {0, 0, nullptr, nullptr, 0, nullptr}};

// A COLORREF as the 0x00RRGGBB of a window's pixels.
uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
COLORREF BackLook(int x, int y) { return RGB(10 + x, 20 + y, 200); }
COLORREF MuteLook(int x, int y) { return x < 6 ? RGB(250, 0, 0) : RGB(0, 250, y * 10); }

// Presses a second apart: none of them makes a double-click.
DWORD gNow = 0;
DWORD SlowClock() { return gNow += 1000; }

class SkinEditorsTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    ResetSkinWindowState();
    clock_ = g_SkinClock;
    g_SkinClock = SlowClock;
    RegisterSkinWindowClasses(0);
    RegisterMixerEditClass();
    for (int vk : {VK_CONTROL, VK_SHIFT, VK_MENU}) host::SetKeyState(vk, false);
    const std::string folder = dir_ + "/";
    skintest::WriteBmp(folder + "back.bmp", 40, 30, BackLook);
    skintest::WriteBmp(folder + "mute.bmp", 12, 8, MuteLook);
    win = skintest::NewWindow(200, 150);
    win->bitmapList = new SkinBitmapList;
    InitSkinBitmapList(win->bitmapList, folder.c_str());
    RegisterSkinWindow(&entry, 7, win);
    entry.tables[0] = kTable;
    SctrlLoadBitmap(win, 0, "back.bmp");
    mute = SctrlCreateChild(win, SCTRL_BUTTON, 50, 10, 12, 8);
    SctrlSetId(mute, ID_MUTE, 0xFFFF, 0);
    SctrlLoadBitmap(mute, 0, "mute.bmp");
    fader = SctrlCreateChild(win, SCTRL_FADER, 10, 10, 20, 130);
    SctrlSetId(fader, ID_LEVEL, 3, 0);
    SctrlSetValueBox(fader, 0, 135, 30, 0xFFFFFFFF);
    field = SctrlCreateChild(win, SCTRL_PLAIN, 80, 40, 90, 14);
    SctrlSetId(field, ID_SEND, 2, 3);
    field->style |= SCS_EDITABLE;
    hwnd = CreateSkinWindow(win, 0, 0, "editors");
    ASSERT_NE(hwnd, nullptr);
    entry.hwnd = hwnd;
    Drain();
  }
  void TearDown() override {
    if (win->editing) SctrlEndEdit(win->editing, 0);
    DestroyWindow(hwnd);
    UnregisterSkinWindow(&entry);
    SctrlDestroy(win);
    g_SkinClock = clock_;
    UnregisterClass(kMixerEditClass, GetModuleHandle(nullptr));
    for (int vk : {VK_CONTROL, VK_SHIFT, VK_MENU}) host::SetKeyState(vk, false);
    host::test::ResetScripts();
    ProjectFixture::TearDown();
  }
  // The messages posted to the main frame so far, taken from its queue.
  std::vector<MSG> Posted(UINT first, UINT last) {
    std::vector<MSG> out;
    MSG m;
    while (PeekMessage(&m, GetMainFrameWindow(), first, last, PM_REMOVE)) out.push_back(m);
    return out;
  }
  void Drain() { Posted(0, 0xFFFF); }
  ProjektInfo* Project() {
    ProjektInfo* p = skintest::NewVip(1, "editors");
    EXPECT_NE(p, nullptr);
    if (p) {
      p->pi_Length = 10000000;
      p->pi_TimeFormat = TF_SAMPLES;
    }
    return p;
  }
  void Type(const char* text) {
    for (const char* c = text; *c; ++c) SendMessage(win->editor, WM_CHAR, static_cast<WPARAM>(*c), 0);
  }
  void Press(WPARAM key) { SendMessage(win->editor, WM_KEYDOWN, key, 0); }
  std::string EditorText() {
    char text[128] = {};
    GetWindowText(win->editor, text, sizeof text);
    return text;
  }
  DWORD (*clock_)() = nullptr;
  SkinWindowEntry entry;
  SctrlControl* win = nullptr;
  SctrlControl* mute = nullptr;
  SctrlControl* fader = nullptr;
  SctrlControl* field = nullptr;
  HWND hwnd = nullptr;
};

// ---- The inspector ---------------------------------------------------------------

std::string ControlText(const host::test::DialogRecord& r, int id) {
  for (const host::test::ControlRecord& c : r.controls)
    if (c.id == id) return c.text;
  return "<none>";
}

TEST_F(SkinEditorsTest, ARightClickInLayoutEditModeOpensTheInspectorOfTheControl) {
  static int rightClicks = 0;
  rightClicks = 0;
  mute->onRightClick = [](SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float) { ++rightClicks; };
  // Outside layout-edit mode the owner hears of the right click; no dialog.
  SendMessage(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(55, 12));
  EXPECT_EQ(rightClicks, 1);
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());

  win->editFlags |= 1u << 5;
  struct Case {
    SctrlControl* control;
    int x, y;
    const char* name;
    const char* index;
    const char* column;
    const char* position;
    const char* size;
    COLORREF (*look)(int, int);
  } cases[] = {
      {mute, 55, 12, "MUTE", "none", "0", "50, 10", "12 x 8", MuteLook},
      // No picture of its own: the parent's (the window's) is shown.
      {field, 100, 45, "SEND", "2", "3", "80, 40", "90 x 14", BackLook},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Seen {
      int wrong = -1;
      bool frame = false;
    } seen;
    const Case* current = &c;
    host::test::PushDialogScript(IDD_SCTRL_PROPERTIES, [&seen, current](HWND dialog) {
      RECT frame;
      seen.frame = GetDlgItemClientRect(dialog, IDC_SCTRL_PREVIEW, &frame) == 1;
      InvalidateRect(dialog, nullptr, TRUE);
      UpdateWindow(dialog);
      // The picture unscaled from the frame's inner top-left corner.
      const SkinBitmap* b = CSctrlProperties::PreviewBitmap(current->control);
      seen.wrong = b ? 0 : 1;
      for (int y = 0; b && y < b->height; ++y)
        for (int x = 0; x < b->width; ++x)
          if (host::test::WindowPixel(dialog, frame.left + 1 + x, frame.top + 1 + y) != Rgb(current->look(x, y)))
            ++seen.wrong;
      host::test::ClickButton(dialog, IDOK);
    });
    SendMessage(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(c.x, c.y));
    const std::vector<host::test::DialogRecord> records = host::test::TakeDialogRecords();
    ASSERT_EQ(records.size(), 1u);
    const host::test::DialogRecord& r = records[0];
    EXPECT_EQ(r.id, IDD_SCTRL_PROPERTIES);
    EXPECT_TRUE(r.scripted);
    EXPECT_EQ(r.caption, "Control Properties");
    EXPECT_EQ(ControlText(r, IDC_SCTRL_NAME), c.name);
    EXPECT_EQ(ControlText(r, IDC_SCTRL_INDEX), c.index);
    EXPECT_EQ(ControlText(r, IDC_SCTRL_COLUMN), c.column);
    EXPECT_EQ(ControlText(r, IDC_SCTRL_POSITION), c.position);
    EXPECT_EQ(ControlText(r, IDC_SCTRL_SIZE), c.size);
    EXPECT_TRUE(seen.frame);
    EXPECT_EQ(seen.wrong, 0) << "pixels of the preview that differ from the picture";
  }
  EXPECT_EQ(rightClicks, 1) << "in layout-edit mode the owner is not called";
  // A left click there names the control in the caption, one of a table
  // entry with columns with its column; outside the mode the caption stays.
  char caption[200] = {};
  const struct {
    bool editMode;
    int x, y;
    const char* caption;
  } clicks[] = {{false, 55, 12, "editors"},
                {true, 100, 45, "SEND 3:[ 80, 40] parent:[ 80, 40] size:[ 90, 14]"},
                {true, 55, 12, "MUTE :[ 50, 10] parent:[ 50, 10] size:[ 12,  8]"}};
  for (const auto& k : clicks) {
    SetWindowText(hwnd, "editors");
    win->editFlags = k.editMode ? (1u << 5) : 0;
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(k.x, k.y));
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(k.x, k.y));
    GetWindowText(hwnd, caption, sizeof caption);
    EXPECT_STREQ(caption, k.caption);
  }
  // Moves and releases leave the caption as the owner set it.
  SetWindowText(hwnd, "editors");
  SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(56, 13));
  SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(56, 13));
  GetWindowText(hwnd, caption, sizeof caption);
  EXPECT_STREQ(caption, "editors");
  SctrlSetId(field, 99, 2, 3);
  ShowControlProperties(field, &entry);
  GetWindowText(hwnd, caption, sizeof caption);
  EXPECT_STREQ(caption, "ctrl: :[ 80, 40] parent:[ 80, 40] size:[ 90, 14]");
  char column[16] = "x";
  EXPECT_STREQ(SkinControlName(nullptr, mute, column, sizeof column), "ctrl:");
  EXPECT_STREQ(column, "");
  // No control, or one outside any window: no inspector.
  RunControlInspector(nullptr);
  SctrlControl* loose = SctrlAlloc(SCTRL_PLAIN);
  RunControlInspector(loose);
  SctrlDestroy(loose);
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
}

TEST_F(SkinEditorsTest, APictureLargerThanThePreviewStaysInsideItsFrame) {
  skintest::WriteBmp(dir_ + "/wide.bmp", 600, 300, [](int, int) { return RGB(0, 200, 0); });
  SctrlControl* wide = SctrlCreateChild(win, SCTRL_PLAIN, 0, 60, 30, 30);
  SctrlLoadBitmap(wide, 0, "wide.bmp");
  ASSERT_NE(wide->bitmaps[0], nullptr);
  win->editFlags |= 1u << 5;
  struct Probe {
    int dx, dy;  // from the frame's right or bottom edge
    bool picture;
  };
  std::vector<std::pair<Probe, uint32_t>> seen;
  host::test::PushDialogScript(IDD_SCTRL_PROPERTIES, [&seen](HWND dialog) {
    RECT f;
    ASSERT_EQ(GetDlgItemClientRect(dialog, IDC_SCTRL_PREVIEW, &f), 1);
    UpdateWindow(dialog);
    const Probe probes[] = {{-2, -2, true}, {-1, -2, false}, {1, -2, false}, {-2, -1, false}, {-2, 1, false}};
    for (const Probe& p : probes) seen.push_back({p, host::test::WindowPixel(dialog, f.right + p.dx, f.bottom + p.dy)});
    host::test::ClickButton(dialog, IDOK);
  });
  SendMessage(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 65));
  ASSERT_EQ(seen.size(), 5u);
  for (const auto& [p, pixel] : seen) EXPECT_EQ(pixel == 0x00C800u, p.picture) << p.dx << "," << p.dy;
}

TEST_F(SkinEditorsTest, DialogItemRectanglesAreInTheDialogsClientArea) {
  HWND dialog = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, 100, 80, 300, 200,
                               nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
  ASSERT_NE(dialog, nullptr);
  HWND item = CreateWindowEx(0, "STATIC", "x", WS_CHILD | WS_VISIBLE, 17, 23, 40, 12, dialog,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(650)), GetModuleHandle(nullptr), nullptr);
  ASSERT_NE(item, nullptr);
  RECT r{-1, -1, -1, -1};
  EXPECT_EQ(GetDlgItemClientRect(dialog, 650, &r), 1);
  EXPECT_EQ(r.left, 17);
  EXPECT_EQ(r.top, 23);
  EXPECT_EQ(r.right, 57);
  EXPECT_EQ(r.bottom, 35);
  const RECT kept = r;
  EXPECT_EQ(GetDlgItemClientRect(dialog, 651, &r), 0);
  EXPECT_EQ(r.left, kept.left) << "no item: the rectangle is left alone";
  EXPECT_EQ(GetDlgItemClientRect(nullptr, 650, &r), 0);
  DestroyWindow(dialog);
}

// ---- In-place editors ------------------------------------------------------------

// What the owner's time callbacks saw.
struct TimeCalls {
  long long set = -1;
  int sets = 0, changes = 0;
} gTime;

TEST_F(SkinEditorsTest, ATimeFieldIsEditedByATimeEntryAndGivesBackItsText) {
  ProjektInfo* p = Project();
  ASSERT_NE(p, nullptr);
  win->projectSource = 1;
  win->project = p;
  gTime = TimeCalls{};
  field->style |= SCS_TIME;
  field->onChange = [](SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float v) {
    if (v == 1.0f) ++gTime.changes;
  };
  char shown[64];
  SctrlChangeText(field, FormatPosition(p, 44100, shown, 0, 1), 99);
  SctrlBeginEdit(field);
  ASSERT_NE(win->editor, nullptr);
  auto* entry = dynamic_cast<CSmpteEdit*>(CWnd::FromHandlePermanent(win->editor));
  ASSERT_NE(entry, nullptr) << "the editor is no time entry";
  EXPECT_EQ(entry->GetValue(), 44100);
  EXPECT_EQ(entry->GetFlags(), static_cast<DWORD>(SEF_OWNER_KEYS | SEF_NO_BUTTON));
  const LONG_PTR style = GetWindowLongPtr(win->editor, GWL_STYLE);
  EXPECT_TRUE(style & ES_RIGHT);
  EXPECT_TRUE(style & ES_MULTILINE);
  // 5 pixels further left and narrower than the plain editor (width + 15).
  RECT r;
  GetWindowRect(win->editor, &r);
  POINT at{r.left, r.top};
  ScreenToClient(hwnd, &at);
  EXPECT_EQ(at.x, 75);
  EXPECT_EQ(r.right - r.left, 100);
  // Digits typed run in as the time entry has them; Enter gives the value
  // back as the field's text in the project's unit.
  Type("22050");
  Press(VK_RETURN);
  EXPECT_EQ(win->editor, nullptr);
  EXPECT_EQ(win->editorObject, nullptr);
  EXPECT_STREQ(field->text, FormatPosition(p, 22050, shown, 0, 1));
  EXPECT_EQ(gTime.changes, 1);
  // Escape leaves the text as it was.
  SctrlBeginEdit(field);
  Type("7");
  Press(VK_ESCAPE);
  EXPECT_STREQ(field->text, FormatPosition(p, 22050, shown, 0, 1));
  EXPECT_EQ(gTime.changes, 1);
  // The owner's callbacks: the value comes from getTime, goes to setTime in
  // samples, and the text is left to the owner.
  static int asked = -1;
  field->getTime = [](SctrlControl*, int what) -> long long {
    asked = what;
    return 1000;
  };
  field->setTime = [](SctrlControl*, long long samples) {
    gTime.set = samples;
    ++gTime.sets;
  };
  SctrlBeginEdit(field);
  entry = dynamic_cast<CSmpteEdit*>(CWnd::FromHandlePermanent(win->editor));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetValue(), 1000);
  EXPECT_EQ(asked, 0);
  Type("9");
  Press(VK_RETURN);
  EXPECT_EQ(gTime.sets, 1);
  EXPECT_EQ(gTime.set, 9);
  EXPECT_STREQ(field->text, FormatPosition(p, 22050, shown, 0, 1));
  EXPECT_EQ(gTime.changes, 1);
  // Losing the focus closes it without taking the value.
  SctrlBeginEdit(field);
  Type("5");
  SetFocus(hwnd);
  EXPECT_EQ(win->editor, nullptr);
  EXPECT_EQ(gTime.sets, 1);
  // The signed variant takes a "-"; the plain one does not.
  struct Sign {
    DWORD style;
    long long value;
  } signs[] = {{SCS_TIME2, -42}, {0, 42}};
  for (const Sign& sg : signs) {
    field->style = (field->style & ~static_cast<DWORD>(SCS_TIME2)) | sg.style;
    SctrlBeginEdit(field);
    entry = dynamic_cast<CSmpteEdit*>(CWnd::FromHandlePermanent(win->editor));
    ASSERT_NE(entry, nullptr);
    const DWORD flags = SEF_OWNER_KEYS | SEF_NO_BUTTON | (sg.style ? SEF_DURATION | SEF_NEGATIVE : 0);
    EXPECT_EQ(entry->GetFlags(), flags);
    Type("42-");
    Press(VK_RETURN);
    EXPECT_EQ(gTime.set, sg.value) << sg.style;
  }
  // An editor open when its window goes leaves nothing behind.
  SctrlBeginEdit(field);
  ASSERT_NE(win->editorObject, nullptr);
  DestroyWindow(hwnd);
  EXPECT_EQ(win->editor, nullptr);
  EXPECT_EQ(win->editing, nullptr);
  EXPECT_EQ(win->editorObject, nullptr);
  hwnd = CreateSkinWindow(win, 0, 0, "editors");
  ASSERT_NE(hwnd, nullptr);
  this->entry.hwnd = hwnd;
  // Without a project a time field gets the plain editor.
  win->project = nullptr;
  SctrlBeginEdit(field);
  ASSERT_NE(win->editor, nullptr);
  EXPECT_EQ(dynamic_cast<CSmpteEdit*>(CWnd::FromHandlePermanent(win->editor)), nullptr);
  SctrlEndEdit(field, 0);
  DeleteProjekt(p);
}

TEST_F(SkinEditorsTest, ANumericBoxStepsItsTextByTheEditStep) {
  fader->value = 0.25;
  struct Case {
    DWORD style;
    double editStep;
    const char* text;  // after one Up in the editor
    double value;      // after Enter
  } cases[] = {
      {SCS_NUMERIC, 0, "0.35", 0.35},
      {SCS_NUMERIC, 0.05, "0.30", 0.30},
      {0, 0.05, "0.250", 0.25},  // a plain editor: Up moves no number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fader->style = (fader->style & ~static_cast<DWORD>(SCS_NUMERIC)) | c.style;
    fader->editStep = c.editStep;
    fader->value = 0.25;
    SctrlBeginEdit(fader);
    ASSERT_NE(win->editor, nullptr);
    EXPECT_EQ(dynamic_cast<TWEdit*>(CWnd::FromHandlePermanent(win->editor)) != nullptr, c.style != 0);
    EXPECT_EQ(EditorText(), "0.250");
    Press(VK_UP);
    EXPECT_EQ(EditorText(), c.text);
    Press(VK_RETURN);
    EXPECT_EQ(win->editor, nullptr);
    EXPECT_NEAR(fader->value, c.value, 1e-9);
  }
  // Escape after a step keeps the value.
  fader->style |= SCS_NUMERIC;
  SctrlBeginEdit(fader);
  Press(VK_UP);
  Press(VK_ESCAPE);
  EXPECT_NEAR(fader->value, 0.25, 1e-9);
}

// Where each editor lies, what it shows first, its font and selection, and
// what Enter makes of a fader's text.
TEST_F(SkinEditorsTest, EditorsLieOverTheirBoxesAndTakeBackTheirTexts) {
  const int heights[10] = {-14, -11, 11, 14, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) g_SkinFonts[i] = {heights[i], nullptr};
  BuildSkinFonts(1.0);
  SctrlChangeText(field, "Send A", 99);
  fader->value = 0.25;
  fader->boxWidth = 30;
  fader->boxHeight = 15;
  // Fader: at its value box, 15 wider and 5 higher; the field at itself.
  struct Place {
    SctrlControl* control;
    int editFont, font;
    int x, y, width, height;
    const char* text;
  } places[] = {{fader, -1, 3, 10, 145, 45, 20, "0.250"}, {field, 0, 0, 80, 40, 105, 19, "Send A"}};
  for (const Place& p : places) {
    SCOPED_TRACE(p.text);
    p.control->editFont = p.editFont;
    SctrlBeginEdit(p.control);
    ASSERT_NE(win->editor, nullptr);
    RECT r;
    GetWindowRect(win->editor, &r);
    POINT at{r.left, r.top};
    ScreenToClient(hwnd, &at);
    EXPECT_EQ(at.x, p.x);
    EXPECT_EQ(at.y, p.y);
    EXPECT_EQ(r.right - r.left, p.width);
    EXPECT_EQ(r.bottom - r.top, p.height);
    EXPECT_EQ(EditorText(), p.text);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(win->editor, WM_GETFONT, 0, 0)), g_SkinFonts[p.font].font);
    DWORD from = 9, to = 9;
    SendMessage(win->editor, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, std::strlen(p.text)) << "all the text is selected";
  }
  // Opening the fader's editor closed the field's without taking its text.
  SctrlBeginEdit(field);
  SetWindowText(win->editor, "Send B");
  SctrlBeginEdit(fader);
  EXPECT_STREQ(field->text, "Send A");
  // Closing another control's editor, or none, leaves the open one alone.
  SctrlEndEdit(field, 1);
  SctrlEndEdit(nullptr, 1);
  EXPECT_EQ(win->editing, fader);
  SctrlEndEdit(fader, 0);
  // The fader's text with and without the owner's conversions: both are
  // needed; the number taken must lie in 0..1.
  struct Typed {
    bool to, from;
    const char* shown;
    const char* typed;
    double value;
  } typed[] = {
      {false, false, "0.250", "1", 1.0},   {false, false, "0.250", "0", 0.0},
      {false, false, "0.250", "2", 0.25},  {false, false, "0.250", "-0.1", 0.25},
      {false, false, "0.250", "x", 0.25},  {true, false, "0.250", "0.5", 0.5},
      {true, true, "25.00", "50", 0.5},    {true, true, "25.00", "150", 0.25},
  };
  static const SctrlToDisplayFn kPercent = [](SctrlControl* c, ProjektInfo*, SampleInfo*, int) {
    return c->value * 100;
  };
  static const SctrlFromDisplayFn kFromPercent = [](SctrlControl*, ProjektInfo*, SampleInfo*, int, int, double n) {
    return n / 100;
  };
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.typed);
    fader->value = 0.25;
    fader->toDisplay = t.to ? kPercent : nullptr;
    fader->fromDisplay = t.from ? kFromPercent : nullptr;
    SctrlBeginEdit(fader);
    EXPECT_EQ(EditorText(), t.shown);
    SetWindowText(win->editor, t.typed);
    Press(VK_RETURN);
    EXPECT_NEAR(fader->value, t.value, 1e-9);
  }
  fader->toDisplay = nullptr;
  fader->fromDisplay = nullptr;
  FreeSkinFonts();
}

// ---- What reaches the main frame -------------------------------------------------

TEST_F(SkinEditorsTest, KeysAndCommandsNoLayerTakesArePostedToTheMainFrame) {
  ASSERT_NE(GetMainFrameWindow(), nullptr);
  static int saves = 0, owned = 0;
  saves = owned = 0;
  entry.onSaveLayout = [](SkinWindowEntry*) { ++saves; };
  entry.onKeyDown = [](HWND, UINT, WPARAM key, LPARAM) -> LRESULT { return key == VK_F5 ? (++owned, 1) : 0; };
  struct Case {
    const char* what;
    WPARAM key;
    bool ctrl, shift, alt, editMode;
    SctrlControl** focus;
    bool posted;
  } cases[] = {
      {"a key outside the table", 'Q', false, false, false, false, nullptr, true},
      {"M with two of the three", 'M', true, true, false, false, nullptr, true},
      {"Ctrl+Right outside layout editing", VK_RIGHT, true, false, false, false, &mute, true},
      {"Shift+Left outside layout editing", VK_LEFT, false, true, false, false, &mute, true},
      {"Ctrl+Home outside layout editing", VK_HOME, true, false, false, false, nullptr, true},
      {"Ctrl+Home in layout editing (saved, then posted)", VK_HOME, true, false, false, true, nullptr, true},
      {"End on a control without a right click", VK_END, false, false, false, false, &mute, true},
      {"Enter with no control focused", VK_RETURN, false, false, false, false, nullptr, false},
      {"Home on a focused button", VK_HOME, false, false, false, false, &mute, false},
      {"a key the owner takes", VK_F5, false, false, false, false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::SetKeyState(VK_CONTROL, c.ctrl);
    host::SetKeyState(VK_SHIFT, c.shift);
    host::SetKeyState(VK_MENU, c.alt);
    win->editFlags = c.editMode ? (1u << 5) : 0;
    win->focused = c.focus ? *c.focus : nullptr;
    const LPARAM flags = 0x00150001;
    SendMessage(hwnd, WM_KEYDOWN, c.key, flags);
    const std::vector<MSG> posted = Posted(WM_KEYDOWN, WM_KEYDOWN);
    ASSERT_EQ(posted.size(), c.posted ? 1u : 0u);
    if (c.posted) {
      EXPECT_EQ(posted[0].wParam, c.key);
      EXPECT_EQ(posted[0].lParam, flags);
    }
    EXPECT_EQ(mute->x, 50) << "nothing moved";
  }
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(owned, 1);
  host::SetKeyState(VK_CONTROL, false);
  host::SetKeyState(VK_SHIFT, false);
  // Menu commands: posted unless the owner's callback takes them.
  static WPARAM taken = 0;
  entry.onMenuCommand = [](HWND, UINT, WPARAM id, LPARAM) -> LRESULT { return id == 40001 ? (taken = id, 1) : 0; };
  SendMessage(hwnd, WM_COMMAND, 40001, 0);
  SendMessage(hwnd, WM_COMMAND, 40002, 0);
  const std::vector<MSG> commands = Posted(WM_COMMAND, WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, 40002u);
  EXPECT_EQ(commands[0].lParam, 0);
  EXPECT_EQ(taken, 40001u);
}

TEST_F(SkinEditorsTest, ChoosingASkinFromTheListAsksTheMainFrameToReloadThatKind) {
  char* chosen = SkinNameOf(SKIN_MIXER);
  ASSERT_NE(chosen, nullptr);
  std::strcpy(chosen, "Elsewhere");
  // "Default" is the first entry: chosen, it empties the name and the main
  // frame gets the reload request of the kind.
  EXPECT_EQ(FillSkinList(nullptr, 0, SKIN_MIXER, 0), 1);
  EXPECT_STREQ(chosen, "");
  std::vector<MSG> posted = Posted(WM_USER + 119, WM_USER + 119);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(SKIN_MIXER));
  EXPECT_EQ(posted[0].lParam, 0);
  // An entry past the list, or a kind without a list: nothing is chosen or asked.
  std::strcpy(chosen, "Elsewhere");
  EXPECT_EQ(FillSkinList(nullptr, 0, SKIN_MIXER, 50), 0);
  EXPECT_EQ(FillSkinList(nullptr, 0, SKIN_MIXER, -1), 0);
  EXPECT_EQ(FillSkinList(nullptr, 0, 9, 0), 0);
  EXPECT_STREQ(chosen, "Elsewhere");
  EXPECT_TRUE(Posted(WM_USER + 119, WM_USER + 119).empty());
  chosen[0] = 0;
}

// ---- Error boxes and the layout line limit ---------------------------------------

TEST_F(SkinEditorsTest, TheFrameworksErrorBoxesCarryTheirTitles) {
  host::test::TakeMessageBoxRecords();
  SctrlError("Layout damaged", 1);
  SctrlError("Out of records", 0);
  // A missing picture is told once, in the fatal box.
  g_SctrlMessageFlags |= 4;
  SctrlLoadBitmap(mute, 1, "gone.bmp");
  SctrlLoadBitmap(mute, 2, "gone-too.bmp");
  const std::vector<host::test::MessageBoxRecord> boxes = host::test::TakeMessageBoxRecords();
  const struct {
    const char* caption;
    const char* text;
  } expected[] = {{"sctrl Error", "Layout damaged"},
                  {"Fatal sctrl Error", "Out of records"},
                  {"Fatal sctrl Error", "Could not open gone.bmp!"}};
  ASSERT_EQ(boxes.size(), std::size(expected));
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].caption, expected[i].caption) << i;
    EXPECT_EQ(boxes[i].text, expected[i].text) << i;
    EXPECT_EQ(boxes[i].type & 0xF, static_cast<UINT>(MB_OK)) << i;
  }
}

TEST_F(SkinEditorsTest, ALayoutLineIsReadUpToItsNinetyNinthCharacter) {
  // The colour key at the end of a line of 99 characters is read; one more
  // character and the cut line no longer holds the whole colour. The line
  // after a long one is read as usual.
  struct Case {
    size_t filler;
    COLORREF colour;
  } cases[] = {{81, RGB(1, 2, 3)}, {82, 0xFFFFFFFF}, {200, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filler);
    mute->textColor = 0xFFFFFFFF;
    mute->style &= ~static_cast<DWORD>(SCS_LARGE);
    const std::string line = std::string(c.filler, 'x') + "textcolorRGB=1,2,3";
    const std::string text = "[MUTE]\n" + line + "\ntextsize=3\n";
    ASSERT_EQ(ApplyLayoutText(win, kTable, text.c_str(), static_cast<long>(text.size()), nullptr), 1);
    EXPECT_EQ(mute->textColor, c.colour) << line.size() << " characters";
    EXPECT_TRUE(mute->style & SCS_LARGE);
  }
}

}  // namespace
