/*
 * Names, creates, opens, completes and closes the files that hold a channel's samples, either raw
 * or as WAV. FileSampleInfo and OpenSampleFile hang a file record on si_Extension, and a failure
 * after that drops the record again, so a channel with a record is one that was set up. The record
 * keeps the positions of the RIFF, format and data chunks, which FinishWaveHeader later needs to
 * correct the sizes and to put metadata behind the samples. CloseSampleFile runs that completion,
 * closes the files and frees the record. Channels with a foreign source get a record with a reader
 * but no file handle here, and are treated as read-only.
 */
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/FileType.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/base/Config.h"
#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/user/MessageBox.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/WavMetadata.h"

namespace {

constexpr const char* kSourceName = "SampleFiles";
// Allocation and release of the records and kept chunks must name the same class.
constexpr LONG kRecordClass = 9;
// Kept chunks are written back only while the file would stay below this size, 63 bytes short of
// the largest signed 32-bit offset.
constexpr LONG kKeptChunkLimit = 0x7FFFFFC0;
constexpr LONG kMp3ReaderKind = 1;

enum : UINT {
  IDS_WAVE_DEFECTIVE = 21232,
  IDS_NOT_PCM = 21315,
  IDS_NO_SAMPLE_DATA = 21316,
  IDS_NO_DATA_CHUNK = 21391,
  IDS_NO_FORMAT = 21392,
};

// The array type demands exactly four characters, so shorter ids carry their blank, as in "fmt "
// and "cue ".
constexpr FOURCC Id(const char (&s)[5]) { return mmioFOURCC(s[0], s[1], s[2], s[3]); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The name part of a path: what follows the last separator or drive colon.
const char* NamePart(const char* path) {
  // The result points into the given path: "C:\a\b.wav" gives "b.wav", and a path that ends in a
  // separator gives an empty name.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (IsSeparator(*p) || *p == ':') name = p + 1;
  return name;
}

// A file name without its extension.
std::string WithoutExtension(const char* name) {
  std::string s = name ? name : "";
  size_t dot = s.find_last_of('.');
  size_t sep = s.find_last_of("\\/:");
  // A dot counts only behind the last separator: "C:\my.songs\take" stays whole, while "a.b.wav"
  // becomes "a.b".
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) s.resize(dot);
  return s;
}

// The index is in lower-case hexadecimal: "S" with 10 gives "Sa", with 16 "S10".
std::string HexIndex(const char* prefix, LONG index) { return host::Format("%s%1lx", prefix, index); }

// Bytes of one sample in the file: packed 24-bit samples take 3.
LONG StoredBytes(const SampleInfo* si) {
  // The result is never 0, because CheckOverviewFile divides by it.
  if (si->si_FileBytesPerSample > 0) return si->si_FileBytesPerSample;
  LONG b = FileBytesForBitResolution(si->si_Bits);
  return b > 0 ? b : 2;
}

// Channels a WAV header describes: an interleaved record is two, any other
// record one.
WORD HeaderChannels(const SampleInfo* si) { return (si->si_Flags & SI_STEREO) ? 2 : 1; }

void PutWord(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void PutDword(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
WORD GetWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD GetDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

// The format block in file order.
void EncodeFormat(const WaveFormatPcm& f, BYTE out[16]) {
  // The fields are stored one by one at fixed offsets, so neither the padding of the structure nor
  // the byte order of the machine reaches the file.
  PutWord(out, f.wFormatTag);
  PutWord(out + 2, f.nChannels);
  PutDword(out + 4, f.nSamplesPerSec);
  PutDword(out + 8, f.nAvgBytesPerSec);
  PutWord(out + 12, f.nBlockAlign);
  PutWord(out + 14, f.wBitsPerSample);
}
WaveFormatPcm DecodeFormat(const BYTE in[16]) {
  WaveFormatPcm f;
  f.wFormatTag = GetWord(in);
  f.nChannels = GetWord(in + 2);
  f.nSamplesPerSec = GetDword(in + 4);
  f.nAvgBytesPerSec = GetDword(in + 8);
  f.nBlockAlign = GetWord(in + 12);
  f.wBitsPerSample = GetWord(in + 14);
  return f;
}

SampleFileRecord* AllocRecord() {
  return static_cast<SampleFileRecord*>(MyGlobalAlloc(sizeof(SampleFileRecord), kRecordClass, 0));
}

// Both fields are cleared, so a second call does nothing.
void FreeKeptChunks(SampleFileRecord* rec) {
  if (rec->sf_KeptChunks) MyGlobalFree(rec->sf_KeptChunks, rec->sf_KeptBytes, kRecordClass);
  rec->sf_KeptChunks = nullptr;
  rec->sf_KeptBytes = 0;
}

// Gives up a record whose file could not be set up: nothing is written.
void DropRecord(SampleInfo* si) {
  // Clearing si_Extension at the end makes a later CloseSampleFile return at once instead of
  // touching a freed record.
  SampleFileRecord* rec = si->si_Extension;
  if (!rec) return;
  ClosePartFiles(si);
  MyMmioClose(rec->sf_Handle);
  FreeKeptChunks(rec);
  MyGlobalFree(rec, sizeof(SampleFileRecord), kRecordClass);
  si->si_Extension = nullptr;
}

bool LastWriteTime(const char* name, FILETIME* time) {
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(name, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  *time = data.ftLastWriteTime;
  return true;
}

// Only the write time is set, the creation and access times stay as they are. A file that cannot
// be opened keeps its new time without a message.
void RestoreLastWriteTime(const char* name, const FILETIME& time) {
  HANDLE h = CreateFile(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  SetFileTime(h, nullptr, nullptr, &time);
  CloseHandle(h);
}

// Steps shared by creating and opening: the record, the name and a
// compressed source. Returns the record or null.
SampleFileRecord* BeginRecord(ProjektInfo* project, SampleInfo* si, const char* fileName, DWORD* creationFlags,
                              SampleParams* params, const char* failure) {
  SampleFileRecord* rec = AllocRecord();
  if (!rec) {
    InternalFailure(failure, kSourceName, __LINE__);
    return nullptr;
  }
  // From here on the channel owns the record, and DropRecord can undo the setup.
  si->si_Extension = rec;
  rec->sf_AsOpened = false;
  rec->sf_CheckedHandle = nullptr;
  rec->sf_CheckedEnd = 0;
  rec->sf_CheckedAt = 0;
  host::CopyBounded(rec->sf_Name, sizeof rec->sf_Name, fileName ? fileName : "");
  if (*creationFlags & SI_FOREIGN_SOURCE) {
    // The read-only mark keeps the completion of headers away from a channel whose samples come
    // from a reader.
    si->si_TrackFlags |= TF_READ_ONLY;
    if (params) {
      rec->sf_Reader = static_cast<CMediaReader*>(params->sp_Reader);
      rec->sf_ReaderKind = params->sp_ReaderKind;
    }
    // The flag goes back through the pointer, so SetUpStorage stores it in the channel too. The
    // naming functions choose "HM" and ".MP3" by it.
    if (rec->sf_ReaderKind == kMp3ReaderKind) {
      *creationFlags |= SI_MP3_SOURCE;
      if (project) project->pi_Flags |= SI_MP3_SOURCE;
    }
  }
  return rec;
}

// Blocks and format of a channel of `length` samples.
bool SetUpBlocks(SampleInfo* si, LONGLONG length, LONG bits) {
  // The size of a sample in the file and the size used for the blocks are looked up separately, as
  // they may differ; both fall back to 2 for an unknown resolution.
  si->si_FileBytesPerSample = FileBytesForBitResolution(bits);
  if (si->si_FileBytesPerSample == 0) si->si_FileBytesPerSample = 2;
  LONG bytes = BytesForBitResolution(bits);
  if (bytes == 0) bytes = 2;
  if (!AllocFileBlocks(si, length, bytes)) return false;
  SetSampleFormat(si, bits);
  return true;
}

bool IsDecoderChannel(const SampleInfo* si) { return (si->si_Flags & SI_FOREIGN_SOURCE) != 0; }

// Decides whether one kept chunk goes. "JUNK" goes in every mode, bit 0x2 removes the metadata
// that the project writes anew, and bit 0x1 removes "bext".
bool KeptChunkRemoved(FOURCC id, const BYTE* data, DWORD size, int mode) {
  if (id == Id("JUNK")) return true;
  if (id == Id("LIST")) {
    // A list shorter than 4 bytes has no type to look at and is kept.
    if (!(mode & 0x2) || size < 4) return false;
    FOURCC type = GetDword(data);
    return type == Id("INFO") || type == Id("adtl");
  }
  static const FOURCC kMetadata[] = {Id("cue "), Id("rgn "), Id("IENG"), Id("ITCH"), Id("ISBJ"),
                                     Id("INAM"), Id("ICOP"), Id("ISFT"), Id("ICMT"), Id("IART"),
                                     Id("IKEY"), Id("muma"), Id("labl"), Id("smpl"), Id("ltxt")};
  if (mode & 0x2)
    for (FOURCC m : kMetadata)
      if (id == m) return true;
  // FinishWaveHeader passes 2 or 0, so its filtering leaves "bext" in place.
  return (mode & 0x1) && id == Id("bext");
}

}  // namespace

// --- Names ------------------------------------------------------------------

void MakeSampleFileName(const char* folder, const char* projectName, LONG index, char* result, DWORD projectFlags,
                        LONG channelCount, const char* givenExtension, const char* givenPath) {
  // Folder "C:\Songs", name "Demo.HDP" and index 1 give "C:\Songs\Demo.S1" for a raw file and
  // "C:\Songs\Demo.WA1" for one of several WAV channels. The result buffer must hold MAX_PATH
  // characters.
  std::string dir = folder ? folder : "";
  if (!dir.empty() && !IsSeparator(dir.back())) dir += '\\';
  auto given = [&]() -> std::string {
    // A leading dot is removed because the dot is added when the name is put together.
    std::string e = givenExtension ? givenExtension : "";
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    return e;
  };
  std::string ext;
  if (projectFlags & SI_WAV_FILE) {
    if (channelCount == 1) {
      // For a single WAV channel a given path wins outright, and the folder and project name are
      // not used.
      if (givenPath && *givenPath) {
        host::CopyBounded(result, MAX_PATH, givenPath);
        return;
      }
      ext = given().empty() ? "WAV" : given();
    } else {
      ext = HexIndex("WA", index);
    }
  } else if (projectFlags & SI_GIVEN_NAME) {
    ext = given();
  } else {
    ext = HexIndex("S", index);
  }
  host::CopyBounded(result, MAX_PATH, dir + WithoutExtension(projectName) + "." + ext);
}

void MakeOverviewFileName(const char* folder, const char* projectName, LONG index, char* result, DWORD projectFlags) {
  std::string dir = folder ? folder : "";
  const char* kind = (projectFlags & SI_MP3_SOURCE) ? "HM" : "H";
  std::string base = WithoutExtension(projectName);
  // A folder that ends in a drive colon takes no separator: "D:" and "Demo" give "D:Demo.H0".
  bool joined = !dir.empty() && (dir.back() == ':' || IsSeparator(dir.back()));
  std::string s = joined ? host::Format("%s%s.%s%1lx", dir.c_str(), base.c_str(), kind, index)
                         : host::Format("%s\\%s.%s%1lx", dir.c_str(), base.c_str(), kind, index);
  host::CopyBounded(result, MAX_PATH, s);
}

void MakeSampleFileNameFromPath(const char* path, LONG index, char* result, DWORD flags, LONG channelCount) {
  // Indexes above 2 share one name here: index 5 of a raw file gives the extension "S2".
  index = std::min<LONG>(index, 2);
  std::string ext;
  if (!(flags & SI_WAV_FILE))
    ext = HexIndex("S", index);
  else if (channelCount == 1)
    ext = "WAV";
  else
    ext = HexIndex("WA", index);
  std::string s = WithoutExtension(path) + "." + ext;
  // The extension just added is taken off again, so "a.b.wav" ends up as "a.b.MP3" whatever the
  // index.
  if (flags & SI_MP3_SOURCE) s = WithoutExtension(s.c_str()) + ".MP3";
  host::CopyBounded(result, MAX_PATH, s);
}

void MakeOverviewFileNameFromPath(const char* path, LONG index, char* result, DWORD flags) {
  // Unlike the sample name made from a path, the index is not capped here.
  std::string ext = HexIndex((flags & SI_MP3_SOURCE) ? "HM" : "H", index);
  host::CopyBounded(result, MAX_PATH, WithoutExtension(path) + "." + ext);
}

void MakeFallbackSamplePath(char* path) {
  // Rewrites the path in place to a file in the project files directory; the buffer must hold
  // MAX_PATH characters. The old folder becomes part of the name, which keeps files of the same
  // name from different folders apart: "D:\Audio\Live\take.S0" becomes "D_Audio_Live_take.S0"
  // there. At most 64 characters of the old folder are used.
  if (!path) return;
  std::string folder = g_Settings.ProjectFilesDirectory;
  if (!folder.empty() && !IsSeparator(folder.back())) folder += '\\';
  // CreateDirectory makes one level per call, so the levels are made from the top down. Its
  // failure on levels that exist already is ignored.
  if (!folder.empty() && GetFileAttributes(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // Each level of the folder in turn.
    for (size_t i = 1; i <= folder.size(); ++i)
      if (i == folder.size() || IsSeparator(folder[i])) CreateDirectory(folder.substr(0, i).c_str(), nullptr);
  }
  const char* name = NamePart(path);
  std::string flat;
  for (const char* p = path; p < name && flat.size() < 64; ++p) {
    if (*p == ':') continue;
    bool keep = p - path < 2;
    flat += (IsSeparator(*p) && !keep) ? '_' : *p;
  }
  host::CopyBounded(path, MAX_PATH, folder + flat + name);
}

// --- Creating and opening ---------------------------------------------------

namespace {
// The channel's flags, its file blocks and sample format, and the file at its
// start (shared by new and existing sample files). Drops the record on failure.
bool SetUpStorage(SampleInfo* si, SampleFileRecord* rec, DWORD creationFlags, LONGLONG length, LONG bits) {
  // SI_CREATE_EXISTING is not carried over into the channel's flags.
  si->si_Flags = creationFlags & ~static_cast<DWORD>(SI_CREATE_EXISTING);
  si->si_Channels = (creationFlags & SI_STEREO) ? 2 : 1;
  // The record is already dropped when this returns false, so the callers just return 0 and must
  // not use rec again.
  if (!SetUpBlocks(si, length, bits)) {
    DropRecord(si);
    return false;
  }
  rec->sf_DataOffset = 0;
  rec->sf_Position = 0;
  // As used here, the last argument of MyMmioSeek is 1 for the start, 2 for the current position
  // and 3 for the end, unlike the SEEK_ constants. The WAV header is written or searched from this
  // position.
  MyMmioSeek(rec->sf_Handle, 0, 1);
  return true;
}
}  // namespace

// Creates the file of a channel at its full length, or sets up a channel with a foreign source. On
// failure it returns 0 and leaves no record on the channel. The name buffer must hold MAX_PATH
// characters, since a fallback path is copied back into it.
int FileSampleInfo(ProjektInfo* project, SampleInfo* si, LONGLONG length, LONG bits, char* fileName,
                   DWORD creationFlags, SampleParams* params) {
  if (!si) return 0;
  const LONG fileBytes = FileBytesForBitResolution(bits);
  // 1000 samples of 24 bits take 3000 bytes, as they are packed to 3 bytes each in the file.
  const LONGLONG totalBytes = length * (fileBytes > 0 ? fileBytes : 2);
  SampleFileRecord* rec = BeginRecord(project, si, fileName, &creationFlags, params, "Error in FileSampleInfo");
  if (!rec) return 0;
  const bool wav = (creationFlags & SI_WAV_FILE) != 0;
  if (!(creationFlags & SI_FOREIGN_SOURCE)) {
    // An existing WAV file is opened without MMIO_CREATE, which would cut it to nothing.
    if ((creationFlags & SI_MAY_EXIST) && wav) {
      // A high part of 0 means to CloseSampleFile that no time was kept, so a real time with a
      // high part of 0 gets 1 instead.
      if (LastWriteTime(rec->sf_Name, &rec->sf_LastWrite) && rec->sf_LastWrite.dwHighDateTime == 0)
        rec->sf_LastWrite.dwHighDateTime = 1;
      rec->sf_Handle = MyMmioOpen(rec->sf_Name, MMIO_READWRITE, 0);
    }
    // This is also reached when the existing file could not be opened.
    if (!rec->sf_Handle) {
      // A new file goes into the folder: what saves of ended processes left
      // there goes first.
      RemoveStaleSaveFilesInFolder(rec->sf_Name);
      rec->sf_Handle = MyMmioOpen(rec->sf_Name, MMIO_CREATE | MMIO_READWRITE, wav ? 1 : 0);
    }
    // Raw files get a second try in the project files directory, while a WAV file that cannot be
    // made fails at once.
    if (!rec->sf_Handle && !wav) {
      char fallback[MAX_PATH];
      host::CopyBounded(fallback, sizeof fallback, rec->sf_Name);
      MakeFallbackSamplePath(fallback);
      RemoveStaleSaveFilesInFolder(fallback);
      rec->sf_Handle = MyMmioOpen(fallback, MMIO_CREATE | MMIO_READWRITE, 1);
      if (rec->sf_Handle) {
        host::CopyBounded(rec->sf_Name, sizeof rec->sf_Name, fallback);
        if (fileName) host::CopyBounded(fileName, MAX_PATH, fallback);
        // The project moves along with the file, so that names made later from its folder and name
        // lead to the same place.
        if (project) {
          const char* name = NamePart(fallback);
          // NamePart points behind the last separator, so the folder keeps its trailing one.
          host::CopyBounded(project->pi_Folder, sizeof project->pi_Folder,
                            std::string(fallback, static_cast<size_t>(name - fallback)));
          host::CopyBounded(project->pi_Name, sizeof project->pi_Name, WithoutExtension(name) + ".HDP");
          project->pi_Status |= PS_FALLBACK_FOLDER;
        }
      }
    }
    if (!rec->sf_Handle) {
      DropRecord(si);
      return 0;
    }
  }
  if (project) project->pi_Status |= PS_OVERVIEW_INCOMPLETE;
  if (!SetUpStorage(si, rec, creationFlags, length, bits)) return 0;
  LONGLONG want = totalBytes;
  if (wav) {
    // The header comes first because only writing it fixes sf_DataOffset, which the length below
    // is built on.
    WriteWaveHeader(si, rec->sf_Handle, rec->sf_Name);
    InitPartTable(si, totalBytes, 1);
    // The first file is made no longer than one part may be. With data at byte 44 and 88200 sample
    // bytes in one part, it gets 88244 bytes.
    want = rec->sf_DataOffset + std::min(totalBytes, MaxPartLength(rec));
  }
  if (creationFlags & SI_FOREIGN_SOURCE) return 1;
  // The handle is passed by address and may come back changed, so the copy in part 0 is renewed
  // before DropRecord or later code can use it.
  LONGLONG reached = SetFileLength(&rec->sf_Handle, want, rec->sf_Name);
  if (rec->sf_PartCount > 0) rec->sf_Parts[0].pt_Handle = rec->sf_Handle;
  if (reached != want || !rec->sf_Handle) {
    DropRecord(si);
    return 0;
  }
  return 1;
}

// Opens an existing sample file and, for a WAV file, finds its format and data chunks. As in
// FileSampleInfo, 0 means that the channel has no record left.
int OpenSampleFile(ProjektInfo* project, SampleInfo* si, LONGLONG length, LONG bits, char* fileName,
                   DWORD creationFlags, int shareFlag, SampleParams* params) {
  if (!si) return 0;
  SampleFileRecord* rec = BeginRecord(project, si, fileName, &creationFlags, params, "No SI->si_Extension");
  if (!rec) return 0;
  const bool wav = (creationFlags & SI_WAV_FILE) != 0;
  const bool foreign = (creationFlags & SI_FOREIGN_SOURCE) != 0;
  if (wav && !foreign && LastWriteTime(rec->sf_Name, &rec->sf_LastWrite) && rec->sf_LastWrite.dwHighDateTime == 0)
    rec->sf_LastWrite.dwHighDateTime = 1;
  if (!foreign) {
    // Every open of the file layer denies nothing to other openers, so the
    // share flag asks for nothing more.
    (void)shareFlag;
    // The caller can ask for read-only access; otherwise read-only is what remains after opening
    // for writing has failed.
    const bool readOnly = params && (params->sp_FlagsWord & 0x1);
    if (!readOnly) rec->sf_Handle = MyMmioOpen(rec->sf_Name, MMIO_READWRITE, 0);
    if (!rec->sf_Handle) {
      rec->sf_Handle = MyMmioOpen(rec->sf_Name, MMIO_READ, 1);
      // With this mark FinishWaveHeader and CloseSampleFile leave the headers alone.
      si->si_TrackFlags |= TF_READ_ONLY;
      // The project is marked only when writing was wanted and refused, not when the caller asked
      // for read-only access.
      if (project && !readOnly) project->pi_Status |= PS_READ_ONLY;
    }
    if (!rec->sf_Handle) {
      DropRecord(si);
      return 0;
    }
  }
  if (!SetUpStorage(si, rec, creationFlags, length, bits)) return 0;
  if (!wav || foreign) return 1;

  // Shows the message unless the id is 0, then drops the record, which closes the file as well.
  auto fail = [&](UINT textId) {
    if (textId) ShowWaveWarning(textId, rec->sf_Name);
    DropRecord(si);
    return 0;
  };
  HMMIO h = rec->sf_Handle;
  MMCKINFO riff{};
  riff.fccType = Id("WAVE");
  if (mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return fail(0);
  MMCKINFO fmt{};
  fmt.ckid = Id("fmt ");
  if (mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return fail(IDS_WAVE_DEFECTIVE);
  // The block starts as zeros, so a format chunk of 14 bytes gives 0 bits per sample rather than
  // stray values.
  BYTE block[16] = {};
  LONG want = static_cast<LONG>(std::min<DWORD>(fmt.cksize, 16));
  if (MyMmioRead(h, block, want) != want) return fail(IDS_NO_FORMAT);
  rec->sf_Format = DecodeFormat(block);
  // Only tag 1 (PCM) and tag 3 (IEEE float) pass; the extensible format, 0xFFFE, is refused.
  if (rec->sf_Format.wFormatTag != 1 && rec->sf_Format.wFormatTag != 3) return fail(IDS_NOT_PCM);
  // The search goes back to the first chunk of the form, so a data chunk in front of the format
  // chunk is found too.
  MyMmioSeek(h, static_cast<LONG>(riff.dwDataOffset + 4), 1);
  MMCKINFO data{};
  data.ckid = Id("data");
  if (mmioDescend(h, &data, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return fail(IDS_NO_DATA_CHUNK);
  // These three records stay with the file because mmioAscend needs them when FinishWaveHeader
  // corrects the sizes.
  rec->sf_Riff = riff;
  rec->sf_Fmt = fmt;
  rec->sf_Data = data;
  rec->sf_DataOffset = static_cast<LONG>(data.dwDataOffset);
  rec->sf_AsOpened = true;
  // An empty data chunk brings a warning, but the file still opens.
  if (data.cksize == 0) ShowWaveWarning(IDS_NO_SAMPLE_DATA, rec->sf_Name);
  const LONGLONG totalBytes = si->si_Length * si->si_FileBytesPerSample;
  InitPartTable(si, totalBytes > 0 ? totalBytes - 1 : 0, 0);
  return 1;
}

// --- WAV headers ------------------------------------------------------------

void WriteWaveHeader(SampleInfo* si, HMMIO file, const char* name) {
  // Expects the file at its start and the channel's rate, bits and flags already set. The data and
  // RIFF chunks are left open with provisional sizes, which FinishWaveHeader corrects once the
  // samples are there.
  if (!si || !si->si_Extension || !file || IsDecoderChannel(si)) return;
  SampleFileRecord* rec = si->si_Extension;
  const LONG bytes = StoredBytes(si);
  WaveFormatPcm f;
  f.wFormatTag = 1;
  f.nChannels = HeaderChannels(si);
  f.nSamplesPerSec = static_cast<DWORD>(si->si_Rate);
  // Stereo at 44100 Hz with 2 bytes per sample gives 176400 bytes per second and a block align of
  // 4.
  f.nAvgBytesPerSec = static_cast<DWORD>(f.nChannels * si->si_Rate * bytes);
  f.nBlockAlign = static_cast<WORD>(f.nChannels * bytes);
  f.wBitsPerSample = static_cast<WORD>(si->si_Bits);
  rec->sf_Format = f;
  rec->sf_Riff = MMCKINFO{};
  rec->sf_Riff.fccType = Id("WAVE");
  if (mmioCreateChunk(file, &rec->sf_Riff, MMIO_CREATERIFF) != MMSYSERR_NOERROR) return;
  rec->sf_Fmt = MMCKINFO{};
  rec->sf_Fmt.ckid = Id("fmt ");
  rec->sf_Fmt.cksize = 16;
  if (mmioCreateChunk(file, &rec->sf_Fmt, 0) != MMSYSERR_NOERROR) return;
  BYTE block[16];
  EncodeFormat(f, block);
  MyMmioWrite(file, block, 16, name, 1);
  mmioAscend(file, &rec->sf_Fmt, 0);
  rec->sf_Data = MMCKINFO{};
  rec->sf_Data.ckid = Id("data");
  if (mmioCreateChunk(file, &rec->sf_Data, 0) != MMSYSERR_NOERROR) return;
  // For a header at the start of the file this is 44: 12 bytes for the form, 24 for the format
  // chunk and 8 for the data header.
  rec->sf_DataOffset = static_cast<LONG>(rec->sf_Data.dwDataOffset);
}

namespace {

// Keeps a copy of the metadata chunks just written at [start, end) in front
// of the kept chunks, so that a later completion without the project writes
// them back as they are. The file position is restored.
void KeepWrittenMetadata(SampleFileRecord* rec, LONG start, LONG end) {
  HMMIO h = rec->sf_Handle;
  const LONG written = end - start;
  // The position is saved because the RIFF chunk is ascended next, and its size is taken from
  // where the file stands.
  const LONG here = MyMmioSeek(h, 0, 2);
  if (written <= 0 || here < 0) return;
  const LONG kept = std::max<LONG>(rec->sf_KeptBytes, 0);
  auto* buffer = static_cast<BYTE*>(MyGlobalAlloc(written + kept, kRecordClass, 0));
  // Without memory the chunks kept so far stay as they were.
  if (!buffer) return;
  const bool ok = MyMmioSeek(h, start, 1) == start && MyMmioRead(h, buffer, written) == written;
  MyMmioSeek(h, here, 1);
  if (!ok) {
    MyGlobalFree(buffer, written + kept, kRecordClass);
    return;
  }
  // The old chunks are copied before FreeKeptChunks releases them, and they follow the new ones,
  // in the same order as in the file.
  if (kept > 0) std::memcpy(buffer + written, rec->sf_KeptChunks, static_cast<size_t>(kept));
  FreeKeptChunks(rec);
  rec->sf_KeptChunks = buffer;
  rec->sf_KeptBytes = written + kept;
}

}  // namespace

// Completes the WAV file in a fixed order: data size, metadata, kept chunks, form size, file
// length and last the format block. It returns 1 also when there is nothing to do, and 0 when a
// step failed. A negative byteLimit means no limit.
int FinishWaveHeader(SampleInfo* si, ProjektInfo* project, LONGLONG byteLimit) {
  if (!si || !si->si_Extension) return 1;
  SampleFileRecord* rec = si->si_Extension;
  if (!(si->si_Flags & SI_WAV_FILE) || IsDecoderChannel(si) || !rec->sf_Handle || (si->si_TrackFlags & TF_READ_ONLY))
    return 1;
  // Opening alone changes nothing on disk, not even the header of a file
  // whose "data" chunk claims more than it holds.
  const bool metadata = project && (project->pi_Options & PO_WRITE_METADATA);
  if (rec->sf_AsOpened && !metadata && byteLimit < 0) return 1;
  CPageLock lock;
  if (!lock.IsHeld()) return 0;
  HMMIO h = rec->sf_Handle;
  const LONG bytes = StoredBytes(si);
  // A given limit takes precedence. Without one, a recording in several parts counts only the
  // bytes of its first part, because this header describes the first file alone.
  LONGLONG sampleBytes = si->si_Length * bytes;
  if (byteLimit >= 0)
    sampleBytes = std::min(sampleBytes, byteLimit);
  else if (rec->sf_PartCount > 1)
    sampleBytes = std::min(sampleBytes, rec->sf_Parts[0].pt_End - rec->sf_Parts[0].pt_Start);
  const LONGLONG end = rec->sf_DataOffset + sampleBytes;
  // The file is placed right behind the last sample, since mmioAscend measures the data chunk up
  // to the current position.
  if (end > 0x7FFFFFFF || MyMmioSeek(h, static_cast<LONG>(end), 1) != end) return 0;
  // The chunk sizes are what makes the samples readable: a failed write of
  // one is reported like any other.
  auto sizeNotWritten = [&] {
    rec->sf_WriteFailed = true;
    ReportWriteError(rec->sf_Name, 4, 0);
    return 0;
  };
  // Without MMIO_DIRTY mmioAscend would leave the old size standing. With data at 44 and 1001
  // sample bytes the size becomes 1001, and a pad byte puts the next chunk at 1046.
  rec->sf_Data.dwFlags |= MMIO_DIRTY;
  if (mmioAscend(h, &rec->sf_Data, 0) != MMSYSERR_NOERROR) return sizeNotWritten();
  // With the metadata option the project's own chunks come first and the
  // kept chunks lose the ones they replace.
  FilterKeptChunks(si, metadata ? 2 : 0);
  const LONG metadataStart = MyMmioSeek(h, 0, 2);
  if (metadata && !WriteWavMetadataChunks(project, h, rec->sf_Name, 1)) return 0;
  const LONG metadataEnd = MyMmioSeek(h, 0, 2);
  if (rec->sf_KeptChunks && rec->sf_KeptBytes > 0) {
    LONG pos = MyMmioSeek(h, 0, 2);
    // Kept chunks that would take the file past the limit are left out without a message; the
    // samples and their sizes do not depend on them.
    if (static_cast<LONGLONG>(pos) + rec->sf_KeptBytes < kKeptChunkLimit)
      if (MyMmioWrite(h, rec->sf_KeptChunks, rec->sf_KeptBytes, rec->sf_Name, 1) != rec->sf_KeptBytes)
        rec->sf_WriteFailed = true;
  }
  // This waits until the kept chunks are in the file, because it puts the new metadata in front of
  // them in the buffer.
  if (metadata) KeepWrittenMetadata(rec, metadataStart, metadataEnd);
  rec->sf_Riff.dwFlags |= MMIO_DIRTY;
  if (mmioAscend(h, &rec->sf_Riff, 0) != MMSYSERR_NOERROR) return sizeNotWritten();
  // Chunks shorter than the ones written before leave bytes behind the form.
  const LONGLONG riffEnd = static_cast<LONGLONG>(rec->sf_Riff.dwDataOffset) + rec->sf_Riff.cksize + (rec->sf_Riff.cksize & 1);
  // The length is compared and cut by file name, with no handle passed.
  if (GetFileLength(rec->sf_Name) > riffEnd && SetFileLength(nullptr, riffEnd, rec->sf_Name) != riffEnd) return 0;
  WaveFormatPcm f;
  f.nChannels = static_cast<WORD>(std::max<LONG>(si->si_Channels, 1));
  f.nSamplesPerSec = static_cast<DWORD>(si->si_Rate);
  // A rate read from a damaged file may give a byte rate beyond the field:
  // it is held at the largest the field takes.
  auto byteRate = [&](LONGLONG perFrame) {
    // A negative rate counts as 0. With 4 bytes per frame, a rate of 2000000000 would give
    // 8000000000 and is held at 4294967295.
    return static_cast<DWORD>(std::min<LONGLONG>(perFrame * std::max<LONG>(si->si_Rate, 0), 0xFFFFFFFFLL));
  };
  // 32-bit samples are declared as IEEE float, tag 3, where WriteWaveHeader first put tag 1.
  if (si->si_Bits == 32) {
    f.wFormatTag = 3;
    f.wBitsPerSample = 32;
    f.nAvgBytesPerSec = byteRate(LONGLONG{f.nChannels} * 4);
    f.nBlockAlign = static_cast<WORD>(f.nChannels * 4);
  } else {
    // The block align and the byte rate describe the bytes the file holds.
    f.wFormatTag = 1;
    f.wBitsPerSample = static_cast<WORD>(si->si_Bits);
    // Packed 24-bit stereo at 44100 Hz gives 264600 bytes per second and a block align of 6.
    f.nAvgBytesPerSec = byteRate(LONGLONG{f.nChannels} * bytes);
    f.nBlockAlign = static_cast<WORD>(f.nChannels * bytes);
  }
  BYTE block[16];
  EncodeFormat(f, block);
  // The block is overwritten in place; the extra bytes and the stored size of a longer format
  // chunk stay as they are.
  if (MyMmioSeek(h, static_cast<LONG>(rec->sf_Fmt.dwDataOffset), 1) != static_cast<LONG>(rec->sf_Fmt.dwDataOffset) ||
      MyMmioWrite(h, block, 16, rec->sf_Name, 1) != 16)
    return 0;
  rec->sf_Format = f;
  return 1;
}

// Walks the kept chunks and closes the gap over each one that KeptChunkRemoved names, so the order
// of the others is unchanged.
void FilterKeptChunks(SampleInfo* si, int mode) {
  if (!si || !si->si_Extension) return;
  SampleFileRecord* rec = si->si_Extension;
  BYTE* buffer = rec->sf_KeptChunks;
  if (!buffer) return;
  LONG size = std::max<LONG>(rec->sf_KeptBytes, 0);
  LONG at = 0;
  while (at + 8 <= size) {
    FOURCC id = GetDword(buffer + at);
    DWORD chunkSize = GetDword(buffer + at + 4);
    // The loop condition guarantees that size - at - 8 is not negative. Comparing with the rest
    // avoids adding a huge stored size to the offset, which could overflow.
    if (chunkSize > static_cast<DWORD>(size - at - 8)) {
      // A chunk that runs past the buffer cannot be written back whole.
      size = at;
      break;
    }
    LONG take = static_cast<LONG>(chunkSize) + 8;
    if (KeptChunkRemoved(id, buffer + at + 8, chunkSize, mode)) {
      // The offset stays put after a removal, as the next chunk now starts there. With chunks of
      // 20, 30 and 40 bytes and the middle one removed, the last moves from 50 to 20 and the size
      // drops from 90 to 60.
      std::memmove(buffer + at, buffer + at + take, static_cast<size_t>(size - at - take));
      size -= take;
    } else {
      at += take;
    }
  }
  if (at < size) size = at;  // a stray tail shorter than a chunk header
  // When nothing is left the buffer goes too, so FinishWaveHeader finds no chunks to write.
  if (size == 0) {
    FreeKeptChunks(rec);
    return;
  }
  // The buffer keeps its allocated size; the byte count says how much is used.
  if (size != rec->sf_KeptBytes) {
    auto* smaller = static_cast<BYTE*>(MyGlobalAlloc(size, kRecordClass, 0));
    if (smaller) {
      std::memcpy(smaller, buffer, static_cast<size_t>(size));
      FreeKeptChunks(rec);
      rec->sf_KeptChunks = smaller;
    }
    rec->sf_KeptBytes = size;
  }
}

// Judges an overview file by its length alone; its contents are not read.
BOOL CheckOverviewFile(SampleInfo* si, const char* overviewFileName) {
  if (!si || !overviewFileName) return FALSE;
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, overviewFileName);
  HMMIO h = MyMmioOpen(name, MMIO_READ, 0);
  if (!h) return FALSE;
  LONG size = MyMmioSeek(h, 0, 3);
  MyMmioClose(h);
  const LONG channels = std::max<LONG>(si->si_Channels, 1);
  const LONGLONG fileFrames = std::max<LONG>(size, 0) / StoredBytes(si) / channels;
  // The overview holds one frame for 128 frames of samples. 1280000 stereo samples are 640000
  // frames, so 5000 are expected, which is 20000 bytes at 2 bytes per sample.
  const LONGLONG expected = si->si_Length / channels / 128;
  if (fileFrames == expected) return TRUE;
  // A channel with a foreign source may have up to 99 frames more than expected, but not fewer.
  return IsDecoderChannel(si) && fileFrames >= expected && fileFrames < expected + 100;
}

// Ends the life of the file record. The headers are completed first because that needs the open
// handles, and a channel without a record is left alone.
void CloseSampleFile(SampleInfo* si) {
  if (!si || !si->si_Extension) return;
  SampleFileRecord* rec = si->si_Extension;
  CWriteErrorOnce once;
  // Without a project no new metadata is written: a file that was merely opened stays unchanged,
  // and otherwise the kept chunks are put back. A failure does not stop the closing.
  FinishWaveHeader(si, nullptr, -1);
  if (rec->sf_PartCount > 1 && !(si->si_TrackFlags & TF_READ_ONLY)) FinishPartHeaders(si, rec);
  ClosePartFiles(si);
  MyMmioClose(rec->sf_Handle);
  rec->sf_Handle = nullptr;
  // An overview file that missed some of its values would be trusted by its
  // size at the next open: it goes, and is built again then.
  if (si->si_Level > 0 && rec->sf_WriteFailed) DeleteFile(rec->sf_Name);
  // The time is set after the handle is closed, because writes through that handle would change it
  // again. For a file that existed before, this brings back the time it had when it was opened.
  if ((si->si_Flags & SI_WAV_FILE) && rec->sf_LastWrite.dwHighDateTime != 0)
    RestoreLastWriteTime(rec->sf_Name, rec->sf_LastWrite);
  FreeKeptChunks(rec);
  MyGlobalFree(rec, sizeof(SampleFileRecord), kRecordClass);
  si->si_Extension = nullptr;
}
