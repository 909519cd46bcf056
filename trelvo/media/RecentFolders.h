// The folders of files chosen before in the program's file dialogs, newest
// first, kept in the profile by the settings ("FormatFileDialog_RecentDir0"
// ...), and their combo box in the file dialogs.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

constexpr size_t kMaxRecentFolders = 16;

std::vector<std::string>& RecentFolderList();
// Adds the folder of `path` (a file path; a path ending in a separator is a
// folder) at the front, dropping an older entry of the same folder.
void AddRecentFolder(const char* path);
void FillRecentFolderCombo(HWND dialog, int control);
// Selects the folder in the combo box (nothing selected when it is not there).
void SelectRecentFolder(HWND dialog, int control, const char* folder);
// The folder selected in the combo box ("" when none).
std::string GetSelectedRecentFolder(HWND dialog, int control);
