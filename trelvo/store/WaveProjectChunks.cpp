/*
 * Turns wave projects and mixer setups into the chunks of their RIFF files and back. The writers
 * open a form, put the header record first and then add the lists and settings; the readers get
 * one chunk at a time with a ProjectLoad, which carries the project, the mixer and the flags from
 * chunk to chunk. ReadWaveHeader has to run before ReadRamData and ReadPartSizes, because it sets
 * the project they fill. A mixer slot keeps the zlib-compressed bytes of a mixer setup file, so
 * saving and recalling a slot both pass through a temporary file. The last function turns master
 * settings held as words and flags into effects of the master chain.
 */
#include "trelvo/store/WaveProjectChunks.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Threads.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/FileType.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjectInfoChunk.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/StoredEffects.h"
#include "trelvo/store/VipChunks.h"
#include "trelvo/store/WavMetadata.h"

namespace {

constexpr FOURCC kQuib = MakeFourcc("QUIB");
constexpr FOURCC kShdp = MakeFourcc("SHDP");
constexpr FOURCC kSrap = MakeFourcc("SRAP");
constexpr FOURCC kData = MakeFourcc("data");
constexpr FOURCC kLwav = MakeFourcc("lwav");
constexpr FOURCC kSmix = MakeFourcc("SMIX");
constexpr FOURCC kTeq[4] = {MakeFourcc("teq1"), MakeFourcc("teq2"), MakeFourcc("teq3"), MakeFourcc("teq4")};
constexpr FOURCC kTpq[4] = {MakeFourcc("tpq1"), MakeFourcc("tpq2"), MakeFourcc("tpq3"), MakeFourcc("tpq4")};
constexpr FOURCC kComp = MakeFourcc("comp");
constexpr FOURCC kLimi = MakeFourcc("limi");
constexpr FOURCC kCom[4] = {MakeFourcc("com1"), MakeFourcc("com2"), MakeFourcc("com3"), MakeFourcc("com4")};
constexpr FOURCC kMufi = MakeFourcc("mufi");
constexpr FOURCC kFffi = MakeFourcc("fffi");
constexpr FOURCC kDhss = MakeFourcc("dhss");
constexpr FOURCC kSter = MakeFourcc("ster");
constexpr FOURCC kNmdx = MakeFourcc("nmdx");
constexpr FOURCC kMdx2 = MakeFourcc("2mdx");
constexpr FOURCC kMdrx = MakeFourcc("mdrx");
constexpr FOURCC kNsml = MakeFourcc("nsml");
constexpr FOURCC kMix0 = MakeFourcc("mix0");
constexpr FOURCC kMix1 = MakeFourcc("mix1");
constexpr FOURCC kMipl = MakeFourcc("mipl");

// Channel index and part count take 8 bytes, which leaves 64 bytes or sixteen sizes of 4 bytes.
// kMaxPartFiles must stay within that, as the writer and the reader of the record both index up to
// it.
constexpr LONG kPartSizesBytes = 72;
constexpr LONG kMiplBytes = 48;
constexpr LONG kFormatVersion = 0x00020107;
constexpr LONG kWrittenMixerStates = 5;

enum : UINT {
  kTextSaving = 21318,
  kTextImporting = 21319,
  kTextMixerFilter = 20000,
  kTextSaveMixer = 20001,
  kTextLoadMixer = 20002,
};

// Shared by all threads of the process; the atomic step gives each call its own number, and the
// process id in the file name keeps two running programs apart.
std::atomic<unsigned> gTempCounter{0};

bool WriteRecord(RiffWriter& out, FOURCC id, const BYTE* data, LONG bytes) { return out.Chunk(id, data, bytes); }

bool WriteWords(RiffWriter& out, FOURCC id, const DWORD* words, int count) {
  // The words are stored one by one in little-endian order, so the chunk does not depend on how
  // memory holds them.
  std::vector<BYTE> r(static_cast<size_t>(count) * 4);
  for (int i = 0; i < count; ++i) PutLe32(r.data() + 4 * i, words[i]);
  return out.Chunk(id, r.data(), static_cast<LONG>(r.size()));
}

// Reads up to `count` words of a chunk over the current values.
bool ReadWords(RiffReader& in, const MMCKINFO& c, DWORD* words, int count) {
  std::vector<BYTE> r(static_cast<size_t>(count) * 4);
  // The record starts out as the current values, so a chunk with fewer words changes just the ones
  // it has. With count 15 and a chunk of 40 bytes, words 0 to 9 are replaced and words 10 to 14
  // are written back as they were.
  for (int i = 0; i < count; ++i) PutLe32(r.data() + 4 * i, words[i]);
  if (!in.ReadRecord(c, r.data(), static_cast<LONG>(r.size()))) return false;
  for (int i = 0; i < count; ++i) words[i] = GetLe32(r.data() + 4 * i);
  return true;
}

bool WriteDynamics(RiffWriter& out, FOURCC id, const DynamicsBlock& block) {
  BYTE r[kDynamicsBytes];
  EncodeDynamics(block, r);
  return out.Chunk(id, r, kDynamicsBytes);
}

// Unlike ReadWords this starts from zeros, so what a short chunk lacks reaches the decoder as 0
// and not as the block's current value. gainWord is handed on to DecodeDynamics; callers pass 27
// for the compressors and 29 for the limiter.
bool ReadDynamics(RiffReader& in, const MMCKINFO& c, DynamicsBlock* block, int gainWord) {
  BYTE r[kDynamicsBytes] = {};
  if (!in.ReadRecord(c, r, kDynamicsBytes)) return false;
  DecodeDynamics(r, block, gainWord);
  return true;
}

// The sample bytes a RAM channel holds: its samples in the form its blocks
// hold them.
LONGLONG ChannelBytes(const SampleInfo* si) { return si->si_Length * std::max<LONG>(si->si_BytesPerSample, 1); }

// Works in two passes: the first brings each channel to the project's length and adds up the bytes
// for the progress display, the second writes the blocks. No block sizes are stored, so the order
// of channels and blocks is the format, and ReadRamData has to walk them the same way. Note that
// saving can change the sample sizes in memory.
bool WriteRamData(ProjektInfo* project, RiffWriter& out) {
  LONGLONG total = 0;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    if (!SetSampleSize(si, static_cast<LONGLONG>(std::max<LONG>(si->si_Channels, 1)) * project->pi_Length, 0, 0))
      return false;
    total += ChannelBytes(si);
  }
  if (!out.BeginChunk(kData)) return false;
  StartProgress(0, total, kTextSaving);
  LONGLONG done = 0;
  bool ok = true;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si && ok; si = NextEntry(si)) {
    for (auto* b = FirstEntry<BlockEntry>(&si->si_Blocks); b && ok; b = NextEntry(b)) {
      if (!b->be_Memory || b->be_Bytes <= 0) continue;
      ok = out.Write(b->be_Memory, b->be_Bytes);
      done += b->be_Bytes;
      SetProgress(done, 0);
      AbortCheckPlain();
      // A stop during the save is made a failure of the writer, so the callers return 0 instead of
      // finishing a file that lacks samples.
      if (g_KeepRunning.load() == 0) ok = out.Fail();
    }
  }
  // The progress display is closed before the result is looked at, so it also goes away after a
  // failed write.
  StopProgress();
  return ok && out.End();
}

