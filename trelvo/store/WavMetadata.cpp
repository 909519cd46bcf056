/*
 * Carries markers, ranges, loop range, text slots and an opaque block between a project and the
 * RIFF chunks of a WAV file. Reading walks the top-level chunks once in file order. Cue points
 * become markers, and the labels and lengths that follow find them by the cue number kept in
 * ple_ObjectId, so an entry must exist before a chunk that refers to it can take effect. Writing
 * renumbers the entries and puts out loop, cue points, their labels and lengths, texts and the
 * block, in that order. Texts and block live in one record hung on the project, made on first need
 * and released by FreeMetadataTexts.
 */
#include "trelvo/store/WavMetadata.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/Progress.h"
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

// The position in this table is the slot number used by the text functions and the order in which
// the texts are written, so reordering it changes what each slot means to callers.
constexpr FOURCC kTextIds[kWavTextCount] = {MakeFourcc("INAM"), MakeFourcc("ICMT"), MakeFourcc("ISBJ"),
                                            MakeFourcc("IKEY"), MakeFourcc("ISFT"), MakeFourcc("IENG"),
                                            MakeFourcc("ITCH"), MakeFourcc("ICOP"), MakeFourcc("IART")};

constexpr LONG kCuePointBytes = 24;
constexpr LONG kLtxtBytes = 20;
constexpr LONG kSmplHeaderBytes = 36;
constexpr LONG kSmplLoopBytes = 24;
constexpr LONG kPlstEntryBytes = 12;

// The caller owns the copy. It comes from new[], matching the delete[] in SetMetadataText and
// FreeMetadataTexts.
char* CopyText(const char* text, size_t n) {
  auto* t = new char[n + 1];
  std::memcpy(t, text, n);
  t[n] = '\0';
  return t;
}

// Reads a text chunk of at most kMaxWavTextBytes, terminated.
std::string ReadTextChunk(RiffReader& in, const MMCKINFO& chunk, LONG offset) {
  // A chunk that ends before `offset` gives a negative length, which the clamp turns into an empty
  // text: 2 bytes with offset 4 is -2, so 0.
  LONG n = static_cast<LONG>(chunk.cksize) - offset;
  n = std::clamp<LONG>(n, 0, kMaxWavTextBytes);
  std::string text(static_cast<size_t>(n), '\0');
  if (n > 0 && !in.ReadAt(chunk, offset, text.data(), n)) return {};
  // Cuts at the first zero byte, so terminators and padding stored in the chunk don't count as
  // text.
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The markers and ranges of a project by cue number, in list order, so that
// a file's labels find theirs at once: the first entry of a number is the
// one a lookup gives.
class CueIndex {
 public:
  // Entries the project already has are indexed too, so a label in the file can also name one of
  // those when the numbers match.
  explicit CueIndex(ProjektInfo* project) : project_(project) {
    for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) AddMarker(m);
    for (auto* r = FirstEntry<PlayListEntry>(&project->pi_Ranges); r; r = NextEntry(r)) AddRange(r);
  }
  ProjektInfo* Project() const { return project_; }
  LONG Entries() const { return project_->pi_MarkerCount + project_->pi_RangeCount; }

  // Markers sharing a number queue up in list order; once DropMarker takes the first, the next one
  // answers lookups. For ranges the first simply stays.
  void AddMarker(PlayListEntry* m) { markers_[m->ple_ObjectId].push_back(m); }
  void AddRange(PlayListEntry* r) { ranges_.try_emplace(r->ple_ObjectId, r); }
  PlayListEntry* Marker(LONG cue) const {
    auto it = markers_.find(cue);
    return it == markers_.end() || it->second.empty() ? nullptr : it->second.front();
  }
  PlayListEntry* Range(LONG cue) const {
    auto it = ranges_.find(cue);
    return it == ranges_.end() ? nullptr : it->second;
  }
  // The first marker of the number leaves the list.
  void DropMarker(LONG cue) {
    // Only the index forgets the marker; unlinking and freeing the entry is left to the caller.
    auto it = markers_.find(cue);
    if (it != markers_.end() && !it->second.empty()) it->second.pop_front();
  }

 private:
  ProjektInfo* project_;
  std::unordered_map<LONG, std::deque<PlayListEntry*>> markers_;
  std::unordered_map<LONG, PlayListEntry*> ranges_;
};

