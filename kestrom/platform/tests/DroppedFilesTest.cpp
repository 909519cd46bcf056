// Files from outside: the command line, drops on the frame and on program
// windows, the DDE service's open commands, and the link messages with the
// audio editor as the frame answers them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Time.h"
#include "host/user/Ddeml.h"
#include "host/user/DropFiles.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/DroppedFiles.h"
#include "kestrom/platform/FieldCallbacks.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/KeyUtilities.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/SampleEditorLink.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/shell/ShellServices.h"

using namespace kestrom::fields;

namespace {

// The type codes under which SetUp enters RecordingOpener in the opener table; names such as "Song
// One.MSP" and "tune.mid" lead to them.
constexpr uint32_t kMsp = 0x2E4D5350, kMid = 0x2E4D4944;

std::vector<std::string> gOpened;  // names the openers were given
// Tests read just the last entry here, right after they have checked in gOpened that the open they
// mean took place.
std::vector<std::string> gOpenedFolders;  // and their folders
// Files the audio window tried to add, in order; a file whose adding failed is listed too.
std::vector<std::string> gAddedWaves;
int gEngineOff = 0, gIdleSteps = 0;

std::vector<std::string> gOpenedPaths;  // folder and name of each

// Takes the place of the real openers and reports success without touching the file, so most tests
// can open names that were not created on disk. A flag other than 1 is written into the recorded
// name: "a.MSP" with flag 0 becomes "a.MSP (flag?)", which makes the comparison with the expected
// names fail.
int32_t RecordingOpener(const FileSpec* file, int16_t flag, int32_t) {
  gOpened.push_back(std::string(file->name) + (flag == 1 ? "" : " (flag?)"));
  gOpenedPaths.push_back(std::string(file->folder) + file->name);
  gOpenedFolders.push_back(file->folder);
  return 0;
}

// Goes through PathToFileSpec so that an expected folder has the same form as the one an opener
// receives.
std::string FolderOf(const std::string& path) {
  FileSpec f{};
  PathToFileSpec(path.c_str(), &f);
  return f.folder;
}

// Handles what is waiting in the queue and returns once it is empty, without blocking. A WM_QUIT
// is taken out but not dispatched, so a quit message from one window does not stop the loop or
// stay for the next test.
void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message != WM_QUIT) DispatchMessage(&m);
}

// Runs the open paths against the program's one AppRecord with recording openers in place. That
// record, the DDE service and the skip flag are shared by the whole process, so SetUp and TearDown
// must bring them back to a known state around a test.
class DroppedFilesTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    saved_ = TheApp();
    // Two entries give songs and MIDI files an opener and leave a name such as "notes.txt" without
    // one.
    TheApp().openerCount = 2;
    TheApp().openers[0] = DocumentTypeEntry{kMsp, RecordingOpener};
    TheApp().openers[1] = DocumentTypeEntry{kMid, RecordingOpener};
    gOpened.clear();
    gOpenedPaths.clear();
    // A test that opens a command line file without a DDE open after it can leave this flag set;
    // the first service open of the next test would then be swallowed.
    SkipNextDdeOpen() = false;
  }
  void TearDown() override {
    // Runs after tests that started no service or have already ended it themselves, so
    // EndDdeServer has to bear being called with nothing running.
    EndDdeServer();
    AppRecord& app = TheApp();
    app.openerCount = saved_.openerCount;
    // Restores the whole array, not just the first openerCount entries, since SetUp overwrites
    // slots the saved count may not cover.
    std::memcpy(app.openers, saved_.openers, sizeof app.openers);
    std::memcpy(app.commandLine, saved_.commandLine, sizeof app.commandLine);
  }
  // Sends an execute transaction to the service as a client of this program.
  bool Execute(const std::string& command, const char* service = kDdeServiceName, const char* topic = kDdeTopicName) {
    // The client gets a DDEML instance of its own next to the service's, both in this process. The
    // result is false in two cases: no conversation came about, or the service did not accept the
    // command.
    DWORD client = 0;
    // An execute client has no callback duties here, so the callback answers nullptr to
    // everything. The lambda captures nothing, which lets it convert to the plain function pointer
    // DdeInitialize wants.
    EXPECT_EQ(DdeInitialize(&client, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA {
                return nullptr;
              }, APPCLASS_STANDARD, 0), static_cast<UINT>(DMLERR_NO_ERROR));
    HSZ s = DdeCreateStringHandle(client, service, CP_WINANSI);
    HSZ t = DdeCreateStringHandle(client, topic, CP_WINANSI);
    // Null when no service answers to this name and topic. The tests with "Other" and "Another
    // Service" end here, before a transaction is sent.
    HCONV conv = DdeConnect(client, s, t, nullptr);
    bool done = false;
    if (conv) {
      DWORD result = 0;
      // A copy, because the transaction takes a pointer to writable bytes.
      std::string data = command;
      // The size counts the closing NUL too. An execute transaction uses neither an item nor a
      // format, hence nullptr and 0. The call waits up to 1000 ms for the answer, and a non-null
      // result means the service acknowledged the command.
      done = DdeClientTransaction(reinterpret_cast<LPBYTE>(data.data()), static_cast<DWORD>(data.size() + 1), conv,
                                  nullptr, 0, XTYP_EXECUTE, 1000, &result) != nullptr;
      DdeDisconnect(conv);
    }
    DdeUninitialize(client);
    return done;
  }
  AppRecord saved_;
};