// A unique file in the temporary folder that only this call uses.
std::string MakePrivateTempFile() {
  char folder[MAX_PATH] = {};
  if (!GetTempPath(sizeof folder, folder)) host::CopyBounded(folder, sizeof folder, ".\\");
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = host::Format("%s~trelvo-mixer-%lu-%u.mix", folder, static_cast<unsigned long>(GetCurrentProcessId()),
                                    gTempCounter.fetch_add(1));
    // CREATE_NEW fails when the name exists, which makes the check and the creation one step; a
    // taken name costs one of the 100 attempts. The file stays behind empty, and the caller has to
    // delete it.
    HANDLE h = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return name;
    }
  }
  return {};
}

// An empty result stands for every failure: no such file, no bytes in it, more than
// kMaxMixerImageBytes, or a short read. Callers need just the one test for empty.
std::vector<BYTE> ReadWholeFile(const char* name) {
  std::vector<BYTE> bytes;
  HANDLE h = CreateFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart <= kMaxMixerImageBytes) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) || got != bytes.size()) bytes.clear();
  }
  CloseHandle(h);
  return bytes;
}

// Keeps the compressed image of a mixer setup file in a slot; the slot is
// left as it was when anything fails.
void FillSlot(ProjektInfo* project, int slot, const char* fileName) {
  std::vector<BYTE> image = ReadWholeFile(fileName);
  if (image.empty()) return;
  // Data that does not shrink comes out of zlib slightly larger, so there is a tenth more room
  // plus 12 bytes: 1112 bytes for an image of 1000. compress then sets room to the bytes it used,
  // and that is the size allocated and stored below.
  uLongf room = static_cast<uLongf>(image.size() * 11 / 10 + 12);
  std::vector<BYTE> packed(room);
  if (compress(packed.data(), &room, image.data(), static_cast<uLong>(image.size())) != Z_OK || room == 0) return;
  auto* data = static_cast<BYTE*>(MyGlobalAlloc(static_cast<LONG>(room), kMixerSlotMemType));
  if (!data) return;
  std::memcpy(data, packed.data(), room);
  MixerSetupSlot& s = GetProjectFileState(project)->pf_Slots[slot];
  // The old data goes once the new copy is complete. It has to be freed before ms_CompressedBytes
  // changes, because MyGlobalFree is given the size of the old block.
  if (s.ms_Data) MyGlobalFree(s.ms_Data, s.ms_CompressedBytes, kMixerSlotMemType);
  s.ms_Data = data;
  s.ms_CompressedBytes = static_cast<LONG>(room);
  s.ms_ImageBytes = static_cast<LONG>(image.size());
  // Marks the slot as filled; WriteMasterMixerChunks leaves out slots without this bit.
  s.ms_Flags |= 0x1;
}

// Stores the slot as one chunk: a fixed header with index, header size, flags, name and both
// sizes, and the compressed bytes right behind it. ReadSlot checks the chunk size against exactly
// this sum.
bool WriteSlot(RiffWriter& out, int index, const MixerSetupSlot& s) {
  BYTE h[kMixerSlotHeaderBytes] = {};
  PutLe32(h, static_cast<DWORD>(index));
  PutLe32(h + 4, kMixerSlotHeaderBytes);
  PutLe32(h + 8, s.ms_Flags);
  // The copy is one byte longer than the field, so a name that fills ms_Name completely still ends
  // in a zero.
  char name[sizeof s.ms_Name + 1] = {};
  std::memcpy(name, s.ms_Name, sizeof s.ms_Name);
  PutText(h + 12, 30, name);
  PutLe32(h + 44, static_cast<DWORD>(s.ms_ImageBytes));
  PutLe32(h + 48, static_cast<DWORD>(s.ms_CompressedBytes));
  return out.BeginChunk(kMix0) && out.Write(h, kMixerSlotHeaderBytes) && out.Write(s.ms_Data, s.ms_CompressedBytes) &&
         out.End();
}

// Returns true on every path, so a slot that cannot be read costs that slot and does not end the
// load of the project.
bool ReadSlot(ProjectLoad& load, const MMCKINFO& c) {
  RiffReader& in = *load.pl_In;
  BYTE h[kMixerSlotHeaderBytes] = {};
  // An inconsistent header is skipped; the other slots load.
  if (c.cksize < static_cast<DWORD>(kMixerSlotHeaderBytes) || !in.ReadAt(c, 0, h, kMixerSlotHeaderBytes)) return true;
  LONG index = GetLe32s(h), headerSize = GetLe32s(h + 4), image = GetLe32s(h + 44), packed = GetLe32s(h + 48);
  // The index is checked before it selects a slot, and the sizes before they are used to allocate
  // and read. The chunk must be exactly header plus packed bytes: with packed at 500, one byte
  // more or less makes the slot be skipped.
  if (headerSize != kMixerSlotHeaderBytes || index < 0 || index >= kMixerSetupSlots || packed <= 0 ||
      c.cksize != static_cast<DWORD>(kMixerSlotHeaderBytes + packed) || image <= 0 || image > kMaxMixerImageBytes)
    return true;
  MixerSetupSlot& s = GetProjectFileState(load.pl_Project)->pf_Slots[index];
  ClearMixerSetupSlot(&s);
  s.ms_Flags = GetLe32(h + 8);
  char name[31];
  GetText(h + 12, 30, name, sizeof name);
  std::memcpy(s.ms_Name, name, sizeof s.ms_Name);
  s.ms_ImageBytes = image;
  auto* data = static_cast<BYTE*>(MyGlobalAlloc(packed, kMixerSlotMemType));
  if (!data) return true;
  // The buffer is put into the slot after a complete read, so on failure it can be freed here
  // without the slot still pointing to it.
  if (!in.ReadAt(c, kMixerSlotHeaderBytes, data, packed)) {
    MyGlobalFree(data, packed, kMixerSlotMemType);
    ClearMixerSetupSlot(&s);
    return true;
  }
  s.ms_Data = data;
  s.ms_CompressedBytes = packed;
  return true;
}

