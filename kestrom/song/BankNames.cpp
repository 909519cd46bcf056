/*
 * Turns an instrument's bank index into a short label, a long description and a table of 128
 * program names to show with it. GetBankNames returns the label and also points gCurrent at the
 * matching table and sets gModuleFlag; CurrentNameTable and ModuleFlag only report that state, so
 * it has to run before they are read for a new bank. Fixed tables are built on first use and then
 * stay as they are, while tables with bank marks or layer letters are composed in the shared
 * gWork. GetBankDescription touches none of this state and depends on its arguments alone.
 */
#include "kestrom/song/BankNames.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdio>
#include <vector>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/SongBlock.h"

namespace {

NameTable MakeTable(bool drums) {
  NameTable t;
  for (int p = 0; p < 128; ++p) {
    // Resizing pads short names and cuts long ones to kNameEntryLength, because GetBankNames later
    // overwrites characters at places counted from the end of an entry.
    std::string e = drums ? DrumKitName(p) : kGmProgramNames[p];
    e.resize(kNameEntryLength, ' ');
    t[static_cast<size_t>(p)] = e;
  }
  return t;
}
const NameTable& GmTable() {
  static const NameTable t = MakeTable(false);
  return t;
}
const NameTable& DrumTable() {
  static const NameTable t = MakeTable(true);
  return t;
}
const NameTable& UserTable() {
  static const NameTable t = [] {
    NameTable u;
    for (int p = 0; p < 128; ++p) {
      std::string e = " User " + std::to_string(p + 1);
      e.resize(kNameEntryLength, ' ');
      u[static_cast<size_t>(p)] = e;
    }
    return u;
  }();
  return t;
}

// The sound modules' own tables. Their first entries are the modules'; the
// rest of each table is the General MIDI names.
NameTable ModuleTable(std::initializer_list<const char*> first, bool leadingBlank) {
  NameTable t = MakeTable(false);
  // p counts the given names and afterwards marks where they end; entries from there on keep their
  // General MIDI name.
  size_t p = 0;
  for (const char* name : first) {
    std::string e = leadingBlank ? std::string(" ") + name : std::string(name);
    e.resize(kNameEntryLength, ' ');
    t[p++] = e;
  }
  // The remaining names drop their first character and gain a blank at the end, which keeps their
  // length and lines them up with the given names.
  if (!leadingBlank)
    for (; p < t.size(); ++p) t[p] = t[p].substr(1) + " ";
  return t;
}

// The values index the array in Module, so both must keep the same order, with kModuleTables last
// as the count.
enum ModuleTableId : int {
  kSfxTable,
  kPresetPerformances,   // method 12's preset performances, also the first layer group
  kUserPerformances,     // method 12's user performances, the second layer group
  kAdditions,            // the third layer group
  kDrumVoices,
  kCs2xPreset1,          // the fourth layer group
  kCs2xPreset2,          // the fifth layer group
  kPresetPerformances2,  // method 14's second preset performances
  kModuleTables,
};

// An id out of range is clamped to the first or last table instead of reading past the array.
const NameTable& Module(int id) {
  static const NameTable tables[kModuleTables] = {
      ModuleTable({"CuttngNz", "CttngNz2"}, true), ModuleTable({"Dr:um Trax1"}, true),
      ModuleTable({"Dr:um Trax2"}, true),          ModuleTable({"Pf:Wrltza"}, true),
      ModuleTable({"Techno Kit"}, true),           ModuleTable({"Sq:Ministry"}, true),
      ModuleTable({"Pf:Concert"}, true),           ModuleTable({}, true),
  };
  return tables[std::clamp(id, 0, kModuleTables - 1)];
}

// Method 15's tables of banks 0 to 3, without a leading blank.
const NameTable& AlesisTable(int bank) {
  static const NameTable tables[4] = {ModuleTable({"PureStereo"}, false), ModuleTable({"TrueStereo"}, false),
                                      ModuleTable({"DarkClascl"}, false), ModuleTable({"64 Grand"}, false)};
  return tables[std::clamp(bank, 0, 3)];
}

// The number of layers (1 to 4) of each program in the five layer groups.
// The modules' own counts are not known here: every program has one layer.
int LayerCount(int group, int program) {
  // With a count of 1 everywhere, only layer 0 passes the test in GetBankNames, so the tables of
  // layers 1 to 3 show dashes for all programs.
  static const std::array<std::array<uint8_t, 128>, 5> counts = [] {
    std::array<std::array<uint8_t, 128>, 5> c{};
    for (auto& g : c) g.fill(1);
    return c;
  }();
  return counts[static_cast<size_t>(std::clamp(group, 0, 4))][static_cast<size_t>(program & 127)];
}

// CurrentNameTable may hand out a reference to this table, so a caller that keeps one sees the
// names change when another marked bank is selected.
NameTable gWork;
const NameTable* gCurrent = nullptr;
int gModuleFlag = 0;

// Maps a bank index to the bank number shown to the user: index 2 is number 3. The list has 44
// entries for method 12 and 46 for method 14, and the fixed indexes in GetBankDescription and the
// totals in XgBankCount depend on those lengths.
std::vector<int> XgNumbers(int method) {
  std::vector<int> v = {0, 1, 3, 6, 8, 12, 14, 16, 17, 18, 19, 20, 24, 25};
  if (method == 14) v.push_back(26);
  v.insert(v.end(), {27, 28});
  for (int n = 32; n <= 43; ++n) v.push_back(n);
  v.push_back(45);
  for (int n = 64; n <= (method == 14 ? 73 : 72); ++n) v.push_back(n);
  for (int n = 96; n <= 101; ++n) v.push_back(n);
  return v;
}

// The programs of a variation bank (the known lists).
std::vector<int> BankPrograms(int xg) {
  // Numbers without a list here give no programs, so their table is an unmarked copy of the
  // General MIDI names.
  switch (xg) {
    case 1: return {0, 1, 2, 3, 4, 5, 6, 7, 11, 12};
    case 3: return {48, 49, 52};
    default: return {};
  }
}

// Right-aligns to three places plus a blank, so 3 gives two blanks, the digit and a blank.
std::string Padded3(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d ", n);
  return text;
}

}  // namespace