// Letter case does not matter, but the extension must match in full: "a.WAVE" is no audio file
// although it begins like ".wav". A name belongs to at most one kind, which the three checks per
// row confirm.
TEST_F(DroppedFilesTest, FileKindsByExtension) {
  const struct {
    const char* name;
    bool audio, song, midi;
  } table[] = {
      {"take.wav", true, false, false},  {"TAKE.WAV", true, false, false}, {"l.WAL", true, false, false},
      {"r.WAR", true, false, false},     {"a.aif", true, false, false},    {"a.AIL", true, false, false},
      {"a.AIR", true, false, false},     {"a.AUD", true, false, false},    {"a.AUL", true, false, false},
      {"a.AUR", true, false, false},     {"a.DAV", true, false, false},    {"a.DAL", true, false, false},
      {"a.DAR", true, false, false},     {"a.DIF", true, false, false},    {"a.DIL", true, false, false},
      {"a.DIR", true, false, false},     {"a.DUD", true, false, false},    {"a.DUL", true, false, false},
      {"a.DUR", true, false, false},     {"song.msp", false, true, false}, {"tune.MID", false, false, true},
      {"notes.txt", false, false, false}, {"noextension", false, false, false}, {"a.WAVE", false, false, false},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(IsAudioFileName(t.name), t.audio);
    EXPECT_EQ(IsSongFileName(t.name), t.song);
    EXPECT_EQ(IsMidiFileName(t.name), t.midi);
  }
}

// The result does not tell whether something was opened: 0 stands for an empty or null name, and 1
// comes back even for "notes.txt", which no opener takes. What was really opened shows in gOpened.
TEST_F(DroppedFilesTest, OpenFileByTypeUsesTheOpenerOfTheType) {
  EXPECT_EQ(OpenFileByType(""), 0);
  EXPECT_EQ(OpenFileByType(nullptr), 0);
  EXPECT_TRUE(gOpened.empty());
  EXPECT_EQ(OpenFileByType(Path("notes.txt").c_str()), 1);  // no opener: left alone
  EXPECT_TRUE(gOpened.empty());
  EXPECT_EQ(OpenFileByType(Path("Song One.MSP").c_str()), 1);
  EXPECT_EQ(OpenFileByType(Path("tune.mid").c_str()), 1);
  EXPECT_EQ(gOpened, (std::vector<std::string>{"Song One.MSP", "tune.mid"}));
  // After the opens the current folder must be that of the files. The expected folder loses its
  // last character, and the search is for a part of the text, so a closing separator or something
  // in front does not matter.
  char folder[kFileSpecField] = {};
  GetCurrentFolder(folder);
  FileSpec here{};
  PathToFileSpec(Path("x").c_str(), &here);
  EXPECT_NE(std::string(folder).find(std::string(here.folder).substr(0, std::strlen(here.folder) - 1)),
            std::string::npos);
}

// The parser wants "[" at the start and ")]" at the end. The name runs up to and including the
// first "(", and the argument from there to the closing ")]". In "[OPEN(/songs/take (2).MID)]" the
// inner brackets therefore stay in the argument, while "[OPEN]x)]" fails because it has no "(".
TEST_F(DroppedFilesTest, DdeCommandsParsed) {
  const struct {
    const char* command;
    bool ok;
    const char* name;
    const char* argument;
  } table[] = {
      {"[OPEN(C:\\songs\\a.MSP)]", true, "OPEN(", "C:\\songs\\a.MSP"},
      {"[open(/tmp/b.msp)]", true, "open(", "/tmp/b.msp"},
      {"[Print(x)]", true, "Print(", "x"},
      {"[OPEN(/songs/take (2).MID)]", true, "OPEN(", "/songs/take (2).MID"},
      {"[OPEN(a)b)]", true, "OPEN(", "a)b"},
      {"OPEN(x)", false, "", ""},
      {"[OPEN(x]", false, "", ""},
      {"[OPEN(x)", false, "", ""},
      {"[OPEN]", false, "", ""},
      {"[OPEN]x)]", false, "", ""},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.command);
    // Left unset on purpose of the check below: the buffers are read just when the parser returns
    // true.
    char name[32], argument[64];
    const bool ok = ParseDdeCommand(t.command, static_cast<int>(std::strlen(t.command)), name, sizeof name, argument,
                                    sizeof argument);
    EXPECT_EQ(ok, t.ok);
    if (ok) {
      EXPECT_STREQ(name, t.name);
      EXPECT_STREQ(argument, t.argument);
    }
  }
  // Only the given length counts: the link's data need not end in a NUL,
  // and what follows it is not the command's.
  {
    char name[32], argument[64];
    // "[OPEN(x)]" has 9 characters. A length of 8 loses the "]" and 7 loses the ")" as well, so
    // both fail even though the missing characters lie right behind in memory.
    EXPECT_FALSE(ParseDdeCommand("[OPEN(x)]", 8, name, sizeof name, argument, sizeof argument));
    EXPECT_FALSE(ParseDdeCommand("[OPEN(x)]", 7, name, sizeof name, argument, sizeof argument));
    // With length 9 the command ends at the first ")]" and the argument is "x"; counting the rest
    // would give "x)]y".
    ASSERT_TRUE(ParseDdeCommand("[OPEN(x)]y)]", 9, name, sizeof name, argument, sizeof argument));
    EXPECT_STREQ(argument, "x");
  }
  // A long command name is cut to its buffer, its "(" kept.
  {
    char small[8], argument[16];
    // The 8 bytes hold 7 characters and the NUL: six letters of the name and the "(", which the
    // caller needs to compare command names.
    ASSERT_TRUE(ParseDdeCommand("[ABCDEFGHIJ(x)]", 15, small, sizeof small, argument, sizeof argument));
    EXPECT_STREQ(small, "ABCDEF(");
    EXPECT_STREQ(argument, "x");
  }
  // A long argument is cut to its buffer.
  const std::string longer = "[OPEN(" + std::string(100, 'x') + ")]";
  // 16 bytes keep 15 of the 100 characters, the last byte being the NUL; the cut is not treated as
  // a failure.
  char name[32], argument[16];
  ASSERT_TRUE(ParseDdeCommand(longer.c_str(), static_cast<int>(longer.size()), name, sizeof name, argument,
                              sizeof argument));
  EXPECT_EQ(std::string(argument), std::string(15, 'x'));
}

