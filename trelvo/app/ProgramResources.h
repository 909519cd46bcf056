// The program's resources (string table and dialog templates), registered
// with the host's resource functions on first use.
#pragma once

void EnsureProgramResources();

// String-table and dialog numbers used across the program.
enum : unsigned {
  IDS_PROGRAM_TITLE = 179,
  IDD_TWO_BUTTON_REQUESTER = 2104,
  IDD_TWO_BUTTON_REQUESTER_CHECK = 2120,
  IDD_THREE_BUTTON_REQUESTER = 1541,
  IDC_REQUESTER_TEXT = 288,
  IDC_REQUESTER_DONT_SHOW = 590,
};
