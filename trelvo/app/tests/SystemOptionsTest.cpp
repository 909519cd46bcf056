// The system options: each page opens from its command showing the stored
// values; OK applies what was typed (and the profile holds it after a
// restart of the settings), Cancel changes nothing; values out of range get
// the framework's message and keep the dialog open; a typed folder that does
// not exist is created only when the user agrees; the step buttons follow
// their tables on the dialog's own copy; the device list edits its copy.
#include "trelvo/settings/SystemOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/kernel/Files.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/tests/ShellTestSupport.h"
#include "trelvo/engine/ObjectRender.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/settings/SettingsFile.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/VectorKernels.h"

namespace {

// Text longer than MAX_PATH - 1 characters arrives cut, since the buffer also holds the
// terminator. The empty initial value is what comes back if the call writes nothing.
std::string Text(HWND d, int id) {
  char text[MAX_PATH] = "";
  GetDlgItemText(d, id, text, sizeof text);
  return text;
}

// A control that does not exist counts as not shown, so EXPECT_FALSE(Shown(...)) passes for a
// hidden control and for a missing one alike. IsWindowVisible also looks at the parents, so this
// is true only while the dialog itself is visible.
bool Shown(HWND d, int id) {
  HWND w = GetDlgItem(d, id);
  return w && IsWindowVisible(w);
}

// The dialogs under test work on process-wide state: g_Settings, g_EffectTailMillis,
// g_ProcessorRecord and the wave device tables. The fixture copies the first three, gives every
// test fresh settings and empty scripts, and puts the copies back afterwards. A test that changes
// another global has to restore it itself.
class SystemOptionsTest : public ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    host::test::ResetScripts();
    // The copies are taken before anything below overwrites the globals; taken after the reset
    // they would hand the fresh values to the tests that follow.
    saved_ = g_Settings;
    savedTail_ = g_EffectTailMillis;
    savedProcessor_ = g_ProcessorRecord;
    ResetWaveDeviceTables();
    g_Settings = ProgramSettings{};
    // A fresh ProgramSettings wipes this value, so Restart repeats the assignment before it loads;
    // both loads then begin from the same state.
    g_Settings.ObjectMode = 1;
    std::filesystem::create_directories(dir_ + "/temp");
    // The temp folder is set, and exists on disk, before Load runs. The two folders below are set
    // after it, so whatever Load puts into them is replaced by paths inside this test's own
    // folder.
    std::strcpy(g_Settings.TempFilePath, (dir_ + "/temp/").c_str());
    Load();
    std::strcpy(g_Settings.NewVIPBaseDirectory, (dir_ + "/vips/").c_str());
    std::strcpy(g_Settings.ProjectFilesDirectory, (dir_ + "/parts/").c_str());
  }
  // Undoes SetUp in reverse, with the base class last. Dropping the scripts matters when a test
  // failed half way: a script left in the queue could otherwise answer a dialog of a later test.
  void TearDown() override {
    g_Settings = saved_;
    g_EffectTailMillis = savedTail_;
    g_ProcessorRecord = savedProcessor_;
    ResetWaveDeviceTables();
    host::test::ResetScripts();
    ProfileFixture::TearDown();
  }
  // Both font copies are equal after loading, and SaveSettings later receives the pair, the
  // current font and the one last loaded. Calling LoadSettings without refreshing savedFont_ would
  // leave that pair out of step.
  void Load() {
    font_ = LOGFONT{};
    LoadSettings("Font", &font_);
    savedFont_ = font_;
  }
  // Exit and start again: the profile is written and read back into fresh
  // settings.
  void Restart() {
    // Saving comes first because the next line wipes the settings. The device tables are reset
    // before loading, so nothing in them survives merely by staying in memory. g_EffectTailMillis
    // and g_ProcessorRecord are not reset here, so finding them unchanged after Restart proves
    // nothing about the profile.
    SaveSettings("Font", &font_, &savedFont_);
    g_Settings = ProgramSettings{};
    g_Settings.ObjectMode = 1;
    ResetWaveDeviceTables();
    Load();
  }
  ProgramSettings saved_{};
  LONG savedTail_ = 0;
  ProcessorRecord savedProcessor_{};
  LOGFONT font_{}, savedFont_{};
};