// Until GetBankNames has run once there is no current table, and the General MIDI names stand in.
const NameTable& CurrentNameTable() { return gCurrent ? *gCurrent : GmTable(); }
int ModuleFlag() { return gModuleFlag; }
// The totals are variations, three effect and drum banks, layer codes and performances: 44 + 3 +
// 13 + 2 = 62 and 46 + 3 + 21 + 4 = 74.
int XgBankCount(int method) { return method == 12 ? 62 : method == 14 ? 74 : 0; }

std::string GetBankNames(int method, int bank, int, int32_t object) {
  // Both are reset before anything else, so an early return never leaves the state of the previous
  // bank behind.
  gModuleFlag = 0;
  gCurrent = &GmTable();
  if (object > 0) {
    uint8_t* song = CurrentSong();
    uint8_t* env = song ? GetEnvObject(object) : nullptr;
    // Channel 9 is the General MIDI drum channel counted from 0. Methods 12 and 14 are left out
    // because they offer their drum kits as separate banks further down.
    if (env && env != NullObject(song) && (env[EnvField::Type] == 0 || env[EnvField::Type] == 5) &&
        env[EnvField::Channel] == 9 && method != 12 && method != 14)
      gCurrent = &DrumTable();
  }
  if (bank < 0) return "  % ";
  if (method == 12 || method == 14) {
    gModuleFlag = 1;
    const bool cs2x = method == 14;
    const std::vector<int> xg = XgNumbers(method);
    const int variations = static_cast<int>(xg.size());
    if (bank < variations) {
      const int number = xg[static_cast<size_t>(bank)];
      // Index 0 is the plain bank and keeps the unmarked table.
      if (bank > 0) {
        gWork = *gCurrent;
        // The mark overwrites the end of the entry so that the length stays the same: number 1
        // puts "/1" on the last two characters.
        const std::string mark = "/" + std::to_string(number);
        for (int p : BankPrograms(number))
          gWork[static_cast<size_t>(p)].replace(kNameEntryLength - mark.size(), mark.size(), mark);
        gCurrent = &gWork;
      }
      return Padded3(number);
    }
    const int k = bank - variations;  // 0 SFX, 1 Kit, 2 Drm, then the layer codes
    if (k == 0) {
      gCurrent = &Module(kSfxTable);
      return "Sfx ";
    }
    if (k == 1 || k == 2) {
      gCurrent = &DrumTable();
      return k == 1 ? "Kit  " : "Drm ";
    }
    const int codes = cs2x ? 21 : 13;
    if (k - 3 < codes) {
      const int code = k - 3;
      char text[8];
      // Method 12, bank 47 gives k = 3 and code 0, labelled P00.
      std::snprintf(text, sizeof text, "P%02d ", code);
      if (code == 12) {
        gCurrent = &Module(kDrumVoices);
        return text;
      }
      // The layer group's table with each program marked for the layer.
      static const int groupTables[5] = {kPresetPerformances, kUserPerformances, kAdditions, kCs2xPreset1,
                                         kCs2xPreset2};
      // Codes 0 to 11 are three groups of four layers, 12 is the drum voices handled above, and 13
      // to 20 are two more groups, reached by method 14 only. Code 6 gives group 1, layer 2; code
      // 17 gives group 4, layer 0.
      const int group = code < 12 ? code / 4 : 3 + (code - 13) / 4;
      const int layer = code < 12 ? code % 4 : (code - 13) % 4;
      gWork = Module(groupTables[group]);
      for (int p = 0; p < 128; ++p) {
        std::string& e = gWork[static_cast<size_t>(p)];
        // The last character becomes the layer's letter, so layer 2 shows C. A program without
        // that layer gets dashes of the same entry length.
        if (layer < LayerCount(group, p))
          e[kNameEntryLength - 1] = static_cast<char>('A' + layer);
        else
          e = " ------------ ";
      }
      gCurrent = &gWork;
      return text;
    }
    const int perf = k - 3 - codes;  // the performance banks
    if (!cs2x) {
      if (perf == 0) {
        gCurrent = &Module(kPresetPerformances);
        return "PRS ";
      }
      if (perf == 1) {
        gCurrent = &Module(kUserPerformances);
        return "USR ";
      }
    } else {
      if (perf == 0) {
        gCurrent = &Module(kPresetPerformances);
        return "PP1 ";
      }
      if (perf == 1) {
        gCurrent = &Module(kPresetPerformances2);
        return "PP2 ";
      }
      if (perf == 2 || perf == 3) {
        gCurrent = &UserTable();
        return perf == 2 ? "UP1 " : "UP2 ";
      }
    }
    // Indexes past the known banks are lettered from A: bank 62 of method 12 and bank 74 of method
    // 14 both give 65, the code of A.
    const char letter = static_cast<char>(cs2x ? bank - 9 : bank + 3);
    return std::string("(") + letter + ") ";
  }
  // Negative banks have already returned, so this covers banks 0 to 3; higher ones keep the table
  // chosen at the top.
  if (method == 15 && bank <= 3) gCurrent = &AlesisTable(bank);
  return Padded3(bank);
}

