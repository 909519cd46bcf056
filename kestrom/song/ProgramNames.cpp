/*
 * Keeps banks of program names inside an instrument object and turns a program word into the name
 * to show. GetProgramName sends channel 10 to the drum kits unless the instrument wants bank names
 * there; otherwise NameBankOf picks the bank, from the instrument's own names or by copying the
 * device's into bank 0. Banks stand back to back from offset 124 with the cable list behind them,
 * so adding a bank shifts the cables. Pointers into an instrument are fetched again after calls
 * that may change it, and the last bank value looked up is remembered between calls.
 */
#include "kestrom/song/ProgramNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/StudioDevices.h"

const char* const kGmProgramNames[128] = {
    " Grand Piano",
    " Bright Piano",
    " ElectricGrand",
    " HonkyTonkPno.",
    " E. Piano1",
    " E. Piano2",
    " Harpsichord",
    " Clavinet",
    " Celesta",
    " Glockenspiel",
    " Music Box",
    " Vibraphone",
    " Marimba",
    " Xylophone",
    " Tubular-Bell",
    " Dulcimer",
    " DrawOrgan",
    " PercOrgan",
    " RockOrgan",
    " Church Organ1",
    " Reed Organ",
    " Accordion Fr",
    " Harmonica",
    " TangoAcd",
    " Nylonstr. Gt.",
    " Steelstr. Gt.",
    " Jazz Gt.",
    " Clean Gt.",
    " Muted Gt.",
    " Overdrive Gt.",
    " Distortion Gt",
    " Gt.Harmonics",
    " Acoustic Bs.",
    " Fingered Bs.",
    " Picked Bs.",
    " Fretless Bs.",
    " Slap Bass 1",
    " Slap Bass 2",
    " Synth Bass 1",
    " Synth Bass 2",
    " Violin",
    " Viola",
    " Cello",
    " Contrabass",
    " Tremolo Str.",
    " Pizzicato Str",
    " Harp",
    " Timpani",
    " Strings",
    " Slow Strings",
    " Syn. Strings1",
    " Syn. Strings2",
    " Choir Aahs",
    " Voice Oohs",
    " SynVox",
    " OrchestraHit",
    " Trumpet",
    " Trombone",
    " Tuba",
    " MutedTrumpet",
    " French Horn",
    " Brass 1",
    " Synth Brass1",
    " Synth Brass2",
    " Soprano Sax",
    " Alto Sax",
    " Tenor Sax",
    " Baritone Sax",
    " Oboe",
    " English Horn",
    " Bassoon",
    " Clarinet",
    " Piccolo",
    " Flute",
    " Recorder",
    " Pan Flute",
    " Blown Bottle",
    " Shakuhachi",
    " Whistle",
    " Ocarina",
    " Square Wave",
    " Saw Wave",
    " Syn. Calliope",
    " Chiffer Lead",
    " Charang",
    " Solo Vox",
    " 5th Saw Wave",
    " Bass&Lead",
    " Fantasia",
    " Warm Pad",
    " Polysynth",
    " Space voice",
    " Bowed Glass",
    " Metal Pad",
    " Halo Pad",
    " Sweep Pad",
    " Ice Rain",
    " Soundtrack",
    " Crystal",
    " Atmosphere",
    " Brightness",
    " Goblin",
    " Echo Drops",
    " Star Theme",
    " Sitar",
    " Banjo",
    " Shamisen",
    " Koto",
    " Kalimba",
    " Bag Pipe",
    " Fiddle",
    " Shanai",
    " Tinkle Bell",
    " Agogo",
    " Steel Drums",
    " Woodblock",
    " Taiko",
    " Melo Tom",
    " Synth Drum",
    " Reverse Cym.",
    " Gt FretNoise",
    " Breath Noise",
    " Seashore",
    " Bird",
    " Telephone 1",
    " Helicopter",
    " Applause",
    " Gun Shot"};