// Four commands lead to three dialogs: 33816 and 33879 both open the audio dialog and differ in
// the page button that is pressed, 658 or 657. A script is pushed before its ShowSystemOptions
// call, because that call returns only once the dialog has ended and the script has to end it.
TEST_F(SystemOptionsTest, EachPageOpensFromItsCommandWithTheStoredValues) {
  g_Settings.StudioBuffer = 12000;
  g_Settings.BufferNumber = 5;
  g_Settings.VIPTracksForBufferUse = 7;
  g_Settings.PreViewTime = 2.5f;
  g_Settings.Flags2 |= 0x400;           // tool tips off
  g_Settings.Flags |= 0x4000000;        // performance display on
  g_Settings.Flags &= ~0x20000000u;     // space key also in the background
  g_EffectTailMillis = 1500;
  // Folders as the program builds them: shown with one separator and
  // without the trailing one.
  std::string vips = g_Settings.NewVIPBaseDirectory, temp = g_Settings.TempFilePath;
  while (!vips.empty() && (vips.back() == '/' || vips.back() == '\\')) vips.pop_back();
  while (!temp.empty() && (temp.back() == '/' || temp.back() == '\\')) temp.pop_back();
  // The trailing separators were stripped above so that exactly one stands at each joint. A folder
  // ".../vips/" becomes ".../vips\Audio\ProjectFiles\" in the settings, and the page is expected
  // to show ".../vips/Audio/ProjectFiles".
  std::snprintf(g_Settings.NewVIPBaseDirectory, MAX_PATH, "%s\\Audio\\ProjectFiles\\", vips.c_str());
  const std::string stored = g_Settings.NewVIPBaseDirectory;

  host::test::PushDialogScript(IDD_SYSTEM_PATHS, [&](HWND d) {
    EXPECT_EQ(Text(d, IDC_SYS_NEW_VIP_FOLDER), vips + "/Audio/ProjectFiles");
    EXPECT_EQ(Text(d, IDC_SYS_TEMP_FOLDER), temp);
    EXPECT_TRUE(Shown(d, IDC_SYS_FTP_FOLDER));
    EXPECT_FALSE(Shown(d, IDC_SYS_IMPORT_FOLDER)) << "the import folder stays hidden";
    EXPECT_EQ(IsDlgButtonChecked(d, 660), BST_CHECKED) << "the folder page's button is pressed";
    EXPECT_EQ(IsDlgButtonChecked(d, 658), BST_UNCHECKED);
    char skin[64] = "";
    // The inner call gives the index of the selected entry, the outer one fetches its text.
    // CB_GETLBTEXT takes no buffer size, so the array must be large enough for any skin name
    // listed.
    SendDlgItemMessage(d, IDC_SYS_SKIN_PROJECT, CB_GETLBTEXT,
                       static_cast<WPARAM>(SendDlgItemMessage(d, IDC_SYS_SKIN_PROJECT, CB_GETCURSEL, 0, 0)),
                       reinterpret_cast<LPARAM>(skin));
    EXPECT_STREQ(skin, "Default");
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(ShowSystemOptions(32808), IDCANCEL);
  // OK on the folders as shown keeps them as they were stored.
  host::test::PushDialogScript(IDD_SYSTEM_PATHS, [&](HWND d) { host::test::ClickButton(d, IDOK); });
  // The control showed the folder with other separators and without the last one. Comparing with
  // the stored string catches a dialog that writes its display form back when nothing was typed.
  EXPECT_EQ(ShowSystemOptions(32808), IDOK);
  EXPECT_EQ(std::string(g_Settings.NewVIPBaseDirectory), stored);

  host::test::PushDialogScript(IDD_SYSTEM_AUDIO, [&](HWND d) {
    EXPECT_EQ(Text(d, IDC_SYS_VIP_BUFFER), "12000");
    // Nothing above sets this value; 4000 is what fresh settings and Load leave. The pre-roll time
    // of 2 on the program page comes about the same way, so a changed default shows up here.
    EXPECT_EQ(Text(d, IDC_SYS_RAM_BUFFER), "4000");
    EXPECT_EQ(Text(d, IDC_SYS_BUFFER_NUMBER), "5");
    EXPECT_EQ(Text(d, IDC_SYS_RECORD_TRACKS), "7");
    EXPECT_TRUE(Shown(d, IDC_SYS_VIP_BUFFER));
    EXPECT_EQ(IsDlgButtonChecked(d, 658), BST_CHECKED);
    // An ASSERT inside a script leaves only the lambda, not the test. If it fails, the clicks
    // below it, including the Cancel that ends the dialog, do not happen.
    ASSERT_EQ(SendDlgItemMessage(d, IDC_SYS_DEVICE_LIST, LB_GETCOUNT, 0, 0), 1);
    char name[128] = "";
    SendDlgItemMessage(d, IDC_SYS_DEVICE_LIST, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "Null Output") << "an unnamed device shows the driver's name";
    // The recording page inside the dialog: the wave-in devices, no buffers.
    host::test::ClickButton(d, 657);
    EXPECT_TRUE(IsWindow(d));
    EXPECT_EQ(IsDlgButtonChecked(d, 657), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 658), BST_UNCHECKED);
    EXPECT_FALSE(Shown(d, IDC_SYS_VIP_BUFFER));
    SendDlgItemMessage(d, IDC_SYS_DEVICE_LIST, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "Null Input");
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(ShowSystemOptions(33816), IDCANCEL);

  host::test::PushDialogScript(IDD_SYSTEM_AUDIO, [&](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 657), BST_CHECKED);
    EXPECT_FALSE(Shown(d, IDC_SYS_RAM_BUFFER));
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(ShowSystemOptions(33879), IDCANCEL);

  host::test::PushDialogScript(IDD_SYSTEM_PROGRAM, [&](HWND d) {
    EXPECT_EQ(Text(d, IDC_SYS_PREVIEW_TIME), "2.5");
    // The page shows seconds while the global holds milliseconds: 1500 is shown as 1.5.
    EXPECT_EQ(Text(d, IDC_SYS_REVERB_TIME), "1.5");
    EXPECT_EQ(Text(d, IDC_SYS_PREROLL_TIME), "2");
    EXPECT_FALSE(Shown(d, IDC_SYS_PREROLL_TIME));
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_SYS_TOOL_TIPS), BST_UNCHECKED) << "inverted bit set";
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_SYS_PERFORMANCE), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_SYS_SPACE_IN_BACKGROUND), BST_CHECKED) << "inverted bit clear";
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_SYS_DISABLE_UNAVAILABLE), BST_CHECKED) << "set on loading";
    EXPECT_EQ(IsDlgButtonChecked(d, 663), BST_CHECKED);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(ShowSystemOptions(33880), IDCANCEL);
}