void EncodeMixerState(int index, const MixerWindowState& s, BYTE* r) {
  // Layout of the record: index at 0, seven words at 4 to 31, window placement from 32. The kMix1
  // branch of ReadMasterMixerChunk uses the same offsets, so both have to change together.
  std::memset(r, 0, kMixerStateBytes);
  PutLe32(r, static_cast<DWORD>(index));
  for (int w = 0; w < 7; ++w) PutLe32(r + 4 + 4 * w, static_cast<DWORD>(s.mws_Words[w]));
  std::memcpy(r + 32, s.mws_Placement, sizeof s.mws_Placement);
}

}  // namespace

// --- Wave project files -------------------------------------------------------

void FillWaveHeaderDefaults(BYTE* h) {
  std::memset(h, 0, kWaveHeaderBytes);
  // ReadWaveHeader reads the chunk over these values, so a short header still gets 44100 frames,
  // one channel and a rate of 44100. No bit depth is filled in: a header that ends before its bit
  // depth leaves 0 there and is refused by the range check.
  PutLe64(h, 44100);
  PutLe32(h + 8, 1);
  PutLe32(h + 20, 9);
  PutLe32(h + 24, 44100);
}

void EncodeWaveHeader(ProjektInfo* project, BYTE* h, bool hardDisk) {
  std::memset(h, 0, kWaveHeaderBytes);
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  PutLe64(h, project->pi_Length);
  PutLe32(h + 8, static_cast<DWORD>(project->pi_Mode));
  LONG bits = first ? first->si_Bits : 16;
  // The depth is stored twice. Offset 12 holds 24 for 32-bit samples, offset 32 holds the depth as
  // it is. ReadWaveHeader prefers offset 32 and, when that is 0, takes offset 12 and turns 24 back
  // into 32.
  PutLe32(h + 12, static_cast<DWORD>(bits == 32 ? 24 : bits));
  PutLe32(h + 16, static_cast<DWORD>(first ? first->si_BytesPerSample : 2));
  PutLe32(h + 24, static_cast<DWORD>(project->pi_Rate));
  DWORD flags = project->pi_Flags;
  if (hardDisk) {
    if (project->pi_Status & 0x10000000) flags |= 0x1000000;
    // Split into numbered part files (the frame check of the open then
    // cannot count on the first file alone).
    if (first && first->si_Extension && first->si_Extension->sf_PartCount > 1) flags |= 0x4000;
  }
  PutLe32(h + 28, flags);
  PutLe32(h + 32, static_cast<DWORD>(bits));
  // The name may fill bytes 40 to 819; the version follows directly at 820, so the field cannot
  // grow without moving it.
  if (hardDisk && first && first->si_Extension) PutText(h + 40, 780, first->si_Extension->sf_Name);
  PutLe32(h + 820, kWaveHeaderVersion);
}

// Writes a project whose samples lie in files of their own, so the file holds the header, the
// lists and, for split samples, the part sizes. Returns 1 when written or when there is nothing to
// write, 0 on failure.
int WriteHdWaveProject(ProjektInfo* project, const char* fileName, HMMIO file, int force) {
  if (!project || !file || project->pi_Mode < 1) return 0;
  const bool foreign = (project->pi_Flags & SI_FOREIGN_SOURCE) && !IsOnCdRom(fileName);
  // A read-only project that came from a file is left alone and counts as saved. The force
  // argument, a foreign source that is not on a CD-ROM, or the fallback folder make it write all
  // the same.
  if (!force && !foreign && (project->pi_Flags & SI_FILE) && (project->pi_Status & PS_READ_ONLY) &&
      !(project->pi_Status & PS_FALLBACK_FOLDER))
    return 1;
  RiffWriter out(file, fileName, 1);
  BYTE h[kWaveHeaderBytes];
  EncodeWaveHeader(project, h, true);
  if (!out.BeginForm(kQuib) || !out.Chunk(kShdp, h, kWaveHeaderBytes)) return 0;
  if (!WriteRangeList(project, out) || !WriteMarkerList(project, out) || !WriteStoredViews(project, out) ||
      !WriteProjectInfo(project, out) || !WriteWavMetadataChunks(project, out, 0))
    return 0;
  if (!(project->pi_Flags & 0x8)) {
    LONG index = 0;
    for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si), ++index) {
      const SampleFileRecord* rec = si->si_Extension;
      // A sample in a single file needs no record, since its length is already in the header.
      if (!rec || rec->sf_PartCount <= 1) continue;
      BYTE r[kPartSizesBytes] = {};
      LONG n = std::min(rec->sf_PartCount, kMaxPartFiles);
      PutLe32(r, static_cast<DWORD>(index));
      PutLe32(r + 4, static_cast<DWORD>(n));
      // Sizes are stored, not positions: parts from 0 to 1000 and from 1000 to 1600 become 1000
      // and 600. ReadPartSizes adds them up again.
      for (LONG k = 0; k < n; ++k)
        PutLe32(r + 8 + 4 * k, static_cast<DWORD>(rec->sf_Parts[k].pt_End - rec->sf_Parts[k].pt_Start));
      if (!out.Chunk(kLwav, r, kPartSizesBytes)) return 0;
    }
  }
  return out.End() ? 1 : 0;
}

// Same form as WriteHdWaveProject, but the samples themselves follow the header and there are no
// part sizes. The header carries no sample file name, because EncodeWaveHeader is told that this
// is no hard disk project.
int WriteRamWaveProject(ProjektInfo* project, const char* fileName, HMMIO file) {
  if (!project || !file || project->pi_Mode < 1) return 0;
  RiffWriter out(file, fileName, 1);
  BYTE h[kWaveHeaderBytes];
  EncodeWaveHeader(project, h, false);
  if (!out.BeginForm(kQuib) || !out.Chunk(kSrap, h, kWaveHeaderBytes) || !WriteRamData(project, out)) return 0;
  if (!WriteRangeList(project, out) || !WriteMarkerList(project, out) || !WriteStoredViews(project, out) ||
      !WriteProjectInfo(project, out) || !WriteWavMetadataChunks(project, out, 0))
    return 0;
  return out.End() ? 1 : 0;
}