// Progress over the cue points and labels of a file that holds many: it
// starts when a chunk announces that many entries.
class LongReadProgress {
 public:
  LongReadProgress() = default;
  LongReadProgress(const LongReadProgress&) = delete;
  LongReadProgress& operator=(const LongReadProgress&) = delete;
  // Ends the display on every way out of the reading, early returns included.
  ~LongReadProgress() {
    if (shown_) StopProgress();
  }
  // Only the first announcement that is large enough starts the display; later ones are ignored.
  // The total includes the steps already counted, because SetProgress is given the running count.
  // With two steps per cue point, 2500 points (5000) start it and 2499 (4998) do not.
  void Expect(LONGLONG entries) {
    if (shown_ || entries < kProgressFromEntries) return;
    shown_ = true;
    StartProgress(0, done_ + entries, kTextImporting);
  }
  // Counts even while nothing is shown, so that a display started later begins from the right
  // total.
  void Step() {
    if (++done_ % kProgressStep == 0 && shown_) SetProgress(done_, 1);
  }

 private:
  static constexpr LONGLONG kProgressFromEntries = 5000;
  static constexpr LONGLONG kProgressStep = 1000;
  static constexpr UINT kTextImporting = 21319;
  bool shown_ = false;
  LONGLONG done_ = 0;
};

void ReadCueList(CueIndex& index, RiffReader& in, const MMCKINFO& chunk, LongReadProgress& progress) {
  ProjektInfo* project = index.Project();
  BYTE count[4];
  if (!in.ReadAt(chunk, 0, count, 4)) return;
  // No more points than the chunk holds, and no more markers and ranges than
  // a project keeps from a file.
  LONG n = static_cast<LONG>(std::min<DWORD>(GetLe32(count), (chunk.cksize - 4) / kCuePointBytes));
  // Entries() reads the project's live counts, so repeated cue chunks share one limit. The inner
  // maximum keeps n from going negative when the project is already over it. For the size bound
  // above, a chunk of 52 bytes has room for (52 - 4) / 24 = 2 points, whatever count it claims.
  n = std::min<LONG>(n, std::max<LONG>(0, kMaxFileCueEntries - index.Entries()));
  // The points, and as many labels after them.
  progress.Expect(2LL * n);
  // All points come in with one read before the first marker is made, so a failed read adds none.
  std::vector<BYTE> points(static_cast<size_t>(n) * kCuePointBytes);
  if (n > 0 && !in.ReadAt(chunk, 4, points.data(), static_cast<LONG>(points.size()))) return;
  for (LONG i = 0; i < n; ++i) {
    const BYTE* point = points.data() + static_cast<size_t>(i) * kCuePointBytes;
    LONG cue = GetLe32s(point);
    // The number itself serves as the name until a label with this cue number replaces it.
    PlayListEntry* m = NewCursorEntry(project, GetLe32s(point + 4), host::Format("%ld", cue).c_str());
    if (!m) return;
    // The number has to be set before AddMarker, which files the marker under it.
    m->ple_ObjectId = cue;
    index.AddMarker(m);
    progress.Step();
  }
}

void ReadLabel(CueIndex& index, RiffReader& in, const MMCKINFO& chunk) {
  BYTE cue[4];
  if (!in.ReadAt(chunk, 0, cue, 4)) return;
  LONG number = GetLe32s(cue);
  PlayListEntry* m = index.Marker(number);
  PlayListEntry* r = index.Range(number);
  // A label whose number isn't known yet is dropped, not kept for later. If both a marker and a
  // range carry the number, both get the text.
  if (!m && !r) return;
  std::string text = ReadTextChunk(in, chunk, 4);
  if (m) host::CopyBounded(m->ple_Name, sizeof m->ple_Name, text);
  if (r) host::CopyBounded(r->ple_Name, sizeof r->ple_Name, text);
}

void ReadLabelledText(CueIndex& index, RiffReader& in, const MMCKINFO& chunk) {
  ProjektInfo* project = index.Project();
  BYTE rec[kLtxtBytes] = {};
  if (!in.ReadRecord(chunk, rec, kLtxtBytes)) return;
  LONG cue = GetLe32s(rec);
  PlayListEntry* m = index.Marker(cue);
  if (!m) return;
  // The marker becomes a range over the first channel's full value range.
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  RangeParams p{};
  p.rp_Start = m->ple_StartZeit;
  // The sum is made in 64 bits because start plus length may exceed a LONG: start 0x7FFFFF00 with
  // length 0x200 is held at 0x7FFFFFFF instead of wrapping to a negative end.
  LONGLONG end = static_cast<LONGLONG>(m->ple_StartZeit) + GetLe32(rec + 4);
  p.rp_End = static_cast<LONG>(std::min<LONGLONG>(end, 0x7FFFFFFF));
  p.rp_Lower = first ? first->si_MinValue : -32768;
  p.rp_Upper = first ? first->si_MaxValue : 32767;
  std::string name = host::Format("F%ld", static_cast<long>(project->pi_RangeCount + 2));
  p.rp_Name = name.c_str();
  // The index holds plain pointers, so the marker must leave it before being freed. Everything the
  // range needs from the marker has been copied into `p` by now.
  index.DropMarker(cue);
  RemoveListEntry(m, &project->pi_MarkerCount);
  FreePlayListEntry(m);
  if (PlayListEntry* r = NewRangeEntry(project, p)) {
    // Keeping the cue number lets a label that comes later in the list still find the range.
    r->ple_ObjectId = cue;
    index.AddRange(r);
  }
}