TEST_F(SystemOptionsTest, OkAppliesTheValuesAndTheProfileHoldsThemAfterARestart) {
  const std::string other = dir_ + "/other/";
  // The folder must exist before OK is pressed, otherwise the dialog asks whether to create it,
  // and no script here answers that question.
  std::filesystem::create_directories(other);
  host::test::PushDialogScript(IDD_SYSTEM_PATHS, [&](HWND d) {
    SetDlgItemText(d, IDC_SYS_NEW_VIP_FOLDER, other.c_str());
    // Without its separator: the stored folder gets one.
    SetDlgItemText(d, IDC_SYS_TEMP_FOLDER, (dir_ + "/other").c_str());
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ShowSystemOptions(32808), IDOK);
  // Both controls name the same folder but are stored differently: the text typed with a final
  // slash stays as it is, the one without gets a backslash appended.
  EXPECT_EQ(std::string(g_Settings.NewVIPBaseDirectory), other);
  EXPECT_EQ(std::string(g_Settings.TempFilePath), dir_ + "/other\\");

  host::test::PushDialogScript(IDD_SYSTEM_AUDIO, [&](HWND d) {
    SetDlgItemText(d, IDC_SYS_VIP_BUFFER, "12345");
    SetDlgItemText(d, IDC_SYS_BUFFER_NUMBER, "6");
    SetDlgItemText(d, IDC_SYS_RECORD_TRACKS, "12");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ShowSystemOptions(33816), IDOK);
  EXPECT_EQ(g_Settings.StudioBuffer, 12345);
  EXPECT_EQ(g_Settings.BufferNumber, 6);
  EXPECT_EQ(g_Settings.VIPTracksForBufferUse, 12);

  host::test::PushDialogScript(IDD_SYSTEM_PROGRAM, [&](HWND d) {
    SetDlgItemText(d, IDC_SYS_PREVIEW_TIME, "7.5");
    SetDlgItemText(d, IDC_SYS_REVERB_TIME, "0.7");
    host::test::ClickButton(d, IDC_SYS_TOOL_TIPS);        // off: bit 0x400 set
    host::test::ClickButton(d, IDC_SYS_DESTRUCTIVE_WAVES);  // on
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ShowSystemOptions(33880), IDOK);
  EXPECT_FLOAT_EQ(g_Settings.PreViewTime, 7.5f);
  // The product has to reach 700 before its fraction is dropped. The float nearest to 0.7 is about
  // 0.69999999; widened to double and multiplied by 1000 it gives 699.99999 and would be stored as
  // 699.
  EXPECT_EQ(g_EffectTailMillis, 700) << "seconds x 1000, taken whole";
  EXPECT_TRUE(g_Settings.Flags2 & 0x400);
  EXPECT_TRUE(g_Settings.Flags3 & 0x40000000);

  // This check has to stand before Restart, which is the step that writes the profile.
  EXPECT_EQ(Contents().find("StudioBuffer"), std::string::npos) << "the profile gets the values only at exit";
  Restart();
  EXPECT_EQ(std::string(g_Settings.NewVIPBaseDirectory), other);
  EXPECT_EQ(std::string(g_Settings.TempFilePath), dir_ + "/other\\");
  EXPECT_EQ(g_Settings.StudioBuffer, 12345);
  EXPECT_EQ(g_Settings.BufferNumber, 6);
  EXPECT_EQ(g_Settings.VIPTracksForBufferUse, 12);
  EXPECT_FLOAT_EQ(g_Settings.PreViewTime, 7.5f);
  EXPECT_TRUE(g_Settings.Flags2 & 0x400);
  EXPECT_TRUE(g_Settings.Flags3 & 0x40000000);
  host::test::PushDialogScript(IDD_SYSTEM_AUDIO, [&](HWND d) {
    EXPECT_EQ(Text(d, IDC_SYS_VIP_BUFFER), "12345") << "the restarted program shows the stored value";
    host::test::ClickButton(d, IDCANCEL);
  });
  ShowSystemOptions(33816);
}

TEST_F(SystemOptionsTest, CancelChangesNothingAndPutsTheSimdChoiceBack) {
  // With both fields at 1 the box is enabled and starts from the usable state, so one click takes
  // sseUsable from 1 to 0.
  g_ProcessorRecord.ssePresent = 1;
  g_ProcessorRecord.sseUsable = 1;
  const ProgramSettings before = g_Settings;
  host::test::PushDialogScript(IDD_SYSTEM_PROGRAM, [&](HWND d) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_SYS_SIMD)));
    SetDlgItemText(d, IDC_SYS_PREVIEW_TIME, "9");
    host::test::ClickButton(d, IDC_SYS_PERFORMANCE);
    host::test::ClickButton(d, IDC_SYS_SIMD);
    // The choice goes straight into the global and not into a copy held by the dialog, so Cancel
    // has to restore it actively. The memcmp further down does not cover g_ProcessorRecord, hence
    // its own check after the dialog.
    EXPECT_EQ(g_ProcessorRecord.sseUsable, 0) << "the SIMD choice applies at once";
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(ShowSystemOptions(33880), IDCANCEL);
  EXPECT_EQ(g_ProcessorRecord.sseUsable, 1);
  host::test::PushDialogScript(IDD_SYSTEM_AUDIO, [&](HWND d) {
    SetDlgItemText(d, IDC_SYS_RAM_BUFFER, "500");
    host::test::ClickButton(d, IDC_SYS_NUMBER_MORE);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(ShowSystemOptions(33816), IDCANCEL);
  // Comparing the bytes of the whole object also catches a change to a field that no page
  // displays. It works on contents only as long as ProgramSettings holds its data directly; for a
  // pointer member just the address would be compared.
  EXPECT_EQ(std::memcmp(&before, &g_Settings, sizeof before), 0);

  // Without SSE the box cannot be ticked.
  g_ProcessorRecord.ssePresent = 0;
  g_ProcessorRecord.sseUsable = 0;
  host::test::PushDialogScript(IDD_SYSTEM_PROGRAM, [&](HWND d) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_SYS_SIMD)));
    host::test::ClickButton(d, IDOK);
  });
  ShowSystemOptions(33880);
  EXPECT_EQ(g_ProcessorRecord.sseUsable, 0);
}

