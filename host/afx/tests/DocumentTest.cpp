// Documents and views: new documents from the template with their frames
// and titles, several views of one document, closing with the save
// question, saving and opening through files (and what a bad file does).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AppFixture.h"

namespace {

using DocumentTest = AppTest;
using host::test::PushFileDialogAnswer;
using host::test::PushMessageBoxAnswer;
using host::test::TakeMessageBoxRecords;

std::string Title(CWnd* w) {
  CString s;
  w->GetWindowText(s);
  return s.str();
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The stream is closed on return, so the bytes are on disk before the
// application opens the path.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

int OpenDocuments(CTestApp* app) { return app->GetOpenDocumentCount(); }

TEST_F(DocumentTest, TemplateOpensTwoDocumentsEachWithFrameAndView) {
  CTestDoc* first = NewDocument();
  CTestDoc* second = NewDocument();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetTitle(), "Test1");
  EXPECT_EQ(second->GetTitle(), "Test2");
  EXPECT_EQ(OpenDocuments(app.get()), 2);
  for (CTestDoc* doc : {first, second}) {
    POSITION pos = doc->GetFirstViewPosition();
    ASSERT_NE(pos, nullptr);
    CView* view = doc->GetNextView(pos);
    // GetNextView moves pos on and leaves it null after the last view, so this shows that the
    // document has exactly one.
    EXPECT_EQ(pos, nullptr);
    EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CTestView)));
    EXPECT_EQ(view->GetDocument(), doc);
    CFrameWnd* frame = view->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CChildFrame)));
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(Title(frame), doc->GetTitle().str());
    EXPECT_GE(static_cast<CTestView*>(view)->m_draws, 1);  // painted
  }
  // The newest is active; the main frame's caption names it.
  EXPECT_EQ(Frame()->GetActiveDocument(), nullptr);  // an MDI frame has no view of its own
  EXPECT_EQ(Frame()->MDIGetActive()->GetActiveDocument(), second);
  EXPECT_EQ(Title(Frame()), "AfxDemo - Test2");
  // The document's menu is the frame's while one of its windows is active.
  EXPECT_EQ(::GetMenu(Frame()->m_hWnd), app->m_pTemplate->m_hMenuShared);
}

TEST_F(DocumentTest, ClosingTheLastDocumentBringsBackTheFramesMenu) {
  HMENU own = ::GetMenu(Frame()->m_hWnd);
  CTestDoc* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  // Makes sure the menu really changed; without this the comparison after closing would also pass
  // if nothing had ever been swapped.
  EXPECT_NE(::GetMenu(Frame()->m_hWnd), own);
  // Closes directly, without the save question. A document normally deletes itself here, so doc is
  // not used again.
  doc->OnCloseDocument();
  Pump();
  EXPECT_EQ(::GetMenu(Frame()->m_hWnd), own);
  EXPECT_EQ(OpenDocuments(app.get()), 0);
  EXPECT_EQ(Title(Frame()), "AfxDemo");
}