namespace {

// -1 lies outside the 7-bit bank field, so it matches no request and forces a new device lookup.
int gLastBankValue = -1;

uint8_t* Instrument(int32_t number) {
  uint8_t* song = CurrentSong();
  uint8_t* env = song ? GetEnvObject(number) : nullptr;
  return env && env != NullObject(song) ? env : nullptr;
}

int32_t ObjectSize(const uint8_t* env) { return GetU16(env + EnvField::Size); }
int NameLength(const uint8_t* env) { return env[NameField::NameLength]; }
int NamesPerBank(const uint8_t* env) { return env[NameField::NamesPerBank]; }
// At least 1 even while the field holds 0, so that bank % BankCount cannot divide by zero.
int BankCount(const uint8_t* env) { return std::max<int>(GetU16(env + NameField::BankCount), 1); }
// Where the cable list starts (the object's end when it has none).
int32_t CableStart(const uint8_t* env) {
  // An offset below 64 or past the end counts as no list; size - cables is then 0 and the callers'
  // memmove moves nothing.
  const int32_t size = ObjectSize(env), at = GetU16(env + EnvField::CableList);
  return at >= 64 && at <= size ? at : size;
}
// A field of 0 means no cable list and must stay 0 when the object grows.
void SetCableStart(uint8_t* env, int32_t at) {
  if (GetU16(env + EnvField::CableList) != 0) Put16(env + EnvField::CableList, static_cast<uint16_t>(at));
}
int32_t BankSize(const uint8_t* env) { return NameLength(env) * NamesPerBank(env); }

// A name as long as the field leaves no zero byte behind it, so readers must bound the length
// themselves.
void PutName(uint8_t* at, const std::string& name, int length) {
  std::memset(at, 0, static_cast<size_t>(length));
  std::memcpy(at, name.data(), std::min<size_t>(name.size(), static_cast<size_t>(length)));
}

// Grows an instrument by one bank: the bytes go in front of its cable list.
bool GrowByBank(int32_t number) {
  uint8_t* env = Instrument(number);
  if (!env) return false;
  const int32_t size = ObjectSize(env), grow = BankSize(env);
  const int32_t cables = CableStart(env);
  // With 16-byte names and 128 programs a bank takes 2048 bytes: 15 banks end at 124 + 30720 =
  // 30844, while a sixteenth would reach 32892, beyond the 0x8000 limit.
  if (grow <= 0 || size + grow >= 0x8000) return false;
  uint8_t* entry = TableEntryAddress(CurrentSong(), kEnvTable, number);
  StructLock();
  const int r = NewObject(entry, size + grow);
  StructUnlock();
  env = Instrument(number);
  if (r < 0 || !env || ObjectSize(env) != size + grow) return false;
  // The cables move up before the gap is cleared; the other order would wipe them. The two ranges
  // overlap when the cable part is longer than a bank, hence memmove.
  std::memmove(env + cables + grow, env + cables, static_cast<size_t>(size - cables));
  std::memset(env + cables, 0, static_cast<size_t>(grow));
  SetCableStart(env, cables + grow);
  // Counts from the stored field, not from BankCount: a new instrument goes from 0 to 1, where
  // BankCount would make it 2.
  Put16(env + NameField::BankCount, static_cast<uint16_t>(GetU16(env + NameField::BankCount) + 1));
  return true;
}

// Overwrites a bank that already has its room and never grows the object. At a name that would end
// past the object it stops, with the earlier names already written.
bool FillBank(int32_t number, int bank, int mode) {
  uint8_t* env = Instrument(number);
  const int length = NameLength(env);
  for (int p = 0; p < NamesPerBank(env); ++p) {
    const int32_t at = NameField::Names + bank * BankSize(env) + p * length;
    if (at + length > ObjectSize(env)) {
      AlertBox(1, "[1][Illegal Initialisation][OK]");
      return false;
    }
    // NamesPerBank is a byte and can exceed 128, so p & 127 keeps the table index in range.
    PutName(env + at, mode == 1 ? std::string(kGmProgramNames[p & 127]).substr(0, kNameEntryLength) : ProgramLabel(p),
            length);
  }
  return true;
}

}  // namespace

std::string DrumKitName(int program) {
  switch (program & 127) {
    case 0: return " STANDARD Drum";
    case 1: return " Std.Drum2   1";
    case 8: return " ROOM Set Drum";
    case 16: return " POWER Set Drm";
    case 24: return " ElectronicSet";
    case 25: return " ANALOG Set 25";
    case 32: return " JAZZ Set Drum";
    case 40: return " BRUSH Set";
    case 48: return " ORCHESTRA Set";
    case 56: return " SFX Drum";
    case 127: return " CM-64/32L";
    // A program without a kit shows its number, right-aligned to 14 characters: 5 gives 13 blanks
    // and "5".
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "%14d", program & 127);
      return text;
    }
  }
}

std::string ProgramLabel(int program) {
  char text[48];
  // Below 64 two digits from 1 to 8 follow: 10 gives 10 / 8 + 1 = 2 and 10 % 8 + 1 = 3, so "Prg
  // 10=23".
  if (program < 64)
    std::snprintf(text, sizeof text, "Prg %2d=%d%d", program, program / 8 + 1, program % 8 + 1);
  else
    std::snprintf(text, sizeof text, program < 100 ? "Prg %2d" : "Prg %3d", program);
  return text;
}

void ForgetNameBankRequest() { gLastBankValue = -1; }

bool InitNameBank(int32_t instrument, int bank, int mode) {
  if (bank >= 15) {
    AlertBox(1, "[1][Not more than 15 banks|may be initialized with|names. Sorry.][Cancel]");
    return false;
  }
  uint8_t* env = Instrument(instrument);
  if (!env || bank < 0) return false;
  // A bank that is present is only refilled. Missing ones are added in turn because banks lie
  // without gaps: with one bank present, asking for index 3 creates 1, 2 and 3.
  if (bank < BankCount(env) && NameField::Names + (bank + 1) * BankSize(env) <= ObjectSize(env))
    return FillBank(instrument, bank, mode);
  for (int b = BankCount(Instrument(instrument)); b <= bank; ++b) {
    if (!GrowByBank(instrument)) return false;
    if (!FillBank(instrument, b, mode)) return false;
  }
  return true;
}