TEST_F(SystemOptionsTest, AValueOutOfRangeGetsTheFrameworksMessageAndKeepsTheDialogOpen) {
  // Each text breaks one rule: 8 lies below 16, 70000 above 65536, 10 above 9, 0.5 below 1 and 21
  // above 20. "big" is no number at all, so its message names no range.
  const struct {
    UINT command;
    int dialog, control;
    const char* text;
    const char* message;
  } cases[] = {
      {33816, IDD_SYSTEM_AUDIO, IDC_SYS_VIP_BUFFER, "8", "Please enter an integer between 16 and 26214400."},
      {33816, IDD_SYSTEM_AUDIO, IDC_SYS_RAM_BUFFER, "70000", "Please enter an integer between 16 and 65536."},
      {33816, IDD_SYSTEM_AUDIO, IDC_SYS_BUFFER_NUMBER, "10", "Please enter an integer between 2 and 9."},
      {33816, IDD_SYSTEM_AUDIO, IDC_SYS_RECORD_BUFFER, "big", "Please enter an integer."},
      {33880, IDD_SYSTEM_PROGRAM, IDC_SYS_PREVIEW_TIME, "0.5", "Please enter a number between 1 and 60."},
      {33880, IDD_SYSTEM_PROGRAM, IDC_SYS_REVERB_TIME, "21", "Please enter a number between 0 and 20."},
  };
  for (const auto& c : cases) {
    const ProgramSettings before = g_Settings;
    bool open = false;
    HWND focus = nullptr, control = nullptr;
    host::test::PushDialogScript(c.dialog, [&](HWND d) {
      SetDlgItemText(d, c.control, c.text);
      host::test::ClickButton(d, IDOK);
      // The state is recorded inside the script, right after the refused OK, because the windows
      // are gone once ShowSystemOptions returns. Afterwards the two handles are only compared as
      // values.
      open = IsWindow(d) && IsWindowVisible(d);
      focus = GetFocus();
      control = GetDlgItem(d, c.control);
      host::test::ClickButton(d, IDCANCEL);
    });
    EXPECT_EQ(ShowSystemOptions(c.command), IDCANCEL) << c.text;
    EXPECT_TRUE(open) << c.text;
    EXPECT_EQ(focus, control) << c.text;
    const auto boxes = host::test::TakeMessageBoxRecords();
    // Exactly one box per round also means that taking the records empties them; otherwise the
    // second case would already find two.
    ASSERT_EQ(boxes.size(), 1u) << c.text;
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(std::memcmp(&before, &g_Settings, sizeof before), 0) << c.text;
  }
}