void ReadAdtlList(CueIndex& index, RiffReader& in, const MMCKINFO& list, LongReadProgress& progress) {
  // A label takes 12 bytes at least.
  progress.Expect(list.cksize / 12);
  MMCKINFO c;
  while (in.Next(list, &c)) {
    if (c.ckid == kLabl)
      ReadLabel(index, in, c);
    else if (c.ckid == kLtxt)
      ReadLabelledText(index, in, c);
    progress.Step();
    if (!in.Leave(&c)) return;
  }
}

void ReadSamplerChunk(ProjektInfo* project, RiffReader& in, const MMCKINFO& chunk) {
  BYTE header[kSmplHeaderBytes];
  if (!in.ReadAt(chunk, 0, header, kSmplHeaderBytes)) return;
  // The loop count in the header is not relied on alone: a chunk of 84 bytes holds at most (84 -
  // 36) / 24 = 2 loops.
  DWORD room = (chunk.cksize - kSmplHeaderBytes) / kSmplLoopBytes;
  DWORD loops = std::min<DWORD>(GetLe32(header + 28), room);
  for (DWORD i = 0; i < loops; ++i) {
    BYTE loop[kSmplLoopBytes];
    if (!in.ReadAt(chunk, static_cast<LONG>(kSmplHeaderBytes + i * kSmplLoopBytes), loop, kSmplLoopBytes)) return;
    // The project has one range, so each loop overwrites the one before and the last loop read
    // remains.
    project->pi_RangeInfo.ri_Left = GetLe32s(loop + 8);
    project->pi_RangeInfo.ri_Right = GetLe32s(loop + 12);
  }
}

// Writes each marker and range as a cue point, then a list with the marker names and range
// lengths. On reading, a range first appears as a marker and its length record turns it into a
// range again. The project is changed on the way: earlier cue numbers in ple_ObjectId are
// replaced.
bool WriteCueChunks(ProjektInfo* project, RiffWriter& out) {
  // Cue numbers: the markers in list order, then the ranges.
  LONG cue = 0;
  // Numbers run on across both lists so that none occurs twice: two markers get 0 and 1, three
  // ranges after them 2, 3 and 4, and the count written is 5.
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) m->ple_ObjectId = cue++;
  for (auto* r = FirstEntry<PlayListEntry>(&project->pi_Ranges); r; r = NextEntry(r)) r->ple_ObjectId = cue++;
  BYTE count[4];
  PutLe32(count, static_cast<DWORD>(cue));
  if (!out.BeginChunk(kCue) || !out.Write(count, 4)) return false;
  auto point = [&](const PlayListEntry* e) {
    BYTE p[kCuePointBytes] = {};
    // The offsets must match ReadCueList, which takes the number from 0 and the position from 4.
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
    // Cue number, name and terminator: "Intro" gives 4 + 5 + 1 = 10 bytes.
    std::vector<BYTE> rec(4 + std::strlen(m->ple_Name) + 1, 0);
    PutLe32(rec.data(), static_cast<DWORD>(m->ple_ObjectId));
    std::memcpy(rec.data() + 4, m->ple_Name, std::strlen(m->ple_Name));
    if (!out.Chunk(kLabl, rec.data(), static_cast<LONG>(rec.size()))) return false;
  }
  for (auto* r = FirstEntry<PlayListEntry>(&project->pi_Ranges); r; r = NextEntry(r)) {
    BYTE rec[kLtxtBytes] = {};
    PutLe32(rec, static_cast<DWORD>(r->ple_ObjectId));
    // Stored as a length, not an end; ReadLabelledText adds it to the position of the cue point.
    PutLe32(rec + 4, static_cast<DWORD>(r->ple_EndZeit - r->ple_StartZeit));
    PutLe32(rec + 8, kRgn);
    if (!out.Chunk(kLtxt, rec, kLtxtBytes)) return false;
  }
  return out.End();
}

}  // namespace

FOURCC WavTextId(int slot) { return slot >= 0 && slot < kWavTextCount ? kTextIds[slot] : 0; }

