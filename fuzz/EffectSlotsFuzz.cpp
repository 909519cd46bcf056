// Fuzzes the reader of the effects stored in project files: the input
// behind its first byte is the content of a LIST "AUFX" (current or older
// form), read into one to four effect slots (chosen by the first byte).
// Whatever was read is written out again, and every effect is released.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/base/Strings.h"
#include "host/mm/Mmio.h"
#include "trelvo/AudioEffects/EffectStorage.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/RiffChunks.h"

namespace {

constexpr FOURCC kQuib = MakeFourcc("QUIB");
constexpr FOURCC kAufx = MakeFourcc("AUFX");

std::string gFolder;

bool Setup() {
  std::string pattern = "/tmp/fuzz-effectsXXXXXX";
  if (const char* t = std::getenv("TMPDIR"); t && *t) pattern = std::string(t) + "/fuzz-effectsXXXXXX";
  if (!mkdtemp(pattern.data())) return false;
  gFolder = pattern;
  return InitGlobalInfo() != 0;
}

void Le32(std::string* s, size_t at, size_t v) {
  PutLe32(reinterpret_cast<BYTE*>(&(*s)[at]), static_cast<DWORD>(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready) __builtin_trap();
  if (size < 1 || size > (1u << 20)) return 0;
  const LONG count = 1 + data[0] % 4;
  // RIFF "QUIB" > LIST "AUFX" > the input.
  std::string file = std::string("RIFF....QUIBLIST....AUFX") + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  if (file.size() & 1) file += '\0';
  Le32(&file, 4, file.size() - 8);
  Le32(&file, 16, size - 1 + 4);
  std::string in = gFolder + "/input.riff";
  if (FILE* f = std::fopen(in.c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  } else {
    return 0;
  }
  char name[MAX_PATH];
  host::CopyBounded(name, MAX_PATH, in);
  HMMIO h = mmioOpen(name, nullptr, MMIO_READ | MMIO_DENYNONE);
  if (!h) return 0;
  CAudioEffect* slots[4] = {};
  RiffReader reader(h);
  MMCKINFO form{}, list{};
  if (reader.OpenForm(kQuib, &form, 8, kAufx) && reader.Next(form, &list)) LoadEffectSlots(&reader, &list, slots, count);
  mmioClose(h, 0);

  std::string out = gFolder + "/output.riff";
  host::CopyBounded(name, MAX_PATH, out);
  if (HMMIO w = mmioOpen(name, nullptr, MMIO_CREATE | MMIO_READWRITE)) {
    RiffWriter writer(w, name, 0);
    // The effects read are whole: writing them out succeeds.
    if (writer.BeginForm(kQuib) && !SaveEffectSlots(&writer, slots, count)) __builtin_trap();
    writer.End();
    mmioClose(w, 0);
  }
  for (CAudioEffect*& e : slots)
    if (e) {
      e->CloseEffect();
      e = nullptr;
    }
  return 0;
}