// Checks the header, builds the creation parameters from it and leaves either an already open or a
// newly created project in load. Returns 0 when the header cannot be used or the project cannot be
// made.
int ReadWaveHeader(ProjectLoad& load, const MMCKINFO& c, bool hardDisk) {
  BYTE h[kWaveHeaderBytes];
  FillWaveHeaderDefaults(h);
  if (!load.pl_In->ReadRecord(c, h, kWaveHeaderBytes)) return 0;
  // In a record of another size the name field is not taken. The stored name is then empty, and
  // the code below looks for a .WAV with the project's own name in the project's folder.
  if (c.cksize != static_cast<DWORD>(kWaveHeaderBytes)) std::memset(h + 40, 0, 780);
  load.pl_HeaderVersion = GetLe32s(h + 820);
  load.pl_FromShdp = hardDisk;
  LONG bits = GetLe32s(h + 32);
  if (bits == 0) {
    bits = GetLe32s(h + 12);
    if (bits == 24) bits = 32;
  }
  LONGLONG length = GetLe64(h);
  LONG channels = GetLe32s(h + 8);
  LONG rate = GetLe32s(h + 24);
  // The length is kept as a 64-bit value in the file but goes into a LONG below, hence the upper
  // bound. Channels run from 1 to 16; a rate of 0 or less does not refuse the file but becomes
  // 44100.
  if (bits < 1 || bits > 32 || length < 0 || length > 0x7FFFFFFF || channels < 1 || channels > 16) return 0;
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = channels;
  p.pp_Rate = rate > 0 ? rate : 44100;
  p.pp_Sample.sp_Length = static_cast<LONG>(length);
  p.pp_Sample.sp_Bits = bits;
  p.pp_Tempo = 120.0;
  p.pp_Resolution = 384;
  host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, load.pl_Folder);
  host::CopyBounded(p.pp_Name, sizeof p.pp_Name, load.pl_Name);
  const DWORD flags = GetLe32(h + 28);
  if (!hardDisk) {
    p.pp_Sample.sp_CreationFlags = (flags & 0xE0) | SI_RAM;
    // A RAM project's samples are in its file: a header that claims more
    // than the file holds is not taken.
    LONGLONG interleave = (p.pp_Sample.sp_CreationFlags & SI_STEREO) ? 2 : 1;
    // Calculated in 64 bits, so large headers do not overflow. 44100 frames in one stereo channel
    // at 2 bytes a sample make 44100 * 2 * 1 * 2 = 176400 bytes. The file length includes the
    // other chunks, so this is an upper bound and not an exact match.
    LONGLONG bytes = length * interleave * channels * BytesForBitResolution(bits);
    if (bytes > GetFileLength(load.pl_FileName)) return 0;
  } else {
    // Just the flags in the mask are taken over from the file, and both bits of 6 are set even if
    // the file lacks them.
    p.pp_Sample.sp_CreationFlags = (flags & 0xA00000E6) | 6;
    if (load.pl_Flags & RPF_STANDING_VIP) p.pp_Options |= 0x1;
    // The sample file: the project's own name with the stored extension,
    // else the stored name.
    char stored[781];
    GetText(h + 40, 780, stored, sizeof stored);
    char beside[MAX_PATH];
    MakePath(load.pl_Folder, load.pl_Name, beside);
    const char* ext = FindExtension(stored);
    SetExtension(beside, ext[0] ? ext : ".WAV", 1);
    // The file beside the project wins over the stored name, so a folder moved with its samples
    // still opens. For a project take1 with the stored name old.aif, take1.aif is used if it
    // exists, else old.aif.
    const char* sample = GetFileAttributes(beside) != INVALID_FILE_ATTRIBUTES || !stored[0] ? beside : stored;
    host::CopyBounded(g_StoredSampleFileName, sizeof g_StoredSampleFileName, sample);
    // With several channels one name cannot serve for all of them; sp_SourceName stays empty and
    // the name is left in g_StoredSampleFileName.
    if (channels == 1) host::CopyBounded(p.pp_Sample.sp_SourceName, sizeof p.pp_Sample.sp_SourceName, sample);
    // A project read through a media reader needs a reader that describes
    // its file; none is built here.
    if ((p.pp_Sample.sp_CreationFlags & SI_FOREIGN_SOURCE) && !(flags & 0x40000000)) return 0;
  }
  load.pl_CreationOptions = p.pp_Options;
  if (hardDisk) {
    // An open project is used again instead of a second one being made on the same samples.
    // pl_Done tells the caller that nothing more is to be read, and pl_Created is not set, so the
    // project does not count as made by this load.
    if (ProjektInfo* open = FindOpenWaveProject(&p)) {
      load.pl_Project = open;
      load.pl_Mixer = &open->pi_Master;
      load.pl_Track = FirstEntry<SampleInfo>(&open->pi_Channels);
      load.pl_Done = true;
      return 1;
    }
  }
  ProjektInfo* project = CreateProjekt(&p);
  if (!project) return 0;
  load.pl_Project = project;
  load.pl_Created = project;
  load.pl_Mixer = &project->pi_Master;
  load.pl_Track = FirstEntry<SampleInfo>(&project->pi_Channels);
  project->pi_Displays = 1;
  project->pi_CurrentDisplay = 0;
  project->pi_DrawMode = 0;
  project->pi_KeepFileNames = 1;
  if (hardDisk && load.pl_Track && load.pl_Track->si_Extension) {
    char name[MAX_PATH];
    host::CopyBounded(name, sizeof name, load.pl_Track->si_Extension->sf_Name);
    // The metadata is an extra: if the sample file cannot be opened or has none, the project is
    // still returned and pl_WavMetadataRead is not set.
    if (HMMIO wav = MyMmioOpen(name, MMIO_READ, 0)) {
      if (ReadWavMetadataChunks(project, wav, load.pl_Track->si_Extension)) load.pl_WavMetadataRead = true;
      MyMmioClose(wav);
    }
  }
  return 1;
}