TEST_F(DocumentTest, SecondWindowOfADocumentNumbersTheTitlesAndGetsUpdates) {
  CTestDoc* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  Command(ID_WINDOW_NEW);
  POSITION pos = doc->GetFirstViewPosition();
  // pos is still set after the first view, which proves there is a second. Views come in the order
  // they were added, so v1 belongs to the older window, ":1".
  auto* v1 = static_cast<CTestView*>(doc->GetNextView(pos));
  ASSERT_NE(pos, nullptr);
  auto* v2 = static_cast<CTestView*>(doc->GetNextView(pos));
  EXPECT_EQ(Title(v1->GetParentFrame()), "Test1:1");
  EXPECT_EQ(Title(v2->GetParentFrame()), "Test1:2");
  int updatesBefore = doc->m_updates;
  // The sender v1 is skipped. The counter belongs to the document and is shared by its views, so a
  // rise of one means that one view was updated.
  doc->UpdateAllViews(v1, 17);
  EXPECT_EQ(doc->m_updates, updatesBefore + 1);  // only the other view
  EXPECT_EQ(v2->m_lastHint, 17);
  EXPECT_NE(v1->m_lastHint, 17);
  // Closing one window keeps the document (and asks nothing).
  doc->SetModifiedFlag();
  ::SendMessage(v2->GetParentFrame()->m_hWnd, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_TRUE(TakeMessageBoxRecords().empty());
  EXPECT_EQ(OpenDocuments(app.get()), 1);
  // With a single window left, the title loses its ":1" suffix.
  EXPECT_EQ(Title(v1->GetParentFrame()), "Test1");
}

TEST_F(DocumentTest, ClosingAModifiedDocumentAsksFirst) {
  CTestDoc* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  doc->SetModifiedFlag();
  CFrameWnd* child = ActiveChild();

  // The answer has to be queued before WM_CLOSE is sent, since the question comes up inside that
  // SendMessage.
  PushMessageBoxAnswer(IDCANCEL);
  ::SendMessage(child->m_hWnd, WM_CLOSE, 0, 0);
  Pump();
  // Taking the records also empties them, which is why the second round below again counts one box
  // and not two.
  auto boxes = TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Save changes to Test1?");
  EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_EQ(OpenDocuments(app.get()), 1);  // Cancel keeps it
  EXPECT_TRUE(::IsWindow(child->m_hWnd));

  // Cancel left the document modified, so the next close asks again and needs a new answer.
  PushMessageBoxAnswer(IDNO);
  ::SendMessage(child->m_hWnd, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(TakeMessageBoxRecords().size(), 1u);
  EXPECT_EQ(OpenDocuments(app.get()), 0);  // No closes without saving
}

TEST_F(DocumentTest, DocumentThatRefusesToCloseKeepsItsWindowUntilItAgrees) {
  CTestDoc* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  doc->SetModifiedFlag();
  // Refuses one close only; the second request below gets through. No answer is queued for the
  // first, as no box may appear.
  doc->m_refuseCloses = 1;
  CFrameWnd* child = ActiveChild();
  // Refused before any question is asked.
  Command(ID_FILE_CLOSE);
  EXPECT_TRUE(TakeMessageBoxRecords().empty());
  EXPECT_TRUE(::IsWindow(child->m_hWnd));
  EXPECT_EQ(OpenDocuments(app.get()), 1);
  // The next request goes on to the save question.
  PushMessageBoxAnswer(IDNO);
  Command(ID_FILE_CLOSE);
  EXPECT_EQ(TakeMessageBoxRecords().size(), 1u);
  EXPECT_EQ(OpenDocuments(app.get()), 0);
}

// Two windows but a single queued answer: the first window closes silently because another still
// shows the document, and the last one asks.
TEST_F(DocumentTest, CloseCommandClosesEveryWindowOfTheDocumentAndAsksOnce) {
  CTestDoc* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  Command(ID_WINDOW_NEW);
  doc->SetModifiedFlag();
  // The windows close one by one as their close boxes would; the last one
  // asks, and Cancel keeps it and the document.
  PushMessageBoxAnswer(IDCANCEL);
  Command(ID_FILE_CLOSE);
  ASSERT_EQ(TakeMessageBoxRecords().size(), 1u);
  ASSERT_EQ(OpenDocuments(app.get()), 1);
  int views = 0;
  // GetNextView advances pos by reference, so the loop needs no other step; its returned view is
  // ignored.
  for (POSITION pos = doc->GetFirstViewPosition(); pos; doc->GetNextView(pos)) ++views;
  EXPECT_EQ(views, 1);
  EXPECT_NE(Frame()->MDIGetActive(), nullptr);
  // The document is still modified after Cancel, so the second command asks once more.
  PushMessageBoxAnswer(IDNO);
  Command(ID_FILE_CLOSE);
  EXPECT_EQ(TakeMessageBoxRecords().size(), 1u);
  EXPECT_EQ(OpenDocuments(app.get()), 0);
  EXPECT_EQ(Frame()->MDIGetActive(), nullptr);
}

TEST_F(DocumentTest, UnmodifiedDocumentClosesWithoutAQuestion) {
  ASSERT_NE(NewDocument(), nullptr);
  ::SendMessage(ActiveChild()->m_hWnd, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_TRUE(TakeMessageBoxRecords().empty());
  EXPECT_EQ(OpenDocuments(app.get()), 0);
}

TEST_F(DocumentTest, YesOnANewDocumentSavesUnderTheChosenName) {
  CTestDoc* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  doc->m_text = "saved text";
  doc->SetModifiedFlag();
  std::string path = home + "/first.tst";
  PushMessageBoxAnswer(IDYES);
  // A new document has no path yet, so Yes leads on to the file dialog. Its answer must be waiting
  // before the close is sent as well.
  PushFileDialogAnswer({true, {path}, 0, false, nullptr});
  ::SendMessage(ActiveChild()->m_hWnd, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(OpenDocuments(app.get()), 0);
  auto dialogs = host::test::TakeFileDialogRecords();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(dialogs[0].save);
  EXPECT_EQ(dialogs[0].title, "Save As");
  EXPECT_EQ(dialogs[0].fileName, "Test1.tst");  // the title with the template's extension
  // The file holds what Serialize wrote: the text (length byte) and the number.
  std::string bytes = ReadAll(path);
  // One length byte, ten characters and a four-byte number.
  ASSERT_EQ(bytes.size(), 1u + 10u + 4u);
  EXPECT_EQ(bytes[0], 10);
  EXPECT_EQ(bytes.substr(1, 10), "saved text");
  // The number is 7, low byte first; the test never sets it, so it is the document's start value.
  // The explicit length 4 is needed because the literal contains zero bytes.
  EXPECT_EQ(bytes.substr(11), std::string("\x07\0\0\0", 4));
}

TEST_F(DocumentTest, OpenReadsTheFileAndSaveWritesItInPlace) {
  std::string path = home + "/doc.tst";
  // Length 3, "abc", then 0x2A = 42 in four bytes, low byte first: 1 + 3 + 4 = 8. The literal is
  // split because "\x03abc" would take a, b and c as further hex digits.
  WriteAll(path, std::string("\x03" "abc" "\x2A\0\0\0", 8));
  CDocument* opened = app->OpenDocumentFile(path.c_str());
  Pump();
  // The cast of a null pointer is null, so the one assertion below covers both a failed open and a
  // document of another class.
  auto* doc = dynamic_cast<CTestDoc*>(opened);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_text, "abc");
  EXPECT_EQ(doc->m_value, 42);
  EXPECT_EQ(doc->GetTitle(), "doc.tst");
  EXPECT_FALSE(doc->IsModified());
  // The same path again activates the document that has it.
  EXPECT_EQ(app->OpenDocumentFile(path.c_str()), opened);
  EXPECT_EQ(OpenDocuments(app.get()), 1);
  // The recent-file list has it first.
  ASSERT_NE(app->m_pRecentFileList, nullptr);
  // Compared as paths and not as plain strings, since the same file can be spelled in more than
  // one way.
  EXPECT_TRUE(AfxComparePath((*app->m_pRecentFileList)[0], doc->GetPathName()));

  doc->m_value = 5;
  doc->SetModifiedFlag();
  // The document already has a path, so it is written there without a file dialog and no answer is
  // queued.
  Command(ID_FILE_SAVE);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(ReadAll(path), std::string("\x03" "abc" "\x05\0\0\0", 8));
}

TEST_F(DocumentTest, FailedSaveLeavesTheOldFileWholeAndReportsIt) {
  std::string path = home + "/keep.tst";
  const std::string old("\x03" "old" "\x01\0\0\0", 8);
  WriteAll(path, old);
  auto* doc = dynamic_cast<CTestDoc*>(app->OpenDocumentFile(path.c_str()));
  ASSERT_NE(doc, nullptr);
  // Longer than the old text, so even a partly written file would differ from the bytes compared
  // below.
  doc->m_text = "a much longer text than before";
  doc->m_failStore = true;
  doc->SetModifiedFlag();
  // Called directly, not through the menu command, so that the result can be checked.
  EXPECT_FALSE(doc->OnSaveDocument(path.c_str()));
  EXPECT_EQ(ReadAll(path), old);
  // The flag must survive a failed save; otherwise the document could later close without asking
  // and lose the change.
  EXPECT_TRUE(doc->IsModified());
  auto boxes = TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Disk full while accessing " + std::string(doc->GetPathName()) + ".");
  // Nothing of the failed attempt is left beside the file.
  int files = 0;
  WIN32_FIND_DATA fd;
  HANDLE find = ::FindFirstFile((home + "/*").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // The search also returns "." and ".."; the attribute test leaves them out along with other
      // directories.
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
    } while (::FindNextFile(find, &fd));
    ::FindClose(find);
  }
  // The one file is keep.tst itself. This relies on home holding no other file when the test
  // starts.
  EXPECT_EQ(files, 1);
}

// One file that must not open. Empty bytes mean that the file is never created, which is the
// missing-file case.
struct BadFile {
  const char* name;
  std::string bytes;
  const char* message;
};

class DocumentOpenTest : public AppTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(DocumentOpenTest, BadFileGivesTheFrameworksMessageAndNoDocument) {
  const BadFile& bad = GetParam();
  std::string path = home + "/" + bad.name;
  if (!bad.bytes.empty()) WriteAll(path, bad.bytes);
  EXPECT_EQ(app->OpenDocumentFile(path.c_str()), nullptr);
  Pump();
  EXPECT_EQ(OpenDocuments(app.get()), 0);
  EXPECT_EQ(Frame()->MDIGetActive(), nullptr);
  auto boxes = TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  // Only part of the text is compared, because the message for a missing file has more in front of
  // "was not found.".
  EXPECT_NE(boxes[0].text.find(bad.message), std::string::npos) << boxes[0].text;
  if (!bad.bytes.empty()) {
    EXPECT_EQ(ReadAll(path), bad.bytes);  // left as it was
  }
}

// "short" promises 0x10 = 16 characters and supplies 3. "huge" uses the archive's escapes for long
// strings, 0xFF and then 0xFFFF, to claim 0x7FFFFFFF characters with none following. "nonumber"
// has its one-character text but only one of the number's four bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, DocumentOpenTest,
    ::testing::Values(BadFile{"short.tst", std::string("\x10" "abc", 4), "Unexpected file format."},
                      BadFile{"huge.tst", std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7), "Unexpected file format."},
                      BadFile{"nonumber.tst", std::string("\x01" "a" "\x01", 3), "Unexpected file format."},
                      BadFile{"missing.tst", std::string(), "was not found."}));

