#include "trelvo/store/WavMetadata.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"
#include "trelvo/store/SampleFiles.h"

namespace {

constexpr FOURCC kWave = MakeFourcc("WAVE");
constexpr FOURCC kCue = MakeFourcc("cue ");
constexpr FOURCC kAdtl = MakeFourcc("adtl");
constexpr FOURCC kLabl = MakeFourcc("labl");
constexpr FOURCC kLtxt = MakeFourcc("ltxt");
constexpr FOURCC kInfo = MakeFourcc("INFO");
constexpr FOURCC kMuma = MakeFourcc("muma");
constexpr FOURCC kSmpl = MakeFourcc("smpl");
constexpr FOURCC kPlst = MakeFourcc("plst");
constexpr FOURCC kRgn = MakeFourcc("rgn ");

constexpr FOURCC kTextIds[kWavTextCount] = {MakeFourcc("INAM"), MakeFourcc("ICMT"), MakeFourcc("ISBJ"),
                                            MakeFourcc("IKEY"), MakeFourcc("ISFT"), MakeFourcc("IENG"),
                                            MakeFourcc("ITCH"), MakeFourcc("ICOP"), MakeFourcc("IART")};

constexpr LONG kCuePointBytes = 24;
constexpr LONG kLtxtBytes = 20;
constexpr LONG kSmplHeaderBytes = 36;
constexpr LONG kSmplLoopBytes = 24;
constexpr LONG kPlstEntryBytes = 12;

char* CopyText(const char* text, size_t n) {
  auto* t = new char[n + 1];
  std::memcpy(t, text, n);
  t[n] = '\0';
  return t;
}

// Reads a text chunk of at most kMaxWavTextBytes, terminated.
std::string ReadTextChunk(RiffReader& in, const MMCKINFO& chunk, LONG offset) {
  LONG n = static_cast<LONG>(chunk.cksize) - offset;
  n = std::clamp<LONG>(n, 0, kMaxWavTextBytes);
  std::string text(static_cast<size_t>(n), '\0');
  if (n > 0 && !in.ReadAt(chunk, offset, text.data(), n)) return {};
  text.resize(std::strlen(text.c_str()));
  return text;
}

void ReadCueList(ProjektInfo* project, RiffReader& in, const MMCKINFO& chunk) {
  BYTE count[4];
  if (!in.ReadAt(chunk, 0, count, 4)) return;
  // No more points than the chunk holds.
  LONG n = static_cast<LONG>(std::min<DWORD>(GetLe32(count), (chunk.cksize - 4) / kCuePointBytes));
  for (LONG i = 0; i < n; ++i) {
    BYTE point[kCuePointBytes];
    if (!in.ReadAt(chunk, 4 + i * kCuePointBytes, point, kCuePointBytes)) return;
    LONG cue = GetLe32s(point);
    PlayListEntry* m = NewCursorEntry(project, GetLe32s(point + 4), host::Format("%ld", cue).c_str());
    if (!m) return;
    m->ple_ObjectId = cue;
  }
}

void ReadLabel(ProjektInfo* project, RiffReader& in, const MMCKINFO& chunk) {
  BYTE cue[4];
  if (!in.ReadAt(chunk, 0, cue, 4)) return;
  std::string text = ReadTextChunk(in, chunk, 4);
  LONG number = GetLe32s(cue);
  if (PlayListEntry* m = FindMarkerByCue(project, number))
    host::CopyBounded(m->ple_Name, sizeof m->ple_Name, text);
  if (PlayListEntry* r = FindRangeByCue(project, number))
    host::CopyBounded(r->ple_Name, sizeof r->ple_Name, text);
}

void ReadLabelledText(ProjektInfo* project, RiffReader& in, const MMCKINFO& chunk) {
  BYTE rec[kLtxtBytes] = {};
  if (!in.ReadRecord(chunk, rec, kLtxtBytes)) return;
  LONG cue = GetLe32s(rec);
  PlayListEntry* m = FindMarkerByCue(project, cue);
  if (!m) return;
  // The marker becomes a range over the first channel's full value range.
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  RangeParams p{};
  p.rp_Start = m->ple_StartZeit;
  LONGLONG end = static_cast<LONGLONG>(m->ple_StartZeit) + GetLe32(rec + 4);
  p.rp_End = static_cast<LONG>(std::min<LONGLONG>(end, 0x7FFFFFFF));
  p.rp_Lower = first ? first->si_MinValue : -32768;
  p.rp_Upper = first ? first->si_MaxValue : 32767;
  std::string name = host::Format("F%ld", static_cast<long>(project->pi_RangeCount + 2));
  p.rp_Name = name.c_str();
  RemoveListEntry(m, &project->pi_MarkerCount);
  FreePlayListEntry(m);
  if (PlayListEntry* r = NewRangeEntry(project, p)) r->ple_ObjectId = cue;
}

void ReadAdtlList(ProjektInfo* project, RiffReader& in, const MMCKINFO& list) {
  MMCKINFO c;
  while (in.Next(list, &c)) {
    if (c.ckid == kLabl)
      ReadLabel(project, in, c);
    else if (c.ckid == kLtxt)
      ReadLabelledText(project, in, c);
    if (!in.Leave(&c)) return;
  }
}

void ReadSamplerChunk(ProjektInfo* project, RiffReader& in, const MMCKINFO& chunk) {
  BYTE header[kSmplHeaderBytes];
  if (!in.ReadAt(chunk, 0, header, kSmplHeaderBytes)) return;
  DWORD room = (chunk.cksize - kSmplHeaderBytes) / kSmplLoopBytes;
  DWORD loops = std::min<DWORD>(GetLe32(header + 28), room);
  for (DWORD i = 0; i < loops; ++i) {
    BYTE loop[kSmplLoopBytes];
    if (!in.ReadAt(chunk, static_cast<LONG>(kSmplHeaderBytes + i * kSmplLoopBytes), loop, kSmplLoopBytes)) return;
    project->pi_RangeInfo.ri_Left = GetLe32s(loop + 8);
    project->pi_RangeInfo.ri_Right = GetLe32s(loop + 12);
  }
}

bool WriteCueChunks(ProjektInfo* project, RiffWriter& out) {
  // Cue numbers: the markers in list order, then the ranges.
  LONG cue = 0;
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) m->ple_ObjectId = cue++;
  for (auto* r = FirstEntry<PlayListEntry>(&project->pi_Ranges); r; r = NextEntry(r)) r->ple_ObjectId = cue++;
  BYTE count[4];
  PutLe32(count, static_cast<DWORD>(cue));
  if (!out.BeginChunk(kCue) || !out.Write(count, 4)) return false;
  auto point = [&](const PlayListEntry* e) {
    BYTE p[kCuePointBytes] = {};
    PutLe32(p, static_cast<DWORD>(e->ple_ObjectId));
    PutLe32(p + 4, static_cast<DWORD>(e->ple_StartZeit));
    PutLe32(p + 20, static_cast<DWORD>(e->ple_StartZeit));
    return out.Write(p, kCuePointBytes);
  };
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m))
    if (!point(m)) return false;
  for (auto* r = FirstEntry<PlayListEntry>(&project->pi_Ranges); r; r = NextEntry(r))
    if (!point(r)) return false;
  if (!out.End()) return false;
  if (!out.BeginList(kAdtl)) return false;
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) {
    std::vector<BYTE> rec(4 + std::strlen(m->ple_Name) + 1, 0);
    PutLe32(rec.data(), static_cast<DWORD>(m->ple_ObjectId));
    std::memcpy(rec.data() + 4, m->ple_Name, std::strlen(m->ple_Name));
    if (!out.Chunk(kLabl, rec.data(), static_cast<LONG>(rec.size()))) return false;
  }
  for (auto* r = FirstEntry<PlayListEntry>(&project->pi_Ranges); r; r = NextEntry(r)) {
    BYTE rec[kLtxtBytes] = {};
    PutLe32(rec, static_cast<DWORD>(r->ple_ObjectId));
    PutLe32(rec + 4, static_cast<DWORD>(r->ple_EndZeit - r->ple_StartZeit));
    PutLe32(rec + 8, kRgn);
    if (!out.Chunk(kLtxt, rec, kLtxtBytes)) return false;
  }
  return out.End();
}

}  // namespace

