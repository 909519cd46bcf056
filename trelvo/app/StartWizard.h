// The start wizard: the usual first steps as buttons (new or open project,
// open a wave file, record, the demo project, the help, the videos), the
// recent projects and a tip of the day from "tips.txt" in the program's
// folder. Its choice is carried out by the start-up and by the frame's
// "Start Wizard/ Tip of the day". Also the program's help window, which the
// help commands open (no help file format is read here).
#pragma once

#include <string>

#include "host/base/Types.h"

enum : int {
  IDD_START_WIZARD = 103,
  IDC_WIZARD_NEW_VIP = 655,
  IDC_WIZARD_LOAD_WAV = 656,
  IDC_WIZARD_LOAD_VIP = 114,
  IDC_WIZARD_RECORD_WAV = 115,
  IDC_WIZARD_DEMO = 544,
  IDC_WIZARD_HELP = 547,
  IDC_WIZARD_NEW_AND_RECORD = 545,
  IDC_WIZARD_TUTORIAL = 548,
  IDC_WIZARD_VIDEO_1 = 543,
  IDC_WIZARD_VIDEO_2 = 546,
  IDC_WIZARD_RECENT = 279,
  IDC_WIZARD_TIP = 1004,
  IDC_WIZARD_NEXT_TIP = 1002,
  IDC_WIZARD_SHOW_AT_START = 1001,
  IDD_PROGRAM_HELP = 139,
  IDC_HELP_TEXT = 1010,
};

// The choice (0-6) of the last wizard shown; -1 before.
extern int StartWizardChoice;

// Shows the wizard (at start only when "StartUp" of section "Tip" is 0;
// `always` for the frame's command) and leaves its choice in
// StartWizardChoice. 0 when it was not shown.
int ShowStartWizard(bool always);

// Carries out a choice. At start-up choice 0 clears the start-with-
// recording bit of "Flags"; from the frame's command it leaves it.
void CarryOutWizardChoice(int choice, bool fromStartup);

// The tutorial project: program folder + "Audio/tutorial/" + name. With
// testOnly whether it exists, else whether it opened.
bool OpenTutorialProject(const char* name, bool testOnly);
// A video beside the program, shown by the desktop's player; false when
// the file is missing or no player could be started.
bool PlayVideoFile(const char* path);
// The program's folder with a separator at the end.
std::string ProgramFolder();

// The next tip of the tips file (section "Tip": "FilePos", "TimeStamp");
// text 107 when there is no tips file.
std::string NextTip();
// The same from a tips file named here.
std::string NextTipFrom(const std::string& path);

// The program's help: the menus' commands with their keys, in a window of
// its own.
void ShowProgramHelp();
std::string ProgramHelpText();
