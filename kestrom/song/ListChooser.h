// The popup chooser of list values: a small program window opened at the
// mouse with one row of 16 pixels per item (two columns for more than four
// items); a click on an item hands its index to the target and closes the
// window.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct WindowRec;

constexpr int kChooserRowHeight = 16;
constexpr int kChooserWindowClass = 78;

struct ListChooserLayout {
  int columns = 1;
  int rows = 0;
  int columnWidth = 0;
};
// The columns and rows of a chooser of these items (text widths measured
// with the current font).
ListChooserLayout ChooserLayout(const std::vector<std::string>& items);
// The item under a point of the chooser's content, or -1.
int ChooserItemAt(const ListChooserLayout& layout, int count, int x, int y);

// Opens the chooser with its top-left corner at a screen point (kept on the
// screen); the current item is marked. The target gets the chosen index.
// Only one chooser is open at a time: opening another closes the first.
WindowRec* OpenListChooser(const std::vector<std::string>& items, int current, int x, int y,
                           std::function<void(int item)> target);
WindowRec* OpenChooserWindow();
// Chooses an item of the open chooser as a click on it would (false: none open
// or out of range).
bool ChooseListItem(int item);