// Fills the blocks of a RAM project from the data chunk, in the order in which WriteRamData wrote
// them. For other project kinds the chunk is passed over and counts as read.
int ReadRamData(ProjectLoad& load, const MMCKINFO& c) {
  ProjektInfo* project = load.pl_Project;
  if (project->pi_Type != PROJECT_WAVE) return 1;
  LONGLONG total = 0;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    if (si->si_Flags & SI_FILE) return 1;  // only RAM projects carry their samples
    total += ChannelBytes(si);
  }
  StartProgress(0, total, kTextImporting);
  LONGLONG at = 0;
  bool ok = true;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si && ok; si = NextEntry(si)) {
    for (auto* b = FirstEntry<BlockEntry>(&si->si_Blocks); b && ok; b = NextEntry(b)) {
      if (!b->be_Memory || b->be_Bytes <= 0) continue;
      // Never more than the chunk holds; what it lacks stays silent.
      LONG n = static_cast<LONG>(std::clamp<LONGLONG>(static_cast<LONGLONG>(c.cksize) - at, 0, b->be_Bytes));
      if (n > 0 && !load.pl_In->ReadAt(c, static_cast<LONG>(at), b->be_Memory, n)) ok = false;
      at += b->be_Bytes;
      SetProgress(at, 0);
      AbortCheckPlain();
      if (g_KeepRunning.load() == 0) break;
    }
  }
  StopProgress();
  if (!ok) return 0;
  // Comes last because it covers the whole length of the project and needs the samples in place.
  BuildProjectSubSamples(project, 0, project->pi_Length);
  return 1;
}

// Restores how a channel's sample is split over its part files. Records for an unknown channel, a
// channel without a file record or a count out of range are passed over with 1; 0 is returned just
// for a failed read.
int ReadPartSizes(ProjectLoad& load, const MMCKINFO& c) {
  ProjektInfo* project = load.pl_Project;
  if (project->pi_Type != PROJECT_WAVE) return 1;
  BYTE r[kPartSizesBytes] = {};
  if (!load.pl_In->ReadRecord(c, r, kPartSizesBytes)) return 0;
  SampleInfo* si = ChannelAt(project, GetLe32s(r));
  LONG n = GetLe32s(r + 4);
  if (!si || !si->si_Extension || n < 1 || n > kMaxPartFiles) return 1;
  SampleFileRecord* rec = si->si_Extension;
  const LONGLONG limit = MaxPartLength(rec);
  // All sizes are checked before the first one is used, so a record with one bad size leaves the
  // part table as it was.
  for (LONG k = 0; k < n; ++k) {
    LONG size = GetLe32s(r + 8 + 4 * k);
    if (size < 0 || size > limit) return 1;
  }
  // When the table has another number of parts it is laid out anew from the sample's length in
  // bytes; the loop below then replaces its borders with the stored ones.
  if (rec->sf_PartCount != n) InitPartTable(si, si->si_Length * std::max<LONG>(si->si_FileBytesPerSample, 1), 0);
  LONGLONG start = 0;
  for (LONG k = 0; k < n && k < rec->sf_PartCount; ++k) {
    LONG size = GetLe32s(r + 8 + 4 * k);
    rec->sf_Parts[k].pt_Start = start;
    // Each part starts where the one before ends: sizes 1000 and 600 give 0 to 1000 and 1000 to
    // 1600.
    rec->sf_Parts[k].pt_End = start + size;
    start += size;
  }
  // Reached with a different count when the new layout did not give n parts either. The part files
  // are then fitted to the sample's length, except on a read-only track, whose files must not be
  // changed.
  if (rec->sf_PartCount != n && !(si->si_TrackFlags & TF_READ_ONLY))
    ResizePartFiles(si, si->si_Length * std::max<LONG>(si->si_FileBytesPerSample, 1));
  return 1;
}

// --- Mixer chunks ----------------------------------------------------------------

int WriteMasterMixerChunks(ProjektInfo* project, RiffWriter& out, int withSlots) {
  // Each setting gets a chunk id of its own, so ReadMasterMixerChunk can take the chunks in any
  // order and does without the ones a file lacks. Returns 0 at the first failed write.
  MixerChannel& m = project->pi_Master;
  for (int b = 0; b < 4; ++b) {
    BYTE r[kEqBandBytes];
    EncodeEqBand(m.mc_Eq[b], r);
    if (!WriteRecord(out, kTeq[b], r, kEqBandBytes)) return 0;
  }
  for (int b = 0; b < 4; ++b) {
    BYTE r[kEqFilterBytes];
    EncodeStoredEqFilter(m.mc_EqFilter[b], r);
    if (!WriteRecord(out, kTpq[b], r, kEqFilterBytes)) return 0;
  }
  if (!WriteDynamics(out, kComp, m.mc_Comp) || !WriteDynamics(out, kLimi, m.mc_Limiter)) return 0;
  for (int b = 0; b < 4; ++b)
    if (!WriteDynamics(out, kCom[b], m.mc_BandComp[b])) return 0;
  if (!WriteWords(out, kMufi, m.mc_Multiband, 15)) return 0;
  std::vector<BYTE> curve(4096);
  // 1024 floats of 4 bytes fill the 4096 bytes of the chunk.
  for (int i = 0; i < 1024; ++i) PutFloat(curve.data() + 4 * i, m.mc_FftCurve[i]);
  if (!out.Chunk(kFffi, curve.data(), 4096)) return 0;
  if (!WriteWords(out, kDhss, m.mc_Dehiss, 10) || !WriteWords(out, kSter, m.mc_Stereo, 18)) return 0;
  if (!WriteFilterGraphChunk(out, kNmdx, m.mc_DxPre) || !WriteFilterGraphChunk(out, kMdx2, m.mc_DxPost)) return 0;
  ProjectFileState* fs = GetProjectFileState(project);
  // The states of the mixer window's controls and of the window itself.
  if (fs->pf_HasControlStates) {
    for (int k = 0; k < kProjectControlStates; ++k) {
      BYTE r[kControlStateBytes];
      // The reader takes word 0 of the record as the number of the state, so cs_Words[0] has to
      // match its place in the array.
      for (int w = 0; w < 8; ++w) PutLe32(r + 4 * w, static_cast<DWORD>(fs->pf_ControlStates[k].cs_Words[w]));
      if (!out.Chunk(kNsml, r, kControlStateBytes)) return 0;
    }
  }
  if (fs->pf_HasMixerStates) {
    for (int i = 0; i < kWrittenMixerStates; ++i) {
      BYTE r[kMixerStateBytes];
      EncodeMixerState(i, fs->pf_MixerStates[i], r);
      if (!out.Chunk(kMix1, r, kMixerStateBytes)) return 0;
    }
  }
  // WriteMixerFile passes 0 here. A slot holds such a mixer file, and with the slots written into
  // it each saved slot would contain all the others again.
  if (withSlots) {
    for (int s = 0; s < kMixerSetupSlots; ++s) {
      const MixerSetupSlot& slot = fs->pf_Slots[s];
      if ((slot.ms_Flags & 0x1) && slot.ms_Data && slot.ms_CompressedBytes > 0 && !WriteSlot(out, s, slot)) return 0;
    }
  }
  return out.Ok() ? 1 : 0;
}

