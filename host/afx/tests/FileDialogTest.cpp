// CFileDialog with a child template of the caller's, as a program extends
// the system's open dialog: the template's controls live while the dialog
// is up, the object hears of the dialog's events, and after DoModal it
// gives the chosen path, its parts, the filter index and, with multiple
// selection, each chosen path. Answered by scripted file-dialog answers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "host/user/Resources.h"

namespace {

using host::test::FileDialogAnswer;
using host::test::PushFileDialogAnswer;

enum : UINT { IDD_RECENT_DIR = 2132, IDC_RECENT_DIR = 483 };

void RegisterRecentDirTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  host::DialogResource d;
  d.id = IDD_RECENT_DIR;
  d.style = DS_CONTROL | DS_SETFONT | WS_CHILD | WS_CLIPSIBLINGS;
  d.cx = 220;
  d.cy = 20;
  d.font = "MS Sans Serif";
  d.items = {{"STATIC", "Recent Dir.:", -1, 5, 4, 50, 8, SS_LEFT | WS_VISIBLE},
             {"COMBOBOX", "", IDC_RECENT_DIR, 60, 2, 150, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE}};
  host::RegisterDialog(nullptr, d);
}

class CRecentDirDialog : public CFileDialog {
 public:
  CRecentDirDialog(DWORD flags, LPCSTR folder)
      : CFileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | flags,
                    "Wave Files (*.wav)|*.wav|All Files (*.*)|*.*||") {
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
    m_ofn.hInstance = AfxGetResourceHandle();
    m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_RECENT_DIR);
    m_ofn.lpstrInitialDir = folder;
    m_ofn.lpstrTitle = "Open Sample";
    if (flags & OFN_ALLOWMULTISELECT) {
      m_ofn.lpstrFile = m_multi;
      m_ofn.nMaxFile = sizeof m_multi;
    }
  }

  int m_inits = 0;
  int m_folderChanges = 0;
  CString m_folderAtInit;

 protected:
  void OnInitDone() override {
    ++m_inits;
    m_folderAtInit = GetFolderPath();
    for (const char* f : {"C:\\one", "C:\\two"})
      SendDlgItemMessage(IDC_RECENT_DIR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
  }
  void OnFolderChange() override { ++m_folderChanges; }

 private:
  char m_multi[2048] = {};
};

class FileDialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    RegisterRecentDirTemplate();
    folder = MakeTempFolder("files");
    ASSERT_FALSE(folder.empty());
    for (const char* name : {"one.wav", "two.wav"}) std::ofstream(folder + "/" + name) << "RIFF";
  }
  std::string folder;
};

TEST_F(FileDialogTest, ChosenFileComesBackWithItsPartsAndFilter) {
  CRecentDirDialog dlg(0, folder.c_str());
  LRESULT recentCount = -1;
  FileDialogAnswer answer;
  answer.files = {folder + "/two.wav"};
  answer.filterIndex = 2;
  answer.script = [&](HWND) {
    // The template's combo box is there, filled by OnInitDone.
    recentCount = ::SendDlgItemMessage(dlg.m_hWnd, IDC_RECENT_DIR, CB_GETCOUNT, 0, 0);
  };
  PushFileDialogAnswer(answer);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(recentCount, 2);
  EXPECT_EQ(dlg.m_inits, 1);
  EXPECT_GE(dlg.m_folderChanges, 1);
  EXPECT_EQ(std::string(dlg.m_folderAtInit), folder);
  EXPECT_EQ(std::string(dlg.GetPathName()), folder + "/two.wav");
  EXPECT_EQ(dlg.GetFileName(), "two.wav");
  EXPECT_EQ(dlg.GetFileExt(), "wav");
  EXPECT_EQ(dlg.GetFileTitle(), "two");
  EXPECT_EQ(dlg.m_ofn.nFilterIndex, 2u);
  // The object let go of the dialog's window.
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  auto records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].title, "Open Sample");
  EXPECT_EQ(records[0].filter, "Wave Files (*.wav)|*.wav|All Files (*.*)|*.*");
}

TEST_F(FileDialogTest, MultipleChoiceGivesEachPath) {
  CRecentDirDialog dlg(OFN_ALLOWMULTISELECT, folder.c_str());
  FileDialogAnswer answer;
  answer.files = {folder + "/one.wav", folder + "/two.wav"};
  PushFileDialogAnswer(answer);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  std::vector<std::string> paths;
  for (POSITION pos = dlg.GetStartPosition(); pos;) paths.push_back(std::string(dlg.GetNextPathName(pos)));
  // The folder and each name, joined as the platform does.
  EXPECT_EQ(paths, (std::vector<std::string>{folder + "\\one.wav", folder + "\\two.wav"}));
}

TEST_F(FileDialogTest, CancelGivesNoPath) {
  CRecentDirDialog dlg(0, folder.c_str());
  FileDialogAnswer answer;
  answer.ok = false;
  PushFileDialogAnswer(answer);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.GetPathName(), "");
  EXPECT_EQ(dlg.m_inits, 1);
}

}  // namespace
