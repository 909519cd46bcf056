// Files that reach the program from outside its own dialogs: the command
// line, files dropped on its windows and the "open" commands of its DDE
// service.
#pragma once

#include <cstdint>
#include <string>

#include "host/base/Types.h"
#include "host/user/DropFiles.h"

struct FileSpec;
struct WindowRec;

constexpr const char* kDdeServiceName = "Kestrom 7";
constexpr const char* kDdeTopicName = "System";
constexpr int kDroppedNameSize = 260;
constexpr int kDdeCommandSize = 260;
constexpr int16_t kDropUpdateCode = 279;

// Window classes that take drops besides the frame (after masking the class
// number with 0x13F).
constexpr int kAudioWindowClass = 0x15;
constexpr int kArrangeWindowClass = 9;

bool IsAudioFileName(const char* name);
bool IsSongFileName(const char* name);
bool IsMidiFileName(const char* name);

// Opens a file through the opener of its type in the application record;
// the path's folder becomes the current folder. 0 for an empty path, else
// 1 (also for a type without opener, which is left alone).
int OpenFileByType(const char* path);
// Opens the command line's file; when there is one, the next DDE open
// command is skipped when it names the same file (the desktop sends both
// for one file). False for an empty line. A relative name counts from the
// start folder.
bool OpenCommandLineFile();
// The command line's file name: the line with its quoting taken off (the
// quotes a shell puts around a name with blanks, and a quote or the
// backslashes before one escaped by backslashes); blanks stay.
std::string UnquotedCommandLine(const char* line);
// Notes the current folder as the one the program was started in, before
// the start-up makes the program's own folder current.
void NoteStartFolder();
// A second start of the program hands its command line's file to the
// running one, as the desktop's DDE open would: true once that one's
// service took the command. False for an empty line, a path too long for
// the command, or when no service took it within `waitMs` (the running
// program may still be starting).
constexpr unsigned kHandOverWaitMs = 10000;
bool HandFileToRunningProgram(const char* commandLine, unsigned waitMs = kHandOverWaitMs);

// Drops on the frame always, and on audio and arrange windows.
void AcceptDrops(HWND window);
void RefuseDrops(HWND window);
// The n-th dropped name into a zeroed buffer of kDroppedNameSize; false when
// there is none.
bool QueryDroppedFile(HDROP drop, int n, char* buffer);
// WM_DROPFILES of the frame and of program windows.
void DropFiles(HWND window, HDROP drop);

// Where the last file dropped on an arrange window landed (client
// coordinates of that window).
POINT ArrangeDropPoint();

// What a drop on an audio window needs of the audio side: the audio engine
// switched off, the file added to the song's audio files as a WAVE file (0
// when done) and the idle step run after it. The shell installs them.
struct AudioDropServices {
  void (*engineOff)() = nullptr;
  int32_t (*addWaveFile)(const FileSpec* file) = nullptr;
  void (*idleStep)() = nullptr;
};
AudioDropServices& AudioDrops();

// The DDE service, from the frame's creation to its destruction.
bool InitDdeServer();
void EndDdeServer();
DWORD DdeServerInstance();
// Reads "[NAME(argument)]"; true with the name (its "(" kept, not the "[";
// case kept) and the argument, which runs to the last ")]", cut to the
// buffer. Only "OPEN(" is a command name the service knows.
bool ParseDdeCommand(const char* command, int length, char* name, int nameSize, char* argument, int argumentSize);
// Whether the next DDE open is skipped.
bool& SkipNextDdeOpen();
