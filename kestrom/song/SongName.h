// The current song's name as window titles show it.
#pragma once

#include <string>

// The current song's name: its root folder's name without leading and
// trailing blanks (a load or save gives the root the document's file name).
std::string WindowSongName();
// The audio window's title: the song's name.
std::string AudioWindowTitle();
