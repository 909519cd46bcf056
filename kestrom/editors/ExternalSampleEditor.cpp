#include "kestrom/editors/ExternalSampleEditor.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "host/kernel/Profile.h"
#include "host/user/Atoms.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/SampleEditorLink.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

extern char** environ;

namespace RF = RegionField;

namespace {

ATOM gPathAtom = 0;
int32_t gLastFile = -1;
// The region of an audio editor just started, for when it links.
struct PendingRegion {
  bool waiting = false;
  int32_t start = 0, end = 0;
} gPending;

void SendPendingRegion(HWND peer) {
  const LinkPeerTable& link = LinkPeers();
  if (!gPending.waiting || !link.syncMessage) return;
  gPending.waiting = false;
  SendMessage(peer, link.syncMessage, kEditorRegionStartCode, gPending.start);
  SendMessage(peer, link.syncMessage, kEditorRegionEndCode, gPending.end);
}

int SpawnProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments[0].empty()) return EINVAL;
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The program is run directly: its path and arguments reach it unchanged.
  const int e = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  // Its end is collected so that it leaves no zombie behind.
  if (e == 0) std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return e;
}

bool NamesAudioEditor(const std::string& path) {
  return path.find("Trelvo") != std::string::npos || path.find("trelvo") != std::string::npos;
}

// The profile's editor, asked for when none is set: empty when declined.
std::string EditorPathOrAsk(int* answer) {
  std::string path = ExternalEditorPath();
  *answer = 1;
  if (!path.empty()) return path;
  *answer = AlertBox(1, "[1][There is no external sample editor defined. Please choose the executable file.][Cancel|OK]");
  if (*answer != 2) return "";
  StandardFileReply reply{};
  // Programs carry no extension here: every file is offered.
  static const FileTypeList kPrograms{"Executables\0*\0\0", 0, 1};
  StandardGetFile(&reply, &kPrograms, nullptr);
  if (!reply.chosen) {
    *answer = 0;
    return "";
  }
  char full[kEditorPathChars + 1] = {};
  FSpGetPath(&reply.file, full);
  SetExternalEditorPath(full);
  return ExternalEditorPath();
}

}  // namespace

int (*gStartProgram)(const std::vector<std::string>& arguments) = SpawnProgram;

int32_t& LastEditorFile() { return gLastFile; }
bool RegionWaitsForEditor() { return gPending.waiting; }

std::string ExternalEditorPath() {
  char path[kEditorPathChars + 1] = {};
  GetProfileString(kEditorProfileSection, kEditorProfileKey, "", path, sizeof path);
  return path;
}

void SetExternalEditorPath(const std::string& path) {
  WriteProfileString(kEditorProfileSection, kEditorProfileKey, path.substr(0, kEditorPathChars).c_str());
}

std::vector<std::string> EditorArguments(const std::string& editor, const std::string& file, int32_t start,
                                         int32_t length) {
  std::vector<std::string> arguments{editor};
  if (file.empty()) return arguments;
  arguments.push_back(file);
  if (length >= 0 && !NamesAudioEditor(editor))
    arguments.push_back("/REGION:" + std::to_string(start) + "," + std::to_string(length));
  return arguments;
}

int StartProgram(const std::vector<std::string>& arguments) { return gStartProgram(arguments); }

int SendPathAtom(const std::string& path, bool wholeFile) {
  if (gPathAtom) GlobalDeleteAtom(gPathAtom);
  gPathAtom = GlobalAddAtom(path.c_str());
  if (!gPathAtom) return 0;
  SendToLinkPeers(wholeFile ? kEditorWholeFileCode : kEditorFileCode, gPathAtom);
  return 1;
}

int OpenExternalSampleEditor(uint8_t* record, int32_t region, bool wholeFile) {
  int answer = 0;
  const std::string editor = EditorPathOrAsk(&answer);
  if (editor.empty()) return answer == 2 ? 0 : answer;
  if (!record) {
    gLastFile = -1;
    return StartProgram({editor}) == 0 ? 33 : 0;
  }
  FileSpec spec{};
  AudioFileSpecOf(&spec, record);
  char file[kEditorPathChars + 1] = {};
  FSpGetPath(&spec, file);
  const int32_t number = FindAudioFileNumber(record);
  const uint8_t* g = region >= 0 && region < AF32(record, AudioFileField::Count) ? RegionOf(record, region) : nullptr;
  const int32_t start = g ? AF32(g, RF::Start) : 0, length = g ? AF32(g, RF::Length) : -1;
  HWND linked = PrimaryLinkPeer();
  if (!linked) {
    // The audio editor takes no region on its command line: it gets the
    // span when it announces itself.
    gPending = PendingRegion{g && !wholeFile && NamesAudioEditor(editor), start, start + length};
    EditorLinkedHook() = SendPendingRegion;
    StartProgram(EditorArguments(editor, file, start, length));
    InitExtEditorMessages();
    linked = PrimaryLinkPeer();
    if (!linked) {
      gLastFile = number;
      return number;
    }
  }
  if (g) {
    SetWindowPos(linked, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (wholeFile) {
      SendPathAtom(file, true);
    } else if (SendPathAtom(file, false)) {
      SendToLinkPeers(kEditorRegionStartCode, start);
      SendToLinkPeers(kEditorRegionEndCode, start + length);
    }
  }
  gLastFile = number;
  return number;
}

namespace {
// The audio window's file: the first file selected there (or holding a
// selected region) and that region when one is selected.
uint8_t* AudioWindowChoice(int32_t* region, bool missingToo) {
  for (int32_t id = 0; id < AudioFileCount(); id += 4) {
    uint8_t* r = GetAudioFile(id);
    if (!r || r[AudioFileField::Hidden] || static_cast<int8_t>(r[AudioFileField::State]) < 0) continue;
    int32_t selected = -1;
    for (int32_t g = 0; g < AF32(r, AudioFileField::Count) && selected < 0; ++g)
      if (static_cast<int8_t>(RegionOf(r, g)[RegionField::State]) == 1) selected = g;
    if (r[AudioFileField::State] != 1 && selected < 0) continue;
    if (!missingToo && !r[AudioFileField::Found]) continue;
    *region = selected;
    return r;
  }
  return nullptr;
}
}  // namespace

uint8_t* FrontAudioChoice(int32_t* region, bool missingToo) {
  *region = -1;
  WindowClassRec* front = CurrentView() ? CurrentView() : FrontView();
  if (front && front->classWord == kAudioWindowClassWord) return AudioWindowChoice(region, missingToo);
  EditorView* v = CommandView();
  if (!v) return nullptr;
  const int32_t folder = v->classWord == kArrangeClassWord ? ArrangeFolder(v) : v->sequence;
  uint8_t* seq = GetSeq(folder);
  for (uint8_t* e = seq ? FirstHead(ObjectEvents(seq)) : nullptr; e && !IsEndCell(e); e = NextEvent(e)) {
    if (e[0] != kStatusRegionLaunch || !IsSelected(e)) continue;
    uint8_t* r = GetAudioFile(Get16(e + 12));
    if (!r || (!missingToo && !r[AudioFileField::Found])) continue;
    *region = Get16(e + 22);
    return r;
  }
  return nullptr;
}

int OpenInExternalEditor(int flags) {
  // The first selected audio region of the arrange (or event list) whose
  // file is there; in the audio window its selected file.
  int32_t region = -1;
  uint8_t* record = FrontAudioChoice(&region, false);
  if (flags & 0x100) return record ? 1 : 0;
  OpenExternalSampleEditor(record, region, false);
  return 0;
}