bool InitNamedInstrument(int32_t instrument) {
  uint8_t* env = Instrument(instrument);
  if (!env) return false;
  // The object holds exactly the names of its first bank in front of its
  // cables; the first bank is added by InitNameBank.
  env[NameField::NameLength] = 16;
  // Length and count must be set before any growth, since BankSize is their product, here 2048.
  env[NameField::NamesPerBank] = 128;
  Put16(env + NameField::BankCount, 0);
  Put16(env + EnvField::Program, 128);
  env[EnvField::Channel] = 255;
  env[73] = 127;
  env[79] = 127;
  env[74] = 228;
  env[75] = 192;
  Put16(env + 106, 16);
  // Names begin at 124: an object shorter than that grows first.
  if (ObjectSize(env) < NameField::Names) {
    const int32_t size = ObjectSize(env);
    uint8_t* entry = TableEntryAddress(CurrentSong(), kEnvTable, instrument);
    StructLock();
    const int32_t cables = CableStart(env);
    // Room for the 124 header bytes plus the old cable part: an object of 110 bytes with cables at
    // 100 becomes 134, its 10 cable bytes move to 124 and bytes 100 to 123 are cleared.
    NewObject(entry, NameField::Names + (size - cables));
    StructUnlock();
    env = Instrument(instrument);
    if (!env || ObjectSize(env) < NameField::Names) return false;
    std::memmove(env + NameField::Names, env + cables, static_cast<size_t>(size - cables));
    std::memset(env + cables, 0, static_cast<size_t>(NameField::Names - cables));
    SetCableStart(env, NameField::Names);
  }
  if (!GrowByBank(instrument)) return false;
  return FillBank(instrument, 0, 1);
}

int32_t NameBankOf(int32_t instrument, uint16_t programWord) {
  uint8_t* env = Instrument(instrument);
  if (!env || env[EnvField::Type] != 18) return -1;
  const int b = (programWord >> 8) & 0x7F;
  const uint8_t flags = env[NameField::Flags];
  // Folds a bank beyond the count back into the object: with 2 banks, bank 5 gives bank 1. env is
  // captured by reference, so a pointer fetched later is the one used.
  auto own = [&](int bank) { return NameField::Names + (bank % BankCount(env)) * BankSize(env); };
  // Bank field 0 means none and 1 the first bank: word 0x0305 has program 5 and field 3, which
  // selects index 2.
  if (flags & 0x04) return own(b > 0 ? b - 1 : 0);
  // Bank 0 holds device names and the bank field equals the last one looked up, so the device is
  // not asked again.
  if (b == gLastBankValue && (flags & 0x08)) return NameField::Names;
  gLastBankValue = b;
  const int port = env[EnvField::Port];
  int bank = b;
  // Program -1 serves as a test whether the device has the bank; a word without a bank tries bank
  // 1 when bank 0 gives nothing.
  if (DeviceProgramName(port, 0, bank, -1).empty() && b == 0) bank = 1;
  int found = 0;
  if (!DeviceProgramName(port, 0, bank, -1).empty()) {
    for (int p = 0; p < NamesPerBank(env); ++p) {
      const std::string name = DeviceProgramName(port, 0, bank, p);
      if (name.empty()) continue;
      env = Instrument(instrument);
      PutName(env + NameField::Names + p * NameLength(env), name, NameLength(env));
      ++found;
    }
  }
  env = Instrument(instrument);
  if (found) {
    env[NameField::Flags] |= 0x08;
    return NameField::Names;
  }
  FillBank(instrument, 0, 1);
  env = Instrument(instrument);
  // Without 0x08 the next call cannot take the short cut above and asks the device again.
  env[NameField::Flags] &= static_cast<uint8_t>(~0x08);
  return own(b);
}

std::string GetProgramName(int32_t instrument, uint16_t programWord, int channel) {
  uint8_t* env = Instrument(instrument);
  if (!env || env[EnvField::Type] != 18) return " (unknown)";
  const int program = programWord & 0x7F;
  if (channel == 9 && !(env[NameField::Flags] & 0x02)) return DrumKitName(program);
  const int32_t bank = NameBankOf(instrument, programWord);
  env = Instrument(instrument);
  // NamesPerBank is a divisor below, so 0 must be turned away here.
  if (bank < 0 || !NamesPerBank(env)) return " (unknown)";
  const int length = NameLength(env);
  const int32_t at = bank + (program % NamesPerBank(env)) * length;
  if (at + length > ObjectSize(env)) return " (unknown)";
  // Fields over 13 bytes show at most 14 characters, so the last 2 bytes of a 16-byte field are
  // not shown.
  const int keep = length > 13 ? kNameEntryLength : length;
  return std::string(reinterpret_cast<const char*>(env + at), strnlen(reinterpret_cast<const char*>(env + at), keep));
}