FOURCC WavTextId(int slot) { return slot >= 0 && slot < kWavTextCount ? kTextIds[slot] : 0; }

WavMetadataRecord* GetWavMetadata(ProjektInfo* project, bool create) {
  if (!project) return nullptr;
  auto* r = static_cast<WavMetadataRecord*>(project->pi_WavTexts);
  if (!r && create) {
    r = new WavMetadataRecord{};
    project->pi_WavTexts = r;
  }
  return r;
}

const char* GetMetadataText(ProjektInfo* project, int slot) {
  WavMetadataRecord* r = GetWavMetadata(project, false);
  return r && slot >= 0 && slot < kWavTextCount ? r->wm_Texts[slot] : nullptr;
}

void SetMetadataText(ProjektInfo* project, int slot, const char* text) {
  if (slot < 0 || slot >= kWavTextCount) return;
  WavMetadataRecord* r = GetWavMetadata(project, text && *text);
  if (!r) return;
  delete[] r->wm_Texts[slot];
  r->wm_Texts[slot] = text && *text ? CopyText(text, std::strlen(text)) : nullptr;
}

void FreeMetadataTexts(ProjektInfo* project) {
  WavMetadataRecord* r = GetWavMetadata(project, false);
  if (!r) return;
  for (char*& t : r->wm_Texts) delete[] t;
  delete r;
  project->pi_WavTexts = nullptr;
}

