// The record path window: the two record options, the path mode and one
// row per record path (the global one, or one per channel group of each
// device with record channels) with its drive, base name, folder, free
// space and a button that removes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kRecordPathWindowClass = 86;
constexpr int kRecordPathWindowWidth = 350;
constexpr int kRecordPathRowHeight = 37;

// One row: the device and group leader it stands for (-1, 0 for the
// global path) and its title.
struct RecordPathRow {
  int device = -1, channel = 0;
  std::string title;
};
std::vector<RecordPathRow> RecordPathRows();

// The text a row shows for a base name: in quotes, shortened with "..."
// to `width` pixels, or "No Record path" when none is set.
std::string RecordPathNameText(const uint8_t* path, int width);
// The entries of a folder popup: the path up to and including each
// folder, from the drive down.
std::vector<std::string> FolderPopupEntries(const std::string& folder);

void OpenRecordPathWindow();
int RecordPathWindowCommand(int flags);