// Files open through the full route: client, conversation, parser, opener. The refusals come from
// different stages, and gOpened at the end shows that none of them reached an opener.
TEST_F(DroppedFilesTest, DdeServiceOpensFilesInAnyCase) {
  ASSERT_TRUE(InitDdeServer());
  EXPECT_TRUE(Execute("[OPEN(" + Path("first.MSP") + ")]"));
  EXPECT_TRUE(Execute("[open(" + Path("second.MSP") + ")]"));
  // Well formed for ParseDdeCommand, so it is the service that turns it down by the command's
  // name; the next line fails already for want of the square brackets.
  EXPECT_FALSE(Execute("[PRINT(" + Path("third.MSP") + ")]"));
  EXPECT_FALSE(Execute("OPEN(" + Path("fourth.MSP") + ")"));
  EXPECT_FALSE(Execute("[OPEN(" + Path("fifth.MSP") + ")]", kDdeServiceName, "Other"));
  EXPECT_FALSE(Execute("[OPEN(" + Path("sixth.MSP") + ")]", "Another Service", kDdeTopicName));
  EXPECT_EQ(gOpened, (std::vector<std::string>{"first.MSP", "second.MSP"}));
  EndDdeServer();
  // Once the service has ended there is nothing to connect to.
  EXPECT_FALSE(Execute("[OPEN(" + Path("seventh.MSP") + ")]"));
}

// When a file is started from the desktop, its name can arrive twice: on the command line and as a
// DDE open. OpenCommandLineFile therefore sets a skip that holds for one following open of the
// same file.
TEST_F(DroppedFilesTest, CommandLineFileThenTheDesktopsDdeOpenOpensOnce) {
  ASSERT_TRUE(InitDdeServer());
  const std::string song = Path("Both.MSP");
  std::strncpy(TheApp().commandLine, song.c_str(), kCommandLineSize - 1);
  EXPECT_TRUE(OpenCommandLineFile());
  // The skipped command is still acknowledged, so the sender sees success; the single entry in
  // gOpened shows that the file was not opened again.
  EXPECT_TRUE(Execute("[OPEN(" + song + ")]"));
  EXPECT_EQ(gOpened, (std::vector<std::string>{"Both.MSP"}));
  // Later opens go through.
  EXPECT_TRUE(Execute("[OPEN(" + song + ")]"));
  EXPECT_EQ(gOpened.size(), 2u);
  // An empty line opens nothing and skips nothing.
  std::strcpy(TheApp().commandLine, "   ");
  // A line of blanks counts as no file. If it set the skip all the same, the first real DDE open
  // would be lost.
  EXPECT_FALSE(OpenCommandLineFile());
  EXPECT_FALSE(SkipNextDdeOpen());
}

// The start-up changes the current folder before the command line is opened, so a relative name
// has to be joined to the folder noted earlier. Counted from "sub", "song.MSP" would mean
// "sub/song.MSP", which is not there.
TEST_F(DroppedFilesTest, RelativeCommandLineNamesCountFromTheStartFolder) {
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
  for (const char* name : {"song.MSP", "sub/x.MSP"}) std::fclose(std::fopen(Path(name).c_str(), "wb"));
  char before[MAX_PATH];
  ASSERT_GT(GetCurrentDirectory(sizeof before, before), 0u);
  ASSERT_TRUE(SetCurrentDirectory(folder_.c_str()));
  // Must run while the start folder is still the current one; after the next change it would note
  // "sub" instead.
  NoteStartFolder();
  // The start-up makes the program's own folder current.
  ASSERT_TRUE(SetCurrentDirectory(Path("sub").c_str()));
  std::vector<std::string> expected;
  for (const char* line : {"song.MSP", "./song.MSP", "sub/x.MSP", "sub/../song.MSP"}) {
    host::CopyBounded(TheApp().commandLine, kCommandLineSize, line);
    EXPECT_TRUE(OpenCommandLineFile()) << line;
    // Of the four lines just "sub/x.MSP" names the second file; the others, "sub/../song.MSP"
    // included, must come out as the plain "song.MSP" in the start folder, without "." or ".."
    // left in the path.
    const FileSpec spec = MakeFileSpec(std::strstr(line, "x.MSP") ? "sub/x.MSP" : "song.MSP");
    expected.push_back(std::string(spec.folder) + spec.name);
  }
  // Full names, also with a drive, stay as they are.
  for (const std::string& line : {Path("song.MSP"), "c:" + Path("song.MSP")}) {
    // A full name goes through PathToFileSpec directly, so the expected record comes from the line
    // itself, drive included.
    host::CopyBounded(TheApp().commandLine, kCommandLineSize, line);
    EXPECT_TRUE(OpenCommandLineFile()) << line;
    FileSpec spec{};
    PathToFileSpec(line.c_str(), &spec);
    expected.push_back(std::string(spec.folder) + spec.name);
  }
  // The current folder belongs to the process and would otherwise carry over into later tests.
  SetCurrentDirectory(before);
  EXPECT_EQ(gOpenedPaths, expected);
}