TEST_F(SystemOptionsTest, AMissingFolderIsCreatedOnlyWhenTheUserAgrees) {
  const std::string wanted = dir_ + "/new/sub";
  std::string asked;
  bool openAfterRefusal = false;
  host::test::PushDialogScript(IDD_SYSTEM_PATHS, [&](HWND d) {
    SetDlgItemText(d, IDC_SYS_NEW_VIP_FOLDER, wanted.c_str());
    // The answer to the question is pushed from inside the page's own script, just before the OK
    // that raises it. The click returns only after the question has been answered, so the checks
    // that follow already see the result.
    host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND q) {
      asked = Text(q, IDC_REQUESTER_TEXT);
      host::test::ClickButton(q, 2);  // Cancel
    });
    host::test::ClickButton(d, IDOK);
    openAfterRefusal = IsWindowVisible(d);
    EXPECT_FALSE(std::filesystem::exists(wanted));
    host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [](HWND q) { host::test::ClickButton(q, 1); });
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ShowSystemOptions(32808), IDOK);
  EXPECT_TRUE(openAfterRefusal);
  // The question names the folder with its separator already appended, the same form that is
  // stored once the user agrees. Neither "new" nor "sub" exists beforehand, so agreeing has to
  // create both levels.
  EXPECT_EQ(asked, "Directory \n" + wanted + "\\ \ndoes not exist! \nCreate it now?");
  EXPECT_TRUE(std::filesystem::is_directory(wanted));
  EXPECT_EQ(std::string(g_Settings.NewVIPBaseDirectory), wanted + "\\");

  // A folder that cannot be made (a file stands in its way), and a file
  // typed for a folder: the message, the dialog stays, nothing is stored.
  const std::string blocked = dir_ + "/file";
  host::test::WriteWholeFile(blocked, "x");
  // The first path has a file where a parent folder should be, the second is that file itself.
  // Both must end in the same message and leave the stored folder alone.
  for (const std::string& typed : {blocked + "/inner", blocked}) {
    const std::string kept = g_Settings.ProjectFilesDirectory;
    bool open = false;
    host::test::PushDialogScript(IDD_SYSTEM_PATHS, [&](HWND d) {
      SetDlgItemText(d, IDC_SYS_PROJECT_FILES_FOLDER, typed.c_str());
      host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [](HWND q) { host::test::ClickButton(q, 1); });
      host::test::ClickButton(d, IDOK);
      open = IsWindowVisible(d);
      host::test::ClickButton(d, IDCANCEL);
    });
    EXPECT_EQ(ShowSystemOptions(32808), IDCANCEL) << typed;
    EXPECT_TRUE(open) << typed;
    const auto boxes = host::test::TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u) << typed;
    EXPECT_EQ(boxes[0].text, "Cannot create Directory \n" + typed + "\\ !\n");
    EXPECT_EQ(std::string(g_Settings.ProjectFilesDirectory), kept) << typed;
    // A requester script was pushed for either path. Should one of them fail without a question,
    // its script is dropped here and cannot answer the dialog of the next round or test.
    host::test::ResetScripts();
  }
}