// The project holds the only pointer to the record, and callers borrow it. Without `create`, null
// means that no metadata has been set or read yet.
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
  // Clearing a text doesn't create a record: with an empty or null text and no record there is
  // nothing to do.
  WavMetadataRecord* r = GetWavMetadata(project, text && *text);
  if (!r) return;
  // The old text is freed before the new one is copied, so `text` must not be the pointer
  // GetMetadataText gave for this slot.
  delete[] r->wm_Texts[slot];
  r->wm_Texts[slot] = text && *text ? CopyText(text, std::strlen(text)) : nullptr;
}

void FreeMetadataTexts(ProjektInfo* project) {
  WavMetadataRecord* r = GetWavMetadata(project, false);
  if (!r) return;
  for (char*& t : r->wm_Texts) delete[] t;
  delete r;
  // Resetting the pointer makes a second call harmless and lets GetWavMetadata make a new record
  // later.
  project->pi_WavTexts = nullptr;
}

// Without `full` only the texts and the block are written, leaving out loop, markers and ranges.
// The first failing write ends it with 0, and chunks written before that stay in the file.
int WriteWavMetadataChunks(ProjektInfo* project, RiffWriter& out, int full) {
  if (!project) return 0;
  if (full) {
    const RangeInfo& ri = project->pi_RangeInfo;
    // An empty or reversed range writes no sampler chunk: left and right both 500 leave it out.
    // Otherwise one loop is written at the offsets ReadSamplerChunk reads.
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
    // The length includes the terminator; empty slots are left out.
    if (t && *t && !out.Chunk(kTextIds[i], t, static_cast<LONG>(std::strlen(t) + 1))) return 0;
  }
  if (!out.End()) return 0;
  BYTE muma[kMumaBytes] = {};
  // Starts from the block as read from a file, so bytes this code doesn't interpret survive
  // saving. The fields set below change only this local copy, not the project's record.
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
    // When an id occurs twice, the later text replaces the earlier. A chunk holding only zero
    // bytes reads as empty and clears the slot.
    for (int i = 0; i < kWavTextCount; ++i)
      if (c.ckid == kTextIds[i] && c.cksize > 0) SetMetadataText(project, i, ReadTextChunk(in, c, 0).c_str());
    if (!in.Leave(&c)) return 0;
  }
  return 1;
}

int ReadMumaChunk(ProjektInfo* project, RiffReader& in, const MMCKINFO& chunk) {
  // Read into a local block first, so a failed read neither creates a record nor damages an
  // existing one.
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
  // Progress and index outlive the single chunks: steps add up over cue points and labels, and
  // labels find the markers made from an earlier chunk.
  LongReadProgress progress;
  CueIndex index(project);
  MMCKINFO c;
  // Results of the chunk readers are not checked here, so a chunk that can't be used doesn't keep
  // the others from being read. If a chunk can't be left, the walk stops, but what was read so far
  // stays and the result is still 1.
  while (in.Next(form, &c)) {
    if (c.ckid == kCue) {
      ReadCueList(index, in, c, progress);
    } else if (c.ckid == FOURCC_LIST && c.fccType == kInfo) {
      ReadWavInfoList(project, in, c);
    } else if (c.ckid == FOURCC_LIST && c.fccType == kAdtl) {
      ReadAdtlList(index, in, c, progress);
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

// Walks the list, giving the first match in list order as CueIndex does, but without needing an
// index, which lives only while a file is read.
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

// Expects the file to stand at the end of the chunk's data, since the size is taken from the
// current position. With data from offset 20 and the position at 120, it writes 100 into the size
// field at offset 16.
MMRESULT FinishChunk(HMMIO file, MMCKINFO* chunk, UINT flags) {
  if (!file || !chunk) return MMSYSERR_INVALPARAM;
  LONG pos = mmioSeek(file, 0, SEEK_CUR);
  // A position before the data is refused, as the unsigned subtraction below would wrap to a huge
  // size.
  if (pos < 0 || static_cast<DWORD>(pos) < chunk->dwDataOffset) return MMIOERR_CANNOTSEEK;
  DWORD size = static_cast<DWORD>(pos) - chunk->dwDataOffset;
  BYTE b[4];
  PutLe32(b, size);
  LONG at = static_cast<LONG>(chunk->dwDataOffset - 4);
  if (mmioSeek(file, at, SEEK_SET) != at || mmioWrite(file, reinterpret_cast<const char*>(b), 4) != 4)
    return MMIOERR_CANNOTWRITE;
  if (mmioSeek(file, pos, SEEK_SET) != pos) return MMIOERR_CANNOTSEEK;
  chunk->cksize = size;
  // The size is already in the file, so the dirty flag is cleared and mmioAscend doesn't write it
  // again but only moves behind the chunk, using the cksize set above.
  chunk->dwFlags &= ~static_cast<DWORD>(MMIO_DIRTY);
  return mmioAscend(file, chunk, flags);
}