TEST_F(DroppedFilesTest, WhatIsNoSongFileIsRefusedByName) {
  // The song opener fails on what is not a file as the document layer does.
  TheApp().openers[0] = DocumentTypeEntry{kMsp, [](const FileSpec*, int16_t, int32_t) -> int32_t {
                                            // This value is the 5 in the "Result Code = 5" of the
                                            // alerts below. The opener gives the same error for
                                            // the folder and the pipe, so the differing
                                            // explanations come from a look at what the name
                                            // stands for.
                                            return static_cast<int32_t>(ERROR_ACCESS_DENIED);
                                          }};
  ASSERT_EQ(mkdir(Path("folder.MSP").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(Path("pipe.MSP").c_str(), 0644), 0);
  // An ordinary file that exists but has no extension: it is refused for its type, before an
  // opener is called.
  std::fclose(std::fopen(Path("song").c_str(), "wb"));
  kestrom::test::RecordAlerts(true);
  // Even a refused file gives 1; the refusal shows in the alert texts, which must come in the
  // order of these names.
  for (const char* name : {"folder.MSP", "pipe.MSP", "song"}) EXPECT_EQ(OpenFileByType(Path(name).c_str()), 1) << name;
  std::vector<std::string> texts;
  for (const auto& r : kestrom::test::TakeAlertRecords()) texts.push_back(r.text);
  kestrom::test::RecordAlerts(false);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "[1][\"" + Path("folder.MSP") + "\"|This is a folder, not a file.|Result Code = 5][Ok]",
                       "[1][\"" + Path("pipe.MSP") + "\"|This is a pipe or a device, not a file.|Result Code = 5][Ok]",
                       "[1][This type of file cannot be opened:|\"" + Path("song") + "\"][OK]"}));
}

// ReportFileError gives 1 and no alert for code 0, and 0 with an alert for an error, so three
// calls leave two texts. The characters "|" and "]" divide the parts of an alert string, so they
// are replaced in file names: "a|b]" appears as "a_b_".
TEST_F(DroppedFilesTest, FileAlertsNameTheFileAndAMissingFolder) {
  kestrom::test::RecordAlerts(true);
  EXPECT_EQ(ReportFileError(0, Path("a|b").c_str()), 1);
  EXPECT_EQ(ReportFileError(static_cast<int32_t>(ERROR_PATH_NOT_FOUND), Path("none/x.PRF").c_str()), 0);
  EXPECT_EQ(ReportFileError(static_cast<int32_t>(ERROR_DISK_FULL), Path("a|b]").c_str()), 0);
  std::vector<std::string> texts;
  for (const auto& r : kestrom::test::TakeAlertRecords()) texts.push_back(r.text);
  kestrom::test::RecordAlerts(false);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "[1][\"" + Path("none/x.PRF") + "\"|Its folder does not exist and cannot be made.|Result Code = 3][Ok]",
                       "[1][\"" + Path("a_b_") + "\"|There is not enough space on the disk.|Result Code = 112][Ok]"}));
}

// The command line as a shell or the program's start gives it: the quoting
// comes off, and a name with quotes, backslashes, blanks or brackets of its
// own comes whole.
TEST_F(DroppedFilesTest, CommandLineQuotingComesOffWhole) {
  // A backslash counts as quoting just in front of a quote mark. In "a\b\c.MSP" the backslashes
  // stay, \" becomes a plain quote mark, and the two backslashes before the closing quote of
  // "dir\\" become one.
  const struct {
    const char* line;
    const char* name;
  } table[] = {
      {"\"C:\\Songs\\My Song.MSP\"", "C:\\Songs\\My Song.MSP"},
      {"plain.MSP", "plain.MSP"},
      {"\"it's \\\"live\\\" [1]|x.MSP\"", "it's \"live\" [1]|x.MSP"},
      {"a\\b\\c.MSP", "a\\b\\c.MSP"},
      {"\"dir\\\\\"", "dir\\"},
      {"\"\"", ""},
  };
  for (const auto& t : table) EXPECT_EQ(UnquotedCommandLine(t.line), t.name) << t.line;
  // Round trip: what QuotedArgument puts on must come off again unchanged. The hard cases are a
  // backslash before a quote mark, a backslash at the end, which must not swallow the closing
  // quote, and an empty name. The one of 404 characters shows that no short fixed buffer cuts it.
  for (const std::string& name : std::vector<std::string>{"it's \"live\".MSP", "back\\\"slash.MSP", "ends in\\", "", "two  blanks.MID",
                                 "\"quoted\"", std::string(400, 'n') + ".MSP"})
    EXPECT_EQ(UnquotedCommandLine(host::QuotedArgument(name).c_str()), name) << name;
}