int WriteWavMetadataChunks(ProjektInfo* project, RiffWriter& out, int full) {
  if (!project) return 0;
  if (full) {
    const RangeInfo& ri = project->pi_RangeInfo;
    if (ri.ri_Left < ri.ri_Right) {
      BYTE smpl[kSmplHeaderBytes + kSmplLoopBytes] = {};
      PutLe32(smpl + 28, 1);
      PutLe32(smpl + kSmplHeaderBytes + 8, static_cast<DWORD>(ri.ri_Left));
      PutLe32(smpl + kSmplHeaderBytes + 12, static_cast<DWORD>(ri.ri_Right));
      if (!out.Chunk(kSmpl, smpl, sizeof smpl)) return 0;
    }
    if (!WriteCueChunks(project, out)) return 0;
  }
  if (!out.BeginList(kInfo)) return 0;
  for (int i = 0; i < kWavTextCount; ++i) {
    const char* t = GetMetadataText(project, i);
    if (t && *t && !out.Chunk(kTextIds[i], t, static_cast<LONG>(std::strlen(t) + 1))) return 0;
  }
  if (!out.End()) return 0;
  BYTE muma[kMumaBytes] = {};
  if (WavMetadataRecord* r = GetWavMetadata(project, false)) std::memcpy(muma, r->wm_Muma, kMumaBytes);
  PutLe32(muma + 20, 0);
  PutLe32(muma + 24, static_cast<DWORD>(project->pi_Beats));
  PutLe32(muma + 28, static_cast<DWORD>(project->pi_BeatUnit));
  if (!out.Chunk(kMuma, muma, kMumaBytes)) return 0;
  return out.Ok() ? 1 : 0;
}

int WriteWavMetadataChunks(ProjektInfo* project, HMMIO file, const char* name, int full) {
  RiffWriter out(file, name, 1);
  return WriteWavMetadataChunks(project, out, full);
}

int ReadWavInfoList(ProjektInfo* project, RiffReader& in, const MMCKINFO& list) {
  MMCKINFO c;
  while (in.Next(list, &c)) {
    for (int i = 0; i < kWavTextCount; ++i)
      if (c.ckid == kTextIds[i] && c.cksize > 0) SetMetadataText(project, i, ReadTextChunk(in, c, 0).c_str());
    if (!in.Leave(&c)) return 0;
  }
  return 1;
}

int ReadMumaChunk(ProjektInfo* project, RiffReader& in, const MMCKINFO& chunk) {
  BYTE block[kMumaBytes] = {};
  if (!in.ReadRecord(chunk, block, kMumaBytes)) return 0;
  WavMetadataRecord* r = GetWavMetadata(project, true);
  std::memcpy(r->wm_Muma, block, kMumaBytes);
  return 1;
}

int ReadWavMetadataChunks(ProjektInfo* project, HMMIO file, const SampleFileRecord*) {
  if (!project || !file) return 0;
  RiffReader in(file);
  MMCKINFO form;
  // Files of other programs are taken as they are, chunk by chunk.
  if (!in.OpenForm(kWave, &form, -1, 0)) return 0;
  MMCKINFO c;
  while (in.Next(form, &c)) {
    if (c.ckid == kCue) {
      ReadCueList(project, in, c);
    } else if (c.ckid == FOURCC_LIST && c.fccType == kInfo) {
      ReadWavInfoList(project, in, c);
    } else if (c.ckid == FOURCC_LIST && c.fccType == kAdtl) {
      ReadAdtlList(project, in, c);
    } else if (c.ckid == kMuma) {
      ReadMumaChunk(project, in, c);
    } else if (c.ckid == kSmpl) {
      ReadSamplerChunk(project, in, c);
    } else if (c.ckid == kPlst) {
      // The play list is read past and not used.
    }
    if (!in.Leave(&c)) break;
  }
  return 1;
}

PlayListEntry* FindMarkerByCue(ProjektInfo* project, LONG cue) {
  if (!project) return nullptr;
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m))
    if (m->ple_ObjectId == cue) return m;
  return nullptr;
}

PlayListEntry* FindRangeByCue(ProjektInfo* project, LONG cue) {
  if (!project) return nullptr;
  for (auto* r = FirstEntry<PlayListEntry>(&project->pi_Ranges); r; r = NextEntry(r))
    if (r->ple_ObjectId == cue) return r;
  return nullptr;
}

MMRESULT FinishChunk(HMMIO file, MMCKINFO* chunk, UINT flags) {
  if (!file || !chunk) return MMSYSERR_INVALPARAM;
  LONG pos = mmioSeek(file, 0, SEEK_CUR);
  if (pos < 0 || static_cast<DWORD>(pos) < chunk->dwDataOffset) return MMIOERR_CANNOTSEEK;
  DWORD size = static_cast<DWORD>(pos) - chunk->dwDataOffset;
  BYTE b[4];
  PutLe32(b, size);
  LONG at = static_cast<LONG>(chunk->dwDataOffset - 4);
  if (mmioSeek(file, at, SEEK_SET) != at || mmioWrite(file, reinterpret_cast<const char*>(b), 4) != 4)
    return MMIOERR_CANNOTWRITE;
  if (mmioSeek(file, pos, SEEK_SET) != pos) return MMIOERR_CANNOTSEEK;
  chunk->cksize = size;
  chunk->dwFlags &= ~static_cast<DWORD>(MMIO_DIRTY);
  return mmioAscend(file, chunk, flags);
}