// The documents are asked in turn and the queued answers are used in order, so No goes to the
// first question and Cancel to the second.
TEST_F(DocumentTest, ClosingTheMainWindowAsksEveryModifiedDocument) {
  CTestDoc* a = NewDocument();
  CTestDoc* b = NewDocument();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a->SetModifiedFlag();
  b->SetModifiedFlag();
  PushMessageBoxAnswer(IDNO);
  PushMessageBoxAnswer(IDCANCEL);
  ::SendMessage(Frame()->m_hWnd, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(TakeMessageBoxRecords().size(), 2u);
  ASSERT_NE(app->m_pMainWnd, nullptr);  // Cancel on the second keeps everything
  // No to the first question does not close that document by itself: both stay open when a later
  // one is cancelled.
  EXPECT_EQ(OpenDocuments(app.get()), 2);

  // Both documents are still modified, so the second attempt asks twice again and needs two fresh
  // answers.
  PushMessageBoxAnswer(IDNO);
  PushMessageBoxAnswer(IDNO);
  ::SendMessage(Frame()->m_hWnd, WM_CLOSE, 0, 0);
  // Checked without pumping first: the window is destroyed within the SendMessage itself.
  EXPECT_EQ(app->m_pMainWnd, nullptr);
  EXPECT_EQ(OpenDocuments(app.get()), 0);
  // The main window's end ends the message loop.
  EXPECT_FALSE(host::test::PumpUntilIdle(app.get()));
}

}  // namespace