// A long full path on the command line opens as it stands, not cut short.
TEST_F(DroppedFilesTest, ALongCommandLinePathOpensWhole) {
  // Folder and name are kept apart in a FileSpec, so each part can fit although the joined path is
  // long.
  const std::string folder = Path(std::string(120, 'f'));
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string song = folder + "/" + std::string(100, 's') + ".MSP";
  std::fclose(std::fopen(song.c_str(), "wb"));
  // The parts made here come to 120 + 1 + 104 = 225 characters, so the path is long enough for
  // this test just when what Path puts in front adds at least 16.
  ASSERT_GT(song.size(), 240u);
  host::CopyBounded(TheApp().commandLine, kCommandLineSize, UnquotedCommandLine(host::QuotedArgument(song).c_str()));
  EXPECT_TRUE(OpenCommandLineFile());
  FileSpec spec{};
  PathToFileSpec(song.c_str(), &spec);
  EXPECT_EQ(gOpenedPaths, (std::vector<std::string>{std::string(spec.folder) + spec.name}));
}

// A path whose folder or name does not fit a file record is refused by
// name as too long, not cut short into another file's name.
TEST_F(DroppedFilesTest, APathTooLongForAFileRecordIsRefused) {
  kestrom::test::RecordAlerts(true);
  // One path is too long in its folder, the other in its name, since the two are held in separate
  // fields with a limit each.
  const std::string longFolder = Path(std::string(300, 'd')) + "/song.MSP";
  const std::string longName = Path(std::string(270, 'n') + ".MSP");
  for (const std::string& path : {longFolder, longName}) EXPECT_EQ(OpenFileByType(path.c_str()), 1);
  std::vector<std::string> texts;
  for (const auto& r : kestrom::test::TakeAlertRecords()) texts.push_back(r.text);
  kestrom::test::RecordAlerts(false);
  EXPECT_TRUE(gOpened.empty());
  ASSERT_EQ(texts.size(), 2u);
  for (const std::string& t : texts) {
    EXPECT_NE(t.find("too long.|Result Code = 206"), std::string::npos) << t;
    // The name is shown by its start and end, short enough for the screen.
    EXPECT_LE(t.find('|'), 100u) << t;
    EXPECT_NE(t.find("...") , std::string::npos) << t;
  }
  // The end of the name is kept, so the extension stays visible along with at least 40 characters
  // before it.
  EXPECT_NE(texts[1].find(std::string(40, 'n') + ".MSP"), std::string::npos) << texts[1];
  // A folder of the longest length that fits opens; one character more
  // does not.
  const std::string base = Path("");
  // Keeps the count of "b" characters below from falling under zero, which as an unsigned number
  // would become huge.
  ASSERT_LT(base.size(), 100u);
  const std::string first = base + std::string(100, 'a');
  ASSERT_EQ(mkdir(first.c_str(), 0755), 0);
  // The folder comes to kFileSpecField - 2 characters; with its closing separator and the NUL it
  // fills the field exactly. If first has 120 characters, the second part has kFileSpecField -
  // 123, and 120 + 1 + kFileSpecField - 123 gives that sum.
  const std::string folder = first + "/" + std::string(kFileSpecField - 1 - first.size() - 2, 'b');
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(folder.size() + 1, static_cast<size_t>(kFileSpecField - 1));
  EXPECT_EQ(OpenFileByType((folder + "/x.MSP").c_str()), 1);
  // The added "c" makes the folder one character too long. The call gives 1 as before, but no
  // second entry appears in gOpened.
  EXPECT_EQ(OpenFileByType((folder + "c/x.MSP").c_str()), 1);
  EXPECT_EQ(gOpened, (std::vector<std::string>{"x.MSP"}));
  EXPECT_EQ(gOpenedFolders.back(), FolderOf(folder + "/x.MSP"));
  // Clears out what the refused open may have left, so it does not turn up in a later test's
  // records.
  kestrom::test::TakeAlertRecords();
}

// The open that follows the command line's file names another file (a
// second start handing its file over): it is not skipped.
TEST_F(DroppedFilesTest, AnotherFileAfterTheCommandLinesOpensToo) {
  ASSERT_TRUE(InitDdeServer());
  std::strncpy(TheApp().commandLine, Path("First.MSP").c_str(), kCommandLineSize - 1);
  EXPECT_TRUE(OpenCommandLineFile());
  // The skip compares files, so a different one opens. The brackets in "(2)" also go through the
  // command parser on the way.
  EXPECT_TRUE(Execute("[OPEN(" + Path("Second (2).MSP") + ")]"));
  EXPECT_EQ(gOpened, (std::vector<std::string>{"First.MSP", "Second (2).MSP"}));
  // The skip is spent by the first open that follows, whether or not it matched; a later open of
  // "First.MSP" is then not held back.
  EXPECT_FALSE(SkipNextDdeOpen());
}

