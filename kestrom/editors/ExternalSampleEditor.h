// The external sample editor: the program the user chose once (kept in the
// profile) is started on an audio file, or a running linked audio editor is
// told which file and region to show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kEditorProfileSection = "Kestrom 7";
constexpr const char* kEditorProfileKey = "SampleEditor";
constexpr int kEditorPathChars = 260;
// Sync codes of the link.
// The region goes as its start and its end (the audio editor shows the
// span from the start to the end it is given).
constexpr int kEditorFileCode = 202, kEditorWholeFileCode = 306, kEditorRegionStartCode = 106,
              kEditorRegionEndCode = 107;

std::string ExternalEditorPath();
void SetExternalEditorPath(const std::string& path);
// The editor's arguments: the program, the file, and for another program
// than the suite's audio editor "/REGION:start,length" when a region is
// given (length < 0: none). They are passed as they are, no shell reads
// them.
std::vector<std::string> EditorArguments(const std::string& editor, const std::string& file, int32_t start,
                                         int32_t length);
// Starts a program with its arguments: 0 or the system's error number.
int StartProgram(const std::vector<std::string>& arguments);

// Sends a path to the linked editor windows as an atom with code 306 (whole
// file) or 202; 0 when the atom could not be made.
int SendPathAtom(const std::string& path, bool wholeFile);
// The record's file (and region index, -1 none) to the editor; the file's
// number, the start result without a file, or 0 when cancelled.
int OpenExternalSampleEditor(uint8_t* record, int32_t region, bool wholeFile);
// An audio editor started on a file with a region learns the region when it
// links: the span is sent to it then. Whether one waits (for tests).
bool RegionWaitsForEditor();
// The last file handed to the editor (-1 after a start without a file).
int32_t& LastEditorFile();
// The audio file the front window offers an editor (and its region, -1
// none): in the audio window the first file selected there or holding a
// selected region; in the arrange or event list the file of the first
// selected audio region event. Missing files only with `missingToo`.
uint8_t* FrontAudioChoice(int32_t* region, bool missingToo);
// "Start external Sample Editor" and the audio window's "Trelvo...".
int OpenInExternalEditor(int flags);

// Tests replace how a program is started.
extern int (*gStartProgram)(const std::vector<std::string>& arguments);
