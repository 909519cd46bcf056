// The setup dialog: its controls, what it offers and what it stores.
#include <gtest/gtest.h>

#include <cstdlib>

#include "OrvuDS/DSound/tests/QuarnTestSupport.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/MessageQueue.h"
#include "host/user/Resources.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"

namespace {

using namespace quarnds_test;
using host::dsound::test::DeviceGuid;

// Reads the list through the messages a real combo box answers. CB_GETLBTEXT is given no buffer
// length, so an entry must fit in 256 characters with its terminator.
std::vector<std::string> Entries(HWND combo) {
  std::vector<std::string> out;
  const LRESULT n = SendMessage(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[256] = {};
    SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

std::string Selected(HWND combo) {
  const LRESULT i = SendMessage(combo, CB_GETCURSEL, 0, 0);
  if (i == CB_ERR) return "<none>";
  char text[256] = {};
  SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
  return text;
}

// Gives each check an owner window and an aggregated driver. Dialogs are answered from a queue, so
// an answer or script must be pushed before Setup is called.
class SetupDialogTest : public QuarnTest {
 protected:
  // The base class goes first: it puts the standard devices in place and clears the settings
  // before the driver is made.
  void SetUp() override {
    QuarnTest::SetUp();
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = "QuarnSetupOwner";
    // The class is not unregistered afterwards, so a later check in the same process may find it
    // already there. The result is ignored for that reason; the window is created by class name.
    RegisterClass(&wc);
    owner_ = CreateWindowEx(0, "QuarnSetupOwner", "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                            wc.hInstance, nullptr);
    driver_ = host_.MakeDriver();
  }
  // Undoes SetUp in reverse: the driver goes while its owner window and the device list still
  // exist.
  void TearDown() override {
    host_.DropDriver(driver_);
    DestroyWindow(owner_);
    QuarnTest::TearDown();
  }
  // Queues one answer and runs the dialog with it. Controls not named in `texts` keep what the
  // dialog selected itself, so an empty list means pressing the button straight away. The result
  // is true when the stored settings changed and false after Cancel or an unchanged choice.
  bool Answer(std::vector<std::pair<int, std::string>> texts, int button) {
    host::test::DialogAnswer a;
    a.button = button;
    a.texts = std::move(texts);
    host::test::PushDialogAnswer(IDD_DS_SETUP, a);
    // Setup takes the address of a window handle, not the handle itself.
    return driver_->Setup(&owner_);
  }
  HWND owner_ = nullptr;
  TestHost host_;
  IOrvuDriver* driver_ = nullptr;
};

TEST_F(SetupDialogTest, TheDialogOffersEveryDeviceAndTheEightSizes) {
  StoreText("OutName", "Studio Out");
  StoreText("InName", "Nothing of that name");
  StoreNumber("BufferSize", 0x2000);
  // Set inside the script. If the dialog never ran, none of the expectations in the script would
  // be tested, and this flag is what would show it.
  bool ran = false;
  host::test::PushDialogScript(IDD_DS_SETUP, [&](HWND dialog) {
    ran = true;
    char caption[64] = {};
    GetWindowText(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Orvu DirectSound Driver Setup");
    HWND in = GetDlgItem(dialog, IDC_DS_INPUT), out = GetDlgItem(dialog, IDC_DS_OUTPUT),
         size = GetDlgItem(dialog, IDC_DS_BUFFERSIZE);
    EXPECT_EQ(Entries(in), (std::vector<std::string>{"No Driver", "Primary Sound Capture Driver", "Studio In"}));
    EXPECT_EQ(Entries(out), (std::vector<std::string>{"Primary Sound Driver", "Studio Out"}));
    // The sizes are hexadecimal without a prefix: the stored 0x2000 is selected as "2000".
    EXPECT_EQ(Entries(size), (std::vector<std::string>{"250", "500", "1000", "2000", "3000", "4000", "6000", "8000"}));
    EXPECT_EQ(Selected(in), "No Driver") << "no input has the stored name";
    EXPECT_EQ(Selected(out), "Studio Out");
    EXPECT_EQ(Selected(size), "2000");
    // Setup returns only when the dialog has closed, so the script has to end it.
    host::test::ClickButton(dialog, IDC_DS_CANCEL);
  });
  EXPECT_FALSE(driver_->Setup(&owner_));
  EXPECT_TRUE(ran);
  EXPECT_EQ(StoredNumber("BufferSize"), 0x2000u) << "Cancel stores nothing";
}

TEST_F(SetupDialogTest, TheTemplateHasItsControlsAtTheirPlaces) {
  // The template is registered when the dialog first runs.
  host::test::PushDialogScript(IDD_DS_SETUP, [](HWND dialog) { host::test::ClickButton(dialog, IDC_DS_CANCEL); });
  driver_->Setup(&owner_);
  const host::DialogResource* d = host::FindDialogResource(nullptr, MAKEINTRESOURCE(IDD_DS_SETUP));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->cx, 300);
  EXPECT_EQ(d->cy, 111);
  EXPECT_EQ(d->font, "MS Sans Serif");
  EXPECT_EQ(d->pointSize, 8);
  struct Item {
    const char* cls;
    const char* text;
    int id;
    short x, y, cx, cy;
  };
  // Listed in template order, since items are compared by index. Places and sizes are in dialog
  // units, and the labels share the id -1 because nothing looks them up.
  const Item expected[] = {
      {"BUTTON", "OK", 1011, 243, 7, 50, 14},        {"BUTTON", "Cancel", 1012, 243, 24, 50, 14},
      {"STATIC", "Input:", -1, 15, 24, 41, 8},       {"STATIC", "Output:", -1, 15, 49, 41, 8},
      {"STATIC", "BufferSize:", -1, 15, 74, 41, 8},  {"COMBOBOX", "", 1008, 63, 22, 152, 82},
      {"COMBOBOX", "", 1009, 63, 46, 152, 58},       {"COMBOBOX", "", 1010, 63, 70, 69, 34},
  };
  // Stops the test on a different count, which keeps the index into `items` within range below.
  ASSERT_EQ(d->items.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const host::DialogItem& it = d->items[i];
    EXPECT_STREQ(it.className, expected[i].cls);
    EXPECT_STREQ(it.text, expected[i].text);
    EXPECT_EQ(it.id, expected[i].id);
    EXPECT_EQ(it.x, expected[i].x);
    EXPECT_EQ(it.y, expected[i].y);
    EXPECT_EQ(it.cx, expected[i].cx);
    EXPECT_EQ(it.cy, expected[i].cy);
  }
  EXPECT_TRUE(d->items[0].style & BS_DEFPUSHBUTTON);
  // The low two bits hold the combo box's kind as a number: 1 simple, 2 drop-down, 3 drop-down
  // list. Comparing the masked value tells 2 from 3, which testing the single bit would not.
  EXPECT_EQ(d->items[5].style & 3, static_cast<DWORD>(CBS_DROPDOWN));
  EXPECT_TRUE(d->items[5].style & WS_VSCROLL);
}

TEST_F(SetupDialogTest, TheChosenDevicesAreStoredWithTheirGuidsAndOpenedNext) {
  ASSERT_EQ(driver_->Open(), 0);
  driver_->Close();
  EXPECT_TRUE(Answer({{IDC_DS_OUTPUT, "Studio Out"}, {IDC_DS_INPUT, "Studio In"}, {IDC_DS_BUFFERSIZE, "6000"}},
                     IDC_DS_OK));
  EXPECT_EQ(StoredText("OutName"), "Studio Out");
  EXPECT_EQ(StoredText("OutGUID"), GuidText(DeviceGuid("Studio Out", 0)));
  EXPECT_EQ(StoredText("InName"), "Studio In");
  EXPECT_EQ(StoredText("InGUID"), GuidText(DeviceGuid("Studio In", 1)));
  EXPECT_EQ(StoredNumber("BufferSize"), 0x6000u);

  // Without a default output, only the chosen device can open.
  std::vector<host::dsound::test::Device> devices = StandardDevices();
  // The default output is the first of the standard devices.
  devices.erase(devices.begin());
  host::dsound::test::SetDevices(devices);
  EXPECT_EQ(driver_->Open(), 0);
  // 0x6000 bytes at 4 bytes a stereo frame make 6144 frames, so the new size is in use and not
  // merely stored.
  EXPECT_EQ(driver_->GetFramesPerPart(0), 0x6000 / 4);
  EXPECT_EQ(driver_->GetChannels(1), 2);
  driver_->Close();

  // The same choice again changes nothing.
  EXPECT_FALSE(Answer({}, IDC_DS_OK));
}

TEST_F(SetupDialogTest, EachSizeOfferedIsStoredAsChosen) {
  ASSERT_EQ(driver_->Open(), 0);
  driver_->Close();
  // Each size differs from the one stored before it, so each answer should report a change.
  for (const char* size : {"250", "8000", "4000", "1000"}) {
    const DWORD before = StoredNumber("BufferSize");
    // Read in base 16, as the dialog does: "250" is 592 bytes.
    const DWORD chosen = static_cast<DWORD>(std::strtoul(size, nullptr, 16));
    EXPECT_EQ(Answer({{IDC_DS_BUFFERSIZE, size}}, IDC_DS_OK), chosen != before) << size;
    EXPECT_EQ(StoredNumber("BufferSize"), chosen) << size;
  }
}

TEST_F(SetupDialogTest, ANameStoredWithoutItsGuidGetsTheGuidOnOk) {
  // As an earlier setup left it: the name of a device, the default's GUID.
  StoreText("OutName", "Studio Out");
  // The input's name and GUID below agree with each other, so the output GUID is the only thing OK
  // can correct, and the true result comes from it alone.
  StoreText("OutGUID", GuidText(GUID_NULL));
  StoreText("InName", "Studio In");
  StoreText("InGUID", GuidText(DeviceGuid("Studio In", 1)));
  StoreNumber("BufferSize", 0x4000);
  EXPECT_TRUE(Answer({}, IDC_DS_OK));
  EXPECT_EQ(StoredText("OutGUID"), GuidText(DeviceGuid("Studio Out", 0)));
  EXPECT_EQ(StoredText("OutName"), "Studio Out");
}

TEST_F(SetupDialogTest, NoDriverStoresNoInputAndTheDriverRunsOutputOnly) {
  ASSERT_EQ(driver_->Open(), 0);
  driver_->Close();
  EXPECT_TRUE(Answer({{IDC_DS_INPUT, "No Driver"}}, IDC_DS_OK));
  EXPECT_EQ(StoredText("InName"), "No Driver");
  // Having no input is not an error: Open still succeeds, and the missing direction shows as 0
  // channels.
  ASSERT_EQ(driver_->Open(), 0);
  EXPECT_EQ(driver_->GetChannels(0), 2);
  EXPECT_EQ(driver_->GetChannels(1), 0);
}

TEST_F(SetupDialogTest, WithoutAnOwnerTheDialogIsNotShown) {
  // Drops the records left by earlier dialogs, so that the list read at the end covers just the
  // two calls below.
  host::test::TakeDialogRecords();
  EXPECT_FALSE(driver_->Setup(nullptr));
  // A valid address holding a null handle counts as no owner, just as a null address does.
  HWND none = nullptr;
  EXPECT_FALSE(driver_->Setup(&none));
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
}

}  // namespace