// A second start hands its command line's file to the running program's
// service, as a full path (the running one has a current folder of its
// own), without the quotes the shell put around it.
TEST_F(DroppedFilesTest, ASecondStartHandsItsFileToTheRunningService) {
  EXPECT_FALSE(HandFileToRunningProgram(""));
  EXPECT_FALSE(HandFileToRunningProgram("  \"\"  "));
  ASSERT_TRUE(InitDdeServer());
  char before[MAX_PATH] = {};
  GetCurrentDirectory(sizeof before, before);
  // The name handed over is relative, so it has to be completed from the folder current at the
  // time of the call.
  ASSERT_TRUE(SetCurrentDirectory(Path(".").c_str()));
  const DWORD start = GetTickCount();
  EXPECT_TRUE(HandFileToRunningProgram("\"Handed Over.MID\" "));
  // Service and caller share this process, so a hand-over that waits for its own answer would show
  // up as a delay. The unsigned difference stays right when the tick count wraps round.
  EXPECT_LT(GetTickCount() - start, 2000u) << "handed over at once";
  SetCurrentDirectory(before);
  ASSERT_EQ(gOpened, (std::vector<std::string>{"Handed Over.MID"}));
  EXPECT_EQ(gOpenedFolders.back(), FolderOf(Path("x")));
  // A path too long for the command is not handed over, not even cut.
  EXPECT_FALSE(HandFileToRunningProgram(Path(std::string(300, 'x') + ".MID").c_str()));
  EXPECT_EQ(gOpened.size(), 1u);
}

// Without a service that takes the command the hand-over fails (and the
// second start shows its alert): none there, or one that refuses it.
TEST_F(DroppedFilesTest, AHandOverNoServiceTakesFails) {
  EXPECT_FALSE(HandFileToRunningProgram(Path("a.MID").c_str(), 300));
  DWORD refusing = 0;
  // The callback accepts the connection with 1 and answers the rest with DDE_FNOTPROCESSED. Both
  // answers travel as an HDDEDATA, hence the casts.
  ASSERT_EQ(DdeInitialize(&refusing, [](UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA {
              return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(type == XTYP_CONNECT ? 1 : DDE_FNOTPROCESSED));
            }, APPCLASS_STANDARD, 0), static_cast<UINT>(DMLERR_NO_ERROR));
  HSZ service = DdeCreateStringHandle(refusing, kDdeServiceName, CP_WINANSI);
  // Clients find the service through this registration. Without it the next hand-over would fail
  // for lack of a partner, as the first one did, and not because the command was refused.
  ASSERT_NE(DdeNameService(refusing, service, nullptr, DNS_REGISTER), nullptr);
  EXPECT_FALSE(HandFileToRunningProgram(Path("a.MID").c_str(), 300));
  // Takes the name back out of use, so that a later test's service does not share it with this
  // refusing one.
  DdeUninitialize(refusing);
  EXPECT_TRUE(gOpened.empty());
}

// ---- Drops and link messages on the frame and program windows --------------------

class FrameDropTest : public DroppedFilesTest {
 protected:
  // Adds a real frame window and counting audio hooks. The frame is created after the window
  // classes are registered, as its class must exist by then.
  void SetUp() override {
    DroppedFilesTest::SetUp();
    RegisterWindowClasses();
    if (TheApp().windowClassCount < 300) TheApp().windowClassCount = 300;
    AllocClassCountTable();
    frame_ = CreateFrameWindow();
    // A fatal failure in SetUp skips the test body, but TearDown still runs, which is why it
    // checks the frame with IsWindow.
    ASSERT_NE(frame_, nullptr);
    ShowWindow(frame_, SW_SHOW);
    gAddedWaves.clear();
    gEngineOff = gIdleSteps = 0;
    AudioDrops().engineOff = [] { ++gEngineOff; };
    // A name containing "bad" gives a non-zero result, which stands for a failed add; it is
    // recorded before that, so gAddedWaves lists attempts.
    AudioDrops().addWaveFile = [](const FileSpec* f) -> int32_t {
      gAddedWaves.push_back(f->name);
      return std::strstr(f->name, "bad") ? -43 : 0;
    };
    AudioDrops().idleStep = [] { ++gIdleSteps; };
    UpdateQueue().clear();
  }
  // The hooks go first, so closing windows cannot call into the counters. Program windows close
  // before the frame, Pump then handles the messages this leaves behind, and the shared tables are
  // emptied last, before the base class restores the AppRecord.
  void TearDown() override {
    AudioDrops() = AudioDropServices{};
    for (WindowRec* w : windows_) CloseProgramWindow(w);
    if (IsWindow(frame_)) DestroyWindow(frame_);
    Pump();
    LinkPeers() = LinkPeerTable{};
    UpdateQueue().clear();
    DroppedFilesTest::TearDown();
  }
  // Windows made here are closed by TearDown. A null result is not kept in the list; the calling
  // test has to check for it.
  WindowRec* Window(int classNumber) {
    RECT r{20, 20, 320, 220};
    WindowRec* w = CreateProgramWindow(0, &r, "drop target", classNumber, 0, 0);
    if (w) windows_.push_back(w);
    return w;
  }
  // Names are completed to paths in the test's folder, and the queue is pumped so that the drop
  // has been handled when the helper returns.
  void Drop(HWND window, const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& n : names) paths.push_back(Path(n));
    ASSERT_TRUE(host::test::DropFiles(window, POINT{30, 30}, paths));
    Pump();
  }
  HWND frame_ = nullptr;
  std::vector<WindowRec*> windows_;
};