int WriteMasterEffects(ProjektInfo* project, RiffWriter& out) {
  return WriteEffectChainList(out, project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount);
}

int WriteMixerFile(ProjektInfo* project, const char* fileName, HMMIO file) {
  if (!project || !file) return 0;
  // Has to come before the tracks are written, since WriteTrackList stores what is prepared here.
  SaveMixerLinksForWrite(project);
  RiffWriter out(file, fileName, 1);
  BYTE h[kMixerHeaderBytes] = {};
  PutLe64(h, project->pi_Length);
  PutLe32(h + 8, static_cast<DWORD>(project->pi_Mode));
  PutLe32(h + 12, static_cast<DWORD>(project->pi_TemplateIndex));
  PutLe32(h + 16, static_cast<DWORD>(project->pi_Rate));
  PutLe32(h + 20, static_cast<DWORD>(kFormatVersion));
  if (!out.BeginForm(kQuib) || !out.Chunk(kSmix, h, kMixerHeaderBytes) || !WriteProjectInfo(project, out) ||
      !WriteMasterMixerChunks(project, out, 0) || !WriteMasterEffects(project, out) ||
      !WriteTrackList(project, out, true))
    return 0;
  return out.End() ? 1 : 0;
}

// Reads one chunk into the master mixer. An id that is not handled gives 1 with *known false, so
// the caller can offer the chunk elsewhere; 0 means that reading failed.
int ReadMasterMixerChunk(ProjectLoad& load, const MMCKINFO& c, bool* known) {
  RiffReader& in = *load.pl_In;
  MixerChannel* m = load.pl_Mixer;
  *known = true;
  for (int b = 0; b < 4; ++b) {
    if (c.ckid == kTeq[b]) {
      BYTE r[kEqBandBytes];
      // The band's current values fill the record first, so a short chunk keeps what it does not
      // contain. The word at offset 12 is the exception: it is cleared, and a chunk that ends
      // before it gives 0.
      EncodeEqBand(m->mc_Eq[b], r);
      PutLe32(r + 12, 0);
      if (!in.ReadRecord(c, r, kEqBandBytes)) return 0;
      DecodeEqBand(r, &m->mc_Eq[b]);
      return 1;
    }
    if (c.ckid == kTpq[b]) {
      BYTE r[kEqFilterBytes];
      EncodeEqFilter(m->mc_EqFilter[b], r);
      if (!in.ReadRecord(c, r, kEqFilterBytes)) return 0;
      DecodeEqFilter(r, &m->mc_EqFilter[b]);
      return 1;
    }
    if (c.ckid == kCom[b]) return ReadDynamics(in, c, &m->mc_BandComp[b], 27) ? 1 : 0;
  }
  if (c.ckid == kComp) return ReadDynamics(in, c, &m->mc_Comp, 27) ? 1 : 0;
  if (c.ckid == kLimi) return ReadDynamics(in, c, &m->mc_Limiter, 29) ? 1 : 0;
  if (c.ckid == kMufi) return ReadWords(in, c, m->mc_Multiband, 15) ? 1 : 0;
  if (c.ckid == kDhss) return ReadWords(in, c, m->mc_Dehiss, 10) ? 1 : 0;
  if (c.ckid == kSter) return ReadWords(in, c, m->mc_Stereo, 18) ? 1 : 0;
  if (c.ckid == kFffi) {
    std::vector<BYTE> r(4096);
    for (int i = 0; i < 1024; ++i) PutFloat(r.data() + 4 * i, m->mc_FftCurve[i]);
    if (!in.ReadRecord(c, r.data(), 4096)) return 0;
    for (int i = 0; i < 1024; ++i) m->mc_FftCurve[i] = GetFloat(r.data() + 4 * i);
    return 1;
  }
  // Both ids lead to the graph before the master stages; the writer here uses kNmdx.
  if (c.ckid == kNmdx || c.ckid == kMdrx) return ReadFilterGraphChunk(in, c, &m->mc_DxPre);
  if (c.ckid == kMdx2) return ReadFilterGraphChunk(in, c, &m->mc_DxPost);
  ProjectFileState* fs = GetProjectFileState(load.pl_Project);
  if (c.ckid == kNsml) {
    // Without this test an empty chunk would leave the record all zero, which reads as state 0 and
    // would clear it.
    if (c.cksize < 1) return 1;
    BYTE r[kControlStateBytes] = {};
    if (!in.ReadRecord(c, r, kControlStateBytes)) return 0;
    LONG k = GetLe32s(r);
    if (k >= 0 && k < kProjectControlStates) {
      for (int w = 0; w < 8; ++w) fs->pf_ControlStates[k].cs_Words[w] = GetLe32s(r + 4 * w);
      fs->pf_HasControlStates = true;
      load.pl_ReadControlStates = true;
    }
    return 1;
  }
  if (c.ckid == kMix1) {
    // Recalling a slot changes the sound settings but leaves the mixer window as the user has it.
    if (load.pl_Flags & RPF_SLOT_RECALL) return 1;
    BYTE r[kMixerStateBytes] = {};
    if (!in.ReadRecord(c, r, kMixerStateBytes)) return 0;
    LONG i = GetLe32s(r);
    if (i >= 0 && i < kMixerWindowStates) {
      MixerWindowState& s = fs->pf_MixerStates[i];
      for (int w = 0; w < 7; ++w) s.mws_Words[w] = GetLe32s(r + 4 + 4 * w);
      std::memcpy(s.mws_Placement, r + 32, sizeof s.mws_Placement);
      fs->pf_HasMixerStates = true;
    }
    return 1;
  }
  if (c.ckid == kMipl) {
    if (load.pl_Flags & RPF_SLOT_RECALL) return 1;
    BYTE r[kMiplBytes] = {};
    if (!in.ReadRecord(c, r, kMiplBytes)) return 0;
    // From this 48-byte record just the last word is used. It becomes word 4 of state 0, and the
    // rest of that state is cleared.
    fs->pf_MixerStates[0] = MixerWindowState{};
    fs->pf_MixerStates[0].mws_Words[4] = GetLe32s(r + 44);
    fs->pf_HasMixerStates = true;
    return 1;
  }
  if (c.ckid == kMix0) {
    // Loading a mixer setup must not replace the slots of the project it is loaded into.
    if (load.pl_Flags & RPF_MIXER_ONLY) return 1;
    return ReadSlot(load, c) ? 1 : 0;
  }
  *known = false;
  return 1;
}

// The master stereo and limiter effects that older master settings become.
constexpr LONG kStereoEffect = 235;
constexpr LONG kLimiterEffect = 236;