// The RAM, VIP and HD buttons go to the neighbouring entry of a list, also from a value between
// two entries: RAM 3000 steps down to 2000 or up to 4000. The record and test buttons halve or
// double, 16384 to 8192, and the buffer number moves by one between 2 and 9.
TEST_F(SystemOptionsTest, StepButtonsFollowTheirTables) {
  const struct {
    int button;
    LONG in, out;
  } cases[] = {
      {IDC_SYS_RAM_LESS, 3000, 2000},    {IDC_SYS_RAM_MORE, 3000, 4000},    {IDC_SYS_RAM_MORE, 40000, 40000},
      {IDC_SYS_RAM_MORE, 32768, 64000},  {IDC_SYS_RAM_LESS, 4000, 2000},    {IDC_SYS_VIP_LESS, 300000, 256000},
      {IDC_SYS_VIP_LESS, 16, 16},        {IDC_SYS_VIP_LESS, 250, 128},      {IDC_SYS_HD_LESS, 10, 10},
      {IDC_SYS_VIP_LESS, 200000, 128000}, {IDC_SYS_HD_LESS, 15, 15},        {IDC_SYS_HD_LESS, 32, 16},
      {IDC_SYS_HD_MORE, 10, 16},         {IDC_SYS_HD_MORE, 131072, 256000}, {IDC_SYS_HD_MORE, 131073, 131073},
      {IDC_SYS_VIP_MORE, 128, 250},      {IDC_SYS_RECORD_LESS, 16384, 8192}, {IDC_SYS_RECORD_LESS, 15, 15},
      {IDC_SYS_RECORD_MORE, 131072, 262144}, {IDC_SYS_RECORD_MORE, 131073, 131073},
      {IDC_SYS_NUMBER_MORE, 9, 9},       {IDC_SYS_NUMBER_MORE, 8, 9},       {IDC_SYS_NUMBER_LESS, 2, 2},
      {IDC_SYS_NUMBER_LESS, 3, 2},       {IDC_SYS_TEST_LESS, 4096, 2048},   {IDC_SYS_TEST_LESS, 4095, 4095},
      {IDC_SYS_TEST_MORE, 16738, 33476}, {IDC_SYS_TEST_MORE, 16739, 16739},
  };
  // The pairs at the limits pin down that a value beyond the last step comes back unchanged
  // instead of being clamped: for HD, 131072 steps up to 256000 but 131073 stays 131073.
  for (const auto& c : cases) EXPECT_EQ(StepBufferValue(c.button, c.in), c.out) << c.button << " " << c.in;

  // The buttons step the dialog's copy, not the text typed over it.
  g_Settings.RamBuffer = 3000;
  host::test::PushDialogScript(IDD_SYSTEM_AUDIO, [&](HWND d) {
    SetDlgItemText(d, IDC_SYS_RAM_BUFFER, "20000");
    host::test::ClickButton(d, IDC_SYS_RAM_MORE);
    // The copy still holds 3000, so the steps run 3000, 4000, 8000 and the typed 20000 is
    // overwritten by the first of them. OK then stores the 8000 now in the control.
    EXPECT_EQ(Text(d, IDC_SYS_RAM_BUFFER), "4000");
    host::test::ClickButton(d, IDC_SYS_RAM_MORE);
    EXPECT_EQ(Text(d, IDC_SYS_RAM_BUFFER), "8000");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ShowSystemOptions(33816), IDOK);
  EXPECT_EQ(g_Settings.RamBuffer, 8000);
}

TEST_F(SystemOptionsTest, TheDeviceListEditsItsCopyAndOkStoresIt) {
  host::test::PushDialogScript(IDD_SYSTEM_AUDIO, [&](HWND d) {
    const HWND list = GetDlgItem(d, IDC_SYS_DEVICE_LIST);
    SendMessage(list, LB_SETCURSEL, 0, 0);
    // The only device can move neither up nor down.
    host::test::ClickButton(d, IDC_SYS_DEVICE_UP);
    host::test::ClickButton(d, IDC_SYS_DEVICE_DOWN);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 1);
    // Its box: a press in the first 20 pixels of the item.
    RECT item{};
    SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    // An offset of 8 falls inside the 20 pixels of the box, and the middle of the item's height
    // keeps clear of its edges. The press and release together switch the device off, which shows
    // only in the table after OK.
    const LPARAM at = MAKELPARAM(item.left + 8, (item.top + item.bottom) / 2);
    SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(list, WM_LBUTTONUP, 0, at);
    // A new name typed into the label editor, taken with Return.
    SendMessage(list, LB_SETCURSEL, 0, 0);
    host::test::ClickButton(d, IDC_SYS_DEVICE_RENAME);
    // The label editor exists only while a rename is going on. Its handle has to be fetched anew
    // after each click on the rename button, as the second rename below does.
    const HWND label = GetDlgItem(d, IDC_SYS_DEVICE_LABEL);
    ASSERT_NE(label, nullptr);
    SetWindowText(label, "Monitors");
    // Return reaches a dialog as the IDOK command. While the editor is open that command ends the
    // rename; the same command closes the dialog once no editor is left, as the last click of this
    // script shows.
    SendMessage(d, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindow(d)) << "Return ends the rename, not the dialog";
    EXPECT_EQ(GetDlgItem(d, IDC_SYS_DEVICE_LABEL), nullptr);
    char name[128] = "";
    SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "Monitors");
    // An empty name is ignored.
    host::test::ClickButton(d, IDC_SYS_DEVICE_RENAME);
    SetWindowText(GetDlgItem(d, IDC_SYS_DEVICE_LABEL), "");
    SendMessage(d, WM_COMMAND, IDOK, 0);
    SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "Monitors");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ShowSystemOptions(33816), IDOK);
  EXPECT_TRUE(g_WaveOutTable.wdt_Entries[0].wd_Flags & DEVICE_SWITCHED_OFF);
  EXPECT_STREQ(g_WaveOutTable.wdt_Entries[0].wd_Name, "Monitors");
  // The entry keeps its name and flag in wdt_Entries although the count is now 0. Code that has to
  // reach switched-off devices therefore cannot use wdt_Count as the limit of its loop.
  EXPECT_EQ(g_WaveOutTable.wdt_Count, 0) << "a switched-off device is not offered";

  // Reset reads the names from the drivers again and switches every device on.
  host::test::PushDialogScript(IDD_SYSTEM_AUDIO, [&](HWND d) {
    char name[128] = "";
    SendDlgItemMessage(d, IDC_SYS_DEVICE_LIST, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "Monitors");
    host::test::ClickButton(d, IDC_SYS_DEVICE_RESET);
    SendDlgItemMessage(d, IDC_SYS_DEVICE_LIST, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "Null Output");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ShowSystemOptions(33816), IDOK);
  EXPECT_FALSE(g_WaveOutTable.wdt_Entries[0].wd_Flags & DEVICE_SWITCHED_OFF);
  // The list showed "Null Output" after the reset, yet the stored name is empty: the driver's name
  // is filled in for display when a device has no name of its own.
  EXPECT_STREQ(g_WaveOutTable.wdt_Entries[0].wd_Name, "") << "the driver's name is not kept";
  EXPECT_EQ(g_WaveOutTable.wdt_Count, 1);
}