// The arrange window does not open the file itself: it queues one update message with the file's
// record. "notes.txt" is of no known kind and is passed over, "one.MSP" is taken, and the
// remaining songs are ignored.
TEST_F(FrameDropTest, ArrangeWindowTakesOnlyTheFirstFileItKnows) {
  WindowRec* arrange = Window(kArrangeWindowClass);
  ASSERT_NE(arrange, nullptr);
  Drop(arrange->window, {"notes.txt", "one.MSP", "two.MSP", "three.MSP"});
  ASSERT_EQ(UpdateQueue().size(), 1u);
  // A reference into the queue, good until the clear() below; the second half of the test reads
  // front() afresh.
  const UpdateMessage& m = UpdateQueue().front();
  EXPECT_EQ(m.code, kDropUpdateCode);
  EXPECT_EQ(m.window, arrange);
  EXPECT_EQ(m.sequence, -1);
  EXPECT_EQ(m.object1, arrange->view);
  EXPECT_STREQ(static_cast<const FileSpec*>(m.object2)->name, "one.MSP");
  UpdateQueue().clear();
  Drop(arrange->window, {"tune.mid", "take.wav"});
  ASSERT_EQ(UpdateQueue().size(), 1u);
  EXPECT_STREQ(static_cast<const FileSpec*>(UpdateQueue().front().object2)->name, "tune.mid");
  EXPECT_TRUE(gOpened.empty());
}

TEST_F(FrameDropTest, AudioWindowAddsItsWaveFiles) {
  // Class numbers are masked with 0x13F.
  WindowRec* audio = Window(kAudioWindowClass | 0x40);
  ASSERT_NE(audio, nullptr);
  Drop(audio->window, {"a.wav", "song.MSP", "bad.aif", "b.WAV"});
  EXPECT_EQ(gAddedWaves, (std::vector<std::string>{"a.wav", "bad.aif", "b.WAV"}));
  // Once for each of the three audio files tried, the failed one included; the song causes no
  // call.
  EXPECT_EQ(gEngineOff, 3);
  EXPECT_EQ(gIdleSteps, 2);  // not after the file that could not be added
  EXPECT_TRUE(UpdateQueue().empty());
}