// --- Mixer setups and slots ----------------------------------------------------------

int SaveMixerSetup(ProjektInfo* project, const char* fileName, int slot) {
  EnsureProjectFileStrings();
  if (!project || !fileName || !*fileName) return 0;
  if (!WriteFileReplacing(fileName, 1, [&](HMMIO file, const char* name) { return WriteMixerFile(project, name, file); }))
    return 0;
  // The slot is filled from the finished file, so it holds exactly the bytes that a later recall
  // writes out again. A slot of -1 means that just the file is wanted.
  if (slot >= 0 && slot < kMixerSetupSlots) FillSlot(project, slot, fileName);
  return 1;
}

// Loads a mixer setup from a named file, or from a slot when slot is in range. Returns 1 when the
// file was recognized as a mixer file and read.
int LoadMixerSetup(ProjektInfo* project, const char* fileName, int slot) {
  EnsureProjectFileStrings();
  if (!project) return 0;
  std::string temp;
  char name[MAX_PATH] = {};
  if (slot >= 0 && slot < kMixerSetupSlots) {
    // A slot goes through a file of its own, whatever name was given.
    temp = MakePrivateTempFile();
    if (temp.empty()) return 0;
    host::CopyBounded(name, sizeof name, temp);
    const MixerSetupSlot& s = GetProjectFileState(project)->pf_Slots[slot];
    if (s.ms_Data && s.ms_ImageBytes > 0 && s.ms_ImageBytes <= kMaxMixerImageBytes) {
      std::vector<BYTE> image(static_cast<size_t>(s.ms_ImageBytes));
      uLongf size = static_cast<uLongf>(image.size());
      // uncompress changes size to the bytes it produced, and just those are written. An empty or
      // unreadable slot leaves the temporary file without content, and the result then depends on
      // what CheckFile says of it.
      if (uncompress(image.data(), &size, s.ms_Data, static_cast<uLong>(s.ms_CompressedBytes)) == Z_OK && size >= 1 &&
          size <= image.size()) {
        // MakePrivateTempFile has already created the file, so it must exist here.
        HANDLE h = CreateFile(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
          DWORD put = 0;
          WriteFile(h, image.data(), static_cast<DWORD>(size), &put, nullptr);
          CloseHandle(h);
        }
      }
    }
  } else {
    if (!fileName || !*fileName) return 0;
    host::CopyBounded(name, sizeof name, fileName);
  }
  int result = 0;
  HMMIO file = MyMmioOpen(name, MMIO_READ, temp.empty() ? 1 : 0);
  if (file) {
    LONG code = CheckFile(&file, name, 0);
    // CheckFile is given the address of the handle and can change it, so the handle is tested
    // again before use.
    if (code == FK_MIXER && file) {
      const LONG length = project->pi_Length;
      DWORD flags = RPF_MIXER_ONLY | (temp.empty() ? 0u : static_cast<DWORD>(RPF_SLOT_RECALL)) |
                    (g_PlaybackRunning ? static_cast<DWORD>(RPF_RESET_MIXER) : 0u);
      result = ReadProjectFile(name, file, 1, project, flags) ? 1 : 0;
      // The header of a mixer file holds the length of the project it was saved from; the length
      // of this project is put back after reading.
      project->pi_Length = length;
      RedrawProject(project);
    }
    MyMmioClose(file);
  }
  // Comes after the close, since Windows does not delete a file that is still held open without
  // delete sharing.
  if (!temp.empty()) DeleteFile(temp.c_str());
  return result;
}

// The file is just a way into the slot: SaveMixerSetup writes it, FillSlot packs it, and it is
// deleted whether or not that worked.
int SaveMixerSlot(ProjektInfo* project, int slot) {
  if (!project || slot < 0 || slot >= kMixerSetupSlots) return 0;
  std::string temp = MakePrivateTempFile();
  if (temp.empty()) return 0;
  int ok = SaveMixerSetup(project, temp.c_str(), slot);
  DeleteFile(temp.c_str());
  return ok;
}

int LoadMixerSlot(ProjektInfo* project, int slot) {
  if (slot < 0 || slot >= kMixerSetupSlots) return 0;
  return LoadMixerSetup(project, nullptr, slot);
}

int SaveMixerSetupAs(ProjektInfo* project) {
  if (!project) return 0;
  char proposed[MAX_PATH];
  host::CopyBounded(proposed, sizeof proposed, project->pi_Name);
  // The proposed name is the project's own with the extension .MIX. The slot of -1 below saves to
  // the chosen file and leaves the slots alone; a cancelled dialog returns 0.
  SetExtension(proposed, ".MIX", 1);
  char chosen[MAX_PATH] = {};
  if (!AskProjectFileName(true, kTextSaveMixer, kTextMixerFilter, project->pi_Folder, proposed, chosen)) return 0;
  return SaveMixerSetup(project, chosen, -1);
}

int LoadMixerSetupAsk(ProjektInfo* project) {
  if (!project) return 0;
  char chosen[MAX_PATH] = {};
  if (!AskProjectFileName(false, kTextLoadMixer, kTextMixerFilter, project->pi_Folder, nullptr, chosen)) return 0;
  return LoadMixerSetup(project, chosen, -1);
}