std::string GetBankDescription(int method, int bank) {
  static const char* const alesis[16] = {"User",   "Preset1", "Preset2", "Preset3", "GM",     "Card1",
                                         "Card2",  "Card3",   "Card4",   "Card5",   "Card6",  "Card7",
                                         "Card8",  "Card9",   "Card10",  "Card11"};
  // This list and the next are indexed by the place in XgNumbers, not by the bank number. Place 14
  // is number 27, "Rezo Sweep", here, but number 26, "Sweep", for method 14.
  static const char* const cs1x[30] = {"normal",     "KSP",     "Stereo",        "Single",   "Slow",
                                       "Fast Decay", "Double Attack", "Bright", "Bright",  "Dark",
                                       "Dark",       "Resonant", "Attack",       "Release",  "Rezo Sweep",
                                       "Muted",      "Detune 1", "Detune 2",     "Detune 3", "Octave 1",
                                       "Octave 2",   "5th 1",    "5th 2",        "Bend",     "Tutti",
                                       "Tutti",      "Tutti",    "Velo-Switch",  "Velo-XFade", "other wave"};
  static const char* const cs2x[31] = {"normal",     "KSP",      "Stereo",      "Single",     "Slow",
                                       "Fast Decay", "Double Attack", "Bright", "Bright",     "Dark",
                                       "Dark",       "Resonant", "Attack",      "Release",    "Sweep",
                                       "Rezo Sweep", "Muted",    "Detune 1",    "Detune 2",   "Detune 3",
                                       "Octave 1",   "Octave 2", "5th 1",       "5th 2",      "Bend",
                                       "Tutti",      "Tutti",    "Tutti",       "Velo-Switch", "Velo-XFade",
                                       "Other Waves"};
  // Layers count from 0 in the code and from 1 in the text.
  auto layer = [](const char* group, int i) { return std::string(group) + ", Layer " + std::to_string(i + 1); };
  std::string d;
  if (method == 15) {
    if (bank >= 0 && bank < 16) d = alesis[bank];
  } else if (method == 12) {
    if (bank >= 0 && bank < 30) d = cs1x[bank];
    else if (bank == 44) d = "Effects";
    else if (bank == 45 || bank == 46) d = "Drum";
    else if (bank >= 47 && bank <= 50) d = "Voices Preset (Performance)";
    else if (bank >= 51 && bank <= 54) d = "Voices User (Performance)";
    else if (bank >= 55 && bank <= 58) d = "Voices Additions (Performance)";
    else if (bank == 59) d = "Voices Drum (Performance)";
    else if (bank == 60) d = "Preset Performance";
    else if (bank == 61) d = "User Performance";
    else if (bank >= 30) d = "(unused)";
  } else if (method == 14) {
    // Each test relies on the ones before it having failed, so the order matters. Bank 55 passes
    // 52, stops at 56 and gives 55 - 53 = 2, "CS1x User, Layer 3", matching code 6 in
    // GetBankNames.
    if (bank >= 0 && bank < 31) d = cs2x[bank];
    else if (bank <= 45) d = "Other Waves";
    else if (bank == 46) d = "Effects";
    else if (bank <= 48) d = "Drum";
    else if (bank <= 52) d = layer("CS1x Preset", bank - 49);
    else if (bank <= 56) d = layer("CS1x User", bank - 53);
    else if (bank <= 60) d = layer("CS1x Extra", bank - 57);
    else if (bank == 61) d = "Drum voices (Performance)";
    else if (bank <= 65) d = layer("CS2x Preset 1", bank - 62);
    else if (bank <= 69) d = layer("CS2x Preset 2", bank - 66);
    else if (bank == 70) d = "Preset Performance 1";
    else if (bank == 71) d = "Preset Performance 2";
    else if (bank == 72) d = "User Performance 1";
    else if (bank == 73) d = "User Performance 2";
    else d = "(unused)";
  }
  return d;
}
