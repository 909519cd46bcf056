// The sample editor's block engine over a 1 GB file: Normalize of the whole
// file (the preference without undo) and Change Gain (with its undo copy),
// timed against sox normalizing the same file into a new one
// (`sox in.wav out.wav gain -n`) in the same run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/platform/Files.h"
#include "kestrom/sampleeditor/ChannelFiles.h"
#include "kestrom/sampleeditor/SampleEngine.h"

namespace {

std::string gFolder;

bool Folder(FileSpec* spec) {
  PathToFileSpec((gFolder + "x").c_str(), spec);
  spec->name[0] = 0;
  return true;
}

}  // namespace

int main() {
  setenv("HOST_DISPLAY", "none", 0);
  gFolder = bench::TempFolder();
  if (gFolder.empty()) return 1;
  const std::string in = gFolder + "in.wav", ref = gFolder + "ref.wav";
  // 1 GB: 16-bit stereo at 44100 Hz, 6087 seconds.
  if (!bench::Sh("sox -D -n -r 44100 -b 16 -c 2 '" + in + "' synth 6087 sine 440 sine 550 gain -9")) {
    std::fprintf(stderr, "sample editor bench: sox could not make the file\n");
    return 1;
  }
  auto t = bench::Clock::now();
  if (!bench::Sh("sox '" + in + "' '" + ref + "' gain -n")) return 1;
  const double sox = bench::Seconds(t);
  std::remove(ref.c_str());

  gRecordFolderOfDevice = Folder;
  gSampleEscapeDown = nullptr;
  std::vector<uint8_t> record(kNewAudioFileRecSize, 0);
  uint8_t* r = record.data();
  std::strcpy(reinterpret_cast<char*>(r + AudioFileField::Name), "in.wav");
  SetAF32(r, AudioFileField::Count, 1);
  FileSpec spec{};
  PathToFileSpec(in.c_str(), &spec);
  FileRef fileRef = 0;
  if (FSpOpenRW(&spec, &fileRef) != 0) return 1;
  SetAF16(r, AudioFileField::FileRef, fileRef);
  if (ReadAudioFileHeader(r, nullptr, 0) != 1) return 1;
  SampleEditorState state;
  state.file = r;
  state.selEnd = FramesOf(r);
  CurrentSampleEditor() = &state;
  SampleFunctionPrefs() = 0x4 | 0x10;  // no question, normalize without undo

  t = bench::Clock::now();
  const int32_t n = NormalizeSelection();
  const double normalize = bench::Seconds(t);
  t = bench::Clock::now();
  const int32_t g = ApplyChangeGain(-2500);
  const double gain = bench::Seconds(t);
  ClearSampleUndo(0);
  DeleteAllChannelFiles();
  CloseAudioFile(r);
  if (n != 1 || g != 1) {
    std::fprintf(stderr, "sample editor bench: normalize %d, gain %d\n", n, g);
    return 1;
  }
  std::printf("bench sampleeditor_normalize_1GB: ours %.2f s, reference %.2f s, ratio %.2f\n", normalize, sox,
              sox / normalize);
  std::printf("bench sampleeditor_gain_with_undo_1GB: ours %.2f s, reference %.2f s, ratio %.2f\n", gain, sox,
              sox / gain);
  return 0;
}