TEST_F(SystemOptionsTest, ADeviceResolutionOfBothBitsIsClearedByOk) {
  g_Settings.Flags2 |= 0x300;
  host::test::PushDialogScript(IDD_SYSTEM_PATHS, [](HWND d) { host::test::ClickButton(d, IDOK); });
  EXPECT_EQ(ShowSystemOptions(32808), IDOK);
  // Both bits together, 0x300, are cleared by OK even on the folder page, which has no typed
  // change to apply. A single bit is a valid choice and survives, as the 0x100 below shows.
  EXPECT_EQ(g_Settings.Flags2 & 0x300, 0u);
  g_Settings.Flags2 = (g_Settings.Flags2 & ~0x300u) | 0x100;
  host::test::PushDialogScript(IDD_SYSTEM_PATHS, [](HWND d) { host::test::ClickButton(d, IDOK); });
  ShowSystemOptions(32808);
  EXPECT_EQ(g_Settings.Flags2 & 0x300, 0x100u);
}

TEST_F(SystemOptionsTest, APageButtonOfAnotherPageAppliesTheValuesAndClosesTheDialog) {
  const std::string other = dir_ + "/colours/";
  std::filesystem::create_directories(other);
  host::test::PushDialogScript(IDD_SYSTEM_PATHS, [&](HWND d) {
    SetDlgItemText(d, IDC_SYS_FTP_FOLDER, other.c_str());
    host::test::ClickButton(d, 661);  // "Colors"
  });
  // The script never clicks OK or Cancel: the page button ends the dialog by itself, with the same
  // result as OK. Buttons 657 and 658 behave differently between themselves because their two
  // pages share the audio dialog.
  EXPECT_EQ(ShowSystemOptions(32808), IDOK);
  EXPECT_EQ(std::string(g_Settings.FTPDirectory), other);
  // The own page's button only stays pressed.
  host::test::PushDialogScript(IDD_SYSTEM_PATHS, [&](HWND d) {
    host::test::ClickButton(d, 660);
    EXPECT_TRUE(IsWindow(d));
    EXPECT_EQ(IsDlgButtonChecked(d, 660), BST_CHECKED);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(ShowSystemOptions(32808), IDCANCEL);
}

TEST_F(SystemOptionsTest, AChosenSkinIsTakenAtOnceAndKeptAfterARestart) {
  // A skin folder beside the program, kept in the virtual store of this
  // test's configuration folder (as every test of the run keeps it).
  const char* store = std::getenv("HOST_VIRTUAL_STORE");
  // The value is copied before setenv, which may invalidate the pointer that getenv returned. From
  // here on the pointer serves only to tell an unset variable from an empty one when the
  // environment is put back.
  const std::string storeBefore = store ? store : "";
  setenv("HOST_VIRTUAL_STORE", "always", 1);
  const std::string folder = std::string(GetBitmapFolder()) + "Night/";
  ASSERT_TRUE(CreateDirectoryPath(folder.c_str()));
  const std::string layout = folder + "vip.ini";
  HANDLE f = CreateFile(layout.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  // 10 is the length of the text: 8 characters for "[dialog]" and 2 for the line end.
  WriteFile(f, "[dialog]\r\n", 10, &written, nullptr);
  CloseHandle(f);

  std::string chosenAtOnce;
  host::test::PushDialogScript(IDD_SYSTEM_PATHS, [&](HWND d) {
    // The two entries are the default and the new folder. The folder holds only vip.ini, so it is
    // offered for the project window, while the mixer's list stays at one entry.
    ASSERT_EQ(SendDlgItemMessage(d, IDC_SYS_SKIN_PROJECT, CB_GETCOUNT, 0, 0), 2);
    char name[64] = "";
    SendDlgItemMessage(d, IDC_SYS_SKIN_PROJECT, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "Night");
    EXPECT_EQ(SendDlgItemMessage(d, IDC_SYS_SKIN_MIXER, CB_GETCOUNT, 0, 0), 1) << "no mixer layout in it";
    SendDlgItemMessage(d, IDC_SYS_SKIN_PROJECT, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL changes the selection without notifying the parent, so the notification that a
    // user's choice would cause is sent by hand. Without it the dialog would not learn of the new
    // skin.
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_SYS_SKIN_PROJECT, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_SYS_SKIN_PROJECT)));
    // Read before OK is clicked, to show that the choice itself changes the setting.
    chosenAtOnce = g_Settings.VIPSkin;
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ShowSystemOptions(32808), IDOK);
  EXPECT_EQ(chosenAtOnce, "Night");
  Restart();
  EXPECT_STREQ(g_Settings.VIPSkin, "Night") << "the skin folder that the list offered counts at start-up";
  host::test::PushDialogScript(IDD_SYSTEM_PATHS, [&](HWND d) {
    EXPECT_EQ(SendDlgItemMessage(d, IDC_SYS_SKIN_PROJECT, CB_GETCURSEL, 0, 0), 1);
    host::test::ClickButton(d, IDCANCEL);
  });
  ShowSystemOptions(32808);
  // The file goes first because RemoveDirectory removes only an empty folder. Both must outlive
  // the restart and the last dialog, which still look for the skin, and go before the environment
  // variable is put back.
  DeleteFile(layout.c_str());
  RemoveDirectory(folder.c_str());
  // What the run had before: the tests after this one must not write
  // beside the test program.
  if (store)
    setenv("HOST_VIRTUAL_STORE", storeBefore.c_str(), 1);
  else
    unsetenv("HOST_VIRTUAL_STORE");
}

}  // namespace