void ConvertOldMasterSettings(ProjektInfo* project) {
  // Without a master or chain slots there is nothing to turn into effects;
  // neither in slots that hold only the stored form of a chain.
  if (!project || project->pi_MixerChannelCount < 1 || !project->pi_Master.mc_Chains) return;
  MixerChannel& m = project->pi_Master;
  // Gives null when there is no chain to add effects to; the stored settings then stay as they
  // are.
  CAudioEffChain* master = FirstChain(m.mc_Chains, m.mc_ChainCount);
  if (!master) return;
  // Older files switch the master distortion and the plug-ins after the
  // master stages by flags alone: their wrappers join the chain so those
  // settings keep acting.
  auto addWrapper = [&](LONG type) {
    // An effect that is already in the chain is kept, so converting twice does not add it twice.
    if (FindMasterEffect(project, type)) return;
    CEffectLock lock;
    // The lock is held while the chain changes. If the chain does not take the effect, it still
    // belongs to this code and is closed here.
    if (CAudioEffect* e = CreateAudioEffect(type); e && master->AddEffect(e) != EFFECT_OK) e->CloseEffect();
  };
  if (m.mc_Flags & MC_DISTORTION_ON) addWrapper(EFFECT_MASTER_DISTORTION);
  if (m.mc_DxPost) addWrapper(EFFECT_MASTER_DX_POST);
  static const BYTE kOrder[] = {37, 36, 35, 32, 70, 69, 2, 4, 76, 71, 38, 0};
  // Runs after the wrappers have joined, so that the order is set with them in the chain.
  ApplyMasterFxOrder(project, kOrder);
  const DWORD f = m.mc_Flags;
  // The same 32-bit words hold either kind of number. As an integer 0xFFFFFFFF is -1.0, because it
  // goes through the signed LONG; as a float 0x3F800000 is 1.0. Mixing up the two gives wildly
  // wrong parameters.
  auto integer = [](DWORD w) { return static_cast<double>(static_cast<LONG>(w)); };
  auto real = [](DWORD w) { return static_cast<double>(WordAsFloat(w)); };
  auto switchOn = [f](CAudioEffect* e, int s, DWORD mask, int b, DWORD n) {
    // Bit s of the flags is the switch; the bits from b = s + 8 upward land at bit 8 and above in
    // both calls. With s 18, b 26 and flags 0x04040000, SwitchOn gets 0x101 and SwitchBypass
    // 0x100. With bit 18 clear they get 0x100 and 0x101, as bit 0 of the bypass is the switch
    // turned round.
    e->SwitchOn(static_cast<int>((f >> s) & mask), 0, 0);
    e->SwitchBypass(static_cast<int>((((f >> b) << 8) & n) | ((~f >> s) & 1)), 0, 0);
  };
  auto common = [](CAudioEffect* e) {
    e->SetParameterValue(20, 1.0, 1, 0);
    e->SetParameterValue(21, 1.0, 1, 0);
    e->SetParameterValue(22, 2.0, 1, 0);
    e->SetParameterValue(23, 2.0, 1, 0);
    e->SetParameterValue(17, 0.0, 1, 0);
  };
  // One block of words serves two effects: words 0, 2, 3 and 8 go to the dehisser, words 4 to 7 to
  // the FFT filter.
  const DWORD* d = m.mc_Dehiss;
  if (CAudioEffect* e = FindMasterEffect(project, EFFECT_DEHISSER)) {
    e->SetParameterValue(0, integer(d[0]), 1, 0);
    e->SetParameterValue(1, integer(d[2]), 1, 0);
    common(e);
    e->SetParameterValue(15, d[8] == 1 ? 1.0 : 2.0, 1, 0);
    e->SetParameterValue(18, 713.0, 1, 0);
    // The parameters are set in any case, but the switches are touched just when both values are
    // non-zero and word 3 is not 1.
    if (d[0] != 0 && d[2] != 0 && d[3] != 1) switchOn(e, 18, 0x3F01, 26, 0x3FFF);
  }
  if (CAudioEffect* e = FindMasterEffect(project, EFFECT_FFT_FILTER)) {
    common(e);
    // Word 6 picks one of three pairs for parameters 19 and 16: 1 gives 1 and 1, 2 gives 69 and 1,
    // 3 gives 26 and 1000. Other values leave both as they are.
    if (d[6] == 1) {
      e->SetParameterValue(19, 1.0, 1, 0);
      e->SetParameterValue(16, 1.0, 1, 0);
    } else if (d[6] == 2) {
      e->SetParameterValue(19, 69.0, 1, 0);
      e->SetParameterValue(16, 1.0, 1, 0);
    } else if (d[6] == 3) {
      e->SetParameterValue(19, 26.0, 1, 0);
      e->SetParameterValue(16, 1000.0, 1, 0);
    }
    e->SetParameterValue(7, integer(d[5]), 1, 0);
    e->SetParameterValue(9, real(d[7]), 1, 0);
    bool shaped = d[5] != 0;
    // A curve of 1.0 throughout changes nothing. A single other value, such as 0.5 at one point,
    // or a non-zero word 5 is enough for the filter to count as used.
    for (float v : m.mc_FftCurve) shaped |= v != 1.0f;
    if (shaped && d[4] != 1) switchOn(e, 18, 0x3F01, 26, 0x3FFF);
  }
  const DWORD* st = m.mc_Stereo;
  if (CAudioEffect* e = FindMasterEffect(project, kStereoEffect)) {
    // Word and parameter numbers mostly differ, for example word 0 goes to parameter 3 and word 7
    // to parameter 9, so the pairs must be kept as they stand.
    e->SetParameterValue(3, integer(st[0]), 1, 0);
    e->SetParameterValue(1, integer(st[1]), 1, 0);
    e->SetParameterValue(2, integer(st[2]), 1, 0);
    e->SetParameterValue(6, real(st[3]), 1, 0);
    e->SetParameterValue(7, integer(st[4]), 1, 0);
    e->SetParameterValue(10, integer(st[5]), 1, 0);
    e->SetParameterValue(11, integer(st[6]), 1, 0);
    e->SetParameterValue(4, integer(st[8]), 1, 0);
    e->SetParameterValue(5, integer(st[9]), 1, 0);
    e->SetParameterValue(9, integer(st[7]), 1, 0);
    e->SetParameterValue(12, real(st[10]), 1, 0);
    // Word 4 decides where parameter 13 comes from: non-zero takes word 11 as a float, zero takes
    // word 14 as an integer.
    e->SetParameterValue(13, st[4] != 0 ? real(st[11]) : integer(st[14]), 1, 0);
    e->SetParameterValue(14, real(st[12]), 1, 0);
    for (int i = 15; i <= 17; ++i) e->SetParameterValue(i, real(st[i]), 1, 0);
    e->SetParameterValue(19, 1.0, 1, 0);
    // Here the flags alone decide, with no test of the values as for the two effects above. Bit 19
    // is the switch, and bits 27 to 31 move to bits 8 to 12.
    switchOn(e, 19, 0x1F01, 27, 0x1FFF);
  }
  const DynamicsBlock& l = m.mc_Limiter;
  if (CAudioEffect* e = FindMasterEffect(project, kLimiterEffect)) {
    e->SetParameterValue(0, l.db_Threshold, 1, 0);
    e->SetParameterValue(1, l.db_Ratio, 1, 0);
    e->SetParameterValue(4, l.db_Attack, 1, 0);
    e->SetParameterValue(5, l.db_Release, 1, 0);
    e->SetParameterValue(6, static_cast<double>(l.db_Mode), 1, 0);
    e->SetParameterValue(7, l.db_OutputGain, 1, 0);
    // The switch is bit 21 and just bits 29 to 31 are left above it, which is why the masks are
    // shorter: they land at bits 8 to 10.
    switchOn(e, 21, 0x701, 29, 0x7FF);
  }
}