TEST_F(FrameDropTest, OtherWindowsDoNotTakeDrops) {
  WindowRec* other = Window(4);
  ASSERT_NE(other, nullptr);
  // Whether a window takes drops is read from its extended style: the frame has the bit, a window
  // of class 4 does not.
  EXPECT_FALSE(GetWindowLongPtr(other->window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_TRUE(GetWindowLongPtr(frame_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // What reaches such a window anyway (or the frame) opens songs only.
  Drop(frame_, {"tune.MID", "take.wav"});
  EXPECT_TRUE(gOpened.empty());
  EXPECT_TRUE(gAddedWaves.empty());
  EXPECT_TRUE(UpdateQueue().empty());
  EXPECT_EQ(CurrentDocument(), nullptr);
  // This time the drop leads to a real document, so the file has to exist and hold something.
  FILE* f = std::fopen(Path("Dropped.MSP").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("song bytes", f);
  std::fclose(f);
  // The MIDI file in front is passed over and does not use up the drop.
  Drop(frame_, {"tune.MID", "Dropped.MSP"});
  ASSERT_NE(CurrentDocument(), nullptr);
  EXPECT_STREQ(Doc(CurrentDocument())->fileSpec.name, "Dropped.MSP");
  // Documents outlive the fixture; one left open would break a later check that CurrentDocument()
  // is null.
  CloseAllDocuments(0);
}

// A peer window of the audio editor as the frame sees it.
std::vector<std::pair<WPARAM, LPARAM>> gPeerHeard;
LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Before the link messages are registered openMessage is 0, the number of the empty message
  // WM_NULL. The second condition keeps such a message from being counted as an announcement.
  if (msg == LinkPeers().openMessage && msg) {
    gPeerHeard.emplace_back(wParam, lParam);
    return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND MakePeer() {
  WNDCLASS wc{};
  // The class stays registered for the process, and registering the same name twice would fail, so
  // it is done just the first time.
  if (!GetClassInfo(nullptr, "LinkPeerStandIn", &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = "LinkPeerStandIn";
    RegisterClass(&wc);
  }
  return CreateWindow("LinkPeerStandIn", "peer", WS_OVERLAPPEDWINDOW, 0, 0, 40, 40, nullptr, nullptr, nullptr,
                      nullptr);
}

TEST_F(FrameDropTest, LinkPeersAnnounceAndLeave) {
  gPeerHeard.clear();
  InitExtEditorMessages();
  // A reference, so the checks below see the table as the frame changes it.
  const LinkPeerTable& link = LinkPeers();
  ASSERT_NE(link.openMessage, 0u);
  ASSERT_NE(link.parameterMessage, 0u);
  // The frame's own announcement reaches it and adds nothing.
  Pump();
  EXPECT_EQ(link.count, 0);
  // With no peer known, sync and parameter messages are answered with 0; the same calls give 1
  // once peers are in.
  EXPECT_EQ(SendMessage(frame_, link.syncMessage, 1, 0), 0);
  EXPECT_EQ(SendMessage(frame_, link.parameterMessage, 0, 0), 0);

  std::vector<HWND> peers;
  for (int i = 0; i < 13; ++i) peers.push_back(MakePeer());
  EXPECT_EQ(SendMessage(frame_, link.openMessage, 0, reinterpret_cast<LPARAM>(peers[0])), 1);
  EXPECT_EQ(SendMessage(frame_, link.openMessage, 0, reinterpret_cast<LPARAM>(peers[0])), 1);  // again
  // A null window handle is answered with 1 like the others, but adds no entry.
  EXPECT_EQ(SendMessage(frame_, link.openMessage, 0, 0), 1);
  Pump();
  EXPECT_EQ(link.count, 1);
  // No peer has announced itself as primary yet; a single one serves as primary by itself.
  EXPECT_EQ(PrimaryLinkPeer(), peers[0]);  // the only one
  // Two announcements from the same peer bring one answer from the frame, which carries the
  // frame's own handle.
  ASSERT_EQ(gPeerHeard.size(), 1u);
  EXPECT_EQ(gPeerHeard[0].first, kLinkAnnounceKind);
  EXPECT_EQ(gPeerHeard[0].second, reinterpret_cast<LPARAM>(frame_));
  SendMessage(frame_, link.openMessage, kLinkPrimaryKind, reinterpret_cast<LPARAM>(peers[1]));
  EXPECT_EQ(PrimaryLinkPeer(), peers[1]);
  // Peers 0 and 1 are in already, so this brings the number announced to 13. The table must then
  // stand at exactly kMaxLinkPeers, filled in order of arrival.
  for (int i = 2; i < 13; ++i)
    EXPECT_EQ(SendMessage(frame_, link.openMessage, 0, reinterpret_cast<LPARAM>(peers[i])), 1);
  EXPECT_EQ(link.count, kMaxLinkPeers);
  EXPECT_EQ(link.peers[kMaxLinkPeers - 1], peers[kMaxLinkPeers - 1]);
  EXPECT_EQ(SendMessage(frame_, link.syncMessage, 1, 0), 1);
  EXPECT_EQ(SendMessage(frame_, link.parameterMessage, 0, 0), 1);

  // A peer that leaves: later ones move up; the primary one leaves no primary.
  EXPECT_EQ(SendMessage(frame_, link.closeMessage, 0, reinterpret_cast<LPARAM>(peers[1])), 1);
  EXPECT_EQ(link.count, kMaxLinkPeers - 1);
  EXPECT_EQ(link.peers[0], peers[0]);
  EXPECT_EQ(link.peers[1], peers[2]);
  EXPECT_EQ(link.primary, nullptr);
  // Several peers remain, so the rule for a single peer does not apply and no other one moves into
  // the role.
  EXPECT_EQ(PrimaryLinkPeer(), nullptr);
  for (HWND p : peers) DestroyWindow(p);
}

TEST_F(FrameDropTest, SyncCodePlacesTheFrame) {
  InitExtEditorMessages();
  HWND peer = MakePeer();
  // The frame has to know a peer first, since it answers sync messages with 0 when the table is
  // empty.
  SendMessage(frame_, LinkPeers().openMessage, 0, reinterpret_cast<LPARAM>(peer));
  // The value 120 is the new top edge. The frame takes the full screen width from the left, and
  // its bottom edge is the full-screen client height plus one caption height.
  EXPECT_EQ(SendMessage(frame_, LinkPeers().syncMessage, kLinkPlaceFrame, 120), 1);
  WINDOWPLACEMENT wp{};
  // GetWindowPlacement needs the structure's size filled in beforehand.
  wp.length = sizeof wp;
  ASSERT_TRUE(GetWindowPlacement(frame_, &wp));
  EXPECT_EQ(wp.rcNormalPosition.left, 0);
  EXPECT_EQ(wp.rcNormalPosition.top, 120);
  EXPECT_EQ(wp.rcNormalPosition.right, GetSystemMetrics(SM_CXFULLSCREEN));
  EXPECT_EQ(wp.rcNormalPosition.bottom, GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  DestroyWindow(peer);
}

// ---- What the window layer does around them ------------------------------------------

int gEnded = -1;
void EndedWith(int32_t value, int withData, void*, int32_t, void*) { gEnded = withData ? value : -2; }

TEST_F(FrameDropTest, ButtonReleaseInAProgramWindowEndsAFieldEdit) {
  WindowRec* w = Window(4);
  ASSERT_NE(w, nullptr);
  gEnded = -1;
  int object = 0;
  // Registers one pending callback; the left button's release calls it with data and the value 0
  // and then clears it, so a second release would find nothing to end.
  SetFieldCallbackWithData(EndedWith, &object, 5, nullptr);
  SendMessage(w->window, WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(gEnded, -1);  // the right button leaves it
  SendMessage(w->window, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(gEnded, 0);
  EXPECT_EQ(PendingFieldCallback().proc, nullptr);
}

TEST_F(FrameDropTest, FramePlacementKeptInAClassRecord) {
  WindowPlacementRec set;
  set.left = 30;
  set.top = 40;
  set.width = 500;
  set.height = 300;
  set.showState = SW_SHOWNORMAL;
  // A null window record stands for the frame. The size is kept as width and height, not as right
  // and bottom edges: 500 comes back as 500, although the right edge lies at 530.
  EXPECT_NE(SetWindowPlacementRec(nullptr, &set), 0);
  WindowPlacementRec got;
  GetWindowPlacementRec(nullptr, &got);
  EXPECT_EQ(got.left, 30);
  EXPECT_EQ(got.top, 40);
  EXPECT_EQ(got.width, 500);
  EXPECT_EQ(got.height, 300);
  EXPECT_EQ(got.showState, SW_SHOWNORMAL);
  // A record of a window that is gone is left as it is.
  WindowRec gone;
  WindowPlacementRec untouched;
  // A marker value: if the call wrote to the record, the 7 would be gone.
  untouched.left = 7;
  GetWindowPlacementRec(&gone, &untouched);
  EXPECT_EQ(untouched.left, 7);
  // Returns 0 where the call for the frame returned non-zero, so a caller can tell that nothing
  // was placed.
  EXPECT_EQ(SetWindowPlacementRec(&gone, &set), 0);
}

}  // namespace
