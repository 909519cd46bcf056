/*
 * Translates between audio file headers and the fields of an audio file record, and moves sample
 * data between the file's form and the form used in memory. ReadAudioFileHeader recognises the
 * type from the first bytes and lets one walker per format fill the record and its region 0;
 * UpdateAudioFileHeader runs the same walkers with their update flag set, so they patch sizes,
 * rate and loop points in place. Both share one global header cache, which they attach before the
 * walk and detach before returning, so headers are handled one at a time. ReadFrames and
 * WriteFrames rely on the data offset, bits and channels that the header pass left in the record,
 * and on an open file reference in it.
 */
#include "kestrom/audiofiles/AudioFileHeaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kestrom/audiofiles/AudioFileInfo.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/ReadCache.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

// The first byte is widened to unsigned before the shift, since a byte of 0x80 or more moved up by
// 24 would not fit the int it is promoted to.
uint32_t BE32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
uint32_t LE32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Copies the value as it lies in memory, so these two writers give little-endian bytes only on a
// little-endian host, unlike the readers above, which work on any.
void PutLE32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void PutLE16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
bool Is(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

ReadCache gHeaderCache;

int16_t RefOf(const uint8_t* record) { return Get16(record + AF::FileRef); }

int32_t ReadAt(const uint8_t* record, void* buffer, int64_t offset, int32_t count) {
  // An offset that the 32-bit file call can't take yields zeros and a result of 0, not an error. A
  // walker then sees a chunk name that matches none of its cases. The max keeps a negative count
  // from turning into a huge size.
  if (offset < 0 || offset > 0x7FFFFFFF) {
    std::memset(buffer, 0, static_cast<size_t>(std::max(count, 0)));
    return 0;
  }
  return FSReadAt(RefOf(record), buffer, static_cast<int32_t>(offset), count);
}
int32_t WriteAt(const uint8_t* record, const void* buffer, int64_t offset, int32_t count) {
  return FSWriteAt(RefOf(record), buffer, static_cast<int32_t>(offset), count);
}

const char* NameOf(const uint8_t* record, char* out) {
  // The record's name field has a fixed width and may lack a terminator, so `out` must have room
  // for kAudioFileNameChars + 1 bytes.
  std::memcpy(out, record + AF::Name, kAudioFileNameChars);
  out[kAudioFileNameChars] = 0;
  return out;
}

bool SameMarkerName(const uint8_t* pstring, const char* name) {
  // The length must match too, so "End " and "End  " are different names and callers have to ask
  // for both spellings.
  size_t n = std::strlen(name);
  return pstring[0] == n && std::memcmp(pstring + 1, name, n) == 0;
}

// ---- AIFF ----------------------------------------------------------------------

void WriteLoopArea(uint8_t* buf, uint8_t* region0) {
  // Carves MARK and INST out of the tail of the 450-byte comment chunk that InitAudioFileHeader
  // writes. The comment shrinks to 364 bytes and ends at 20 + 364 = 384, MARK takes 8 + 50 bytes
  // up to 442, and INST takes 8 + 20 up to 470, where COMM already stands. No later chunk moves,
  // so these numbers must change together.
  PutBE32(buf + 16, 364);
  std::memset(buf + 384, 0, 442 - 384);
  std::memcpy(buf + 384, "MARK", 4);
  PutBE32(buf + 388, 50);
  PutBE16(buf + 392, 4);
  const int32_t start = Get32(region0 + RF::Start), length = Get32(region0 + RF::Length);
  const int32_t loopStart = Get32(region0 + RF::LoopStart), loopLength = Get32(region0 + RF::LoopLength);
  const struct {
    int32_t position;
    const char* name;
  } markers[4] = {{start, "Start"}, {start + length, "End  "}, {loopStart, "LpBeg"}, {loopStart + loopLength, "LpEnd"}};
  for (int i = 0; i < 4; ++i) {
    // Each marker takes 12 bytes: id 2, position 4, length byte 1 and name 5. Four of them plus
    // the 2-byte count make the chunk size of 50. Names of exactly five characters keep the
    // counted string at an even six bytes, so no padding is needed.
    uint8_t* m = buf + 394 + 12 * i;
    PutBE16(m, static_cast<uint16_t>(i + 1));
    PutBE32(m + 2, static_cast<uint32_t>(markers[i].position));
    m[6] = 5;
    std::memcpy(m + 7, markers[i].name, 5);
  }
  std::memcpy(buf + 442, "INST", 4);
  PutBE32(buf + 446, 20);
  uint8_t* inst = buf + 450;
  inst[0] = region0[RF::BaseNote] > 0 ? region0[RF::BaseNote] : 60;
  inst[1] = region0[RF::Detune];
  // The key and velocity limits already in the buffer are kept when they form a range. An upper
  // limit below its lower one is raised to it, and one that is still zero becomes 127, so a blank
  // area ends up with the full range 0 to 127.
  if (inst[3] < inst[2]) inst[3] = inst[2];
  if (inst[3] == 0) inst[3] = 127;
  if (inst[5] < inst[4]) inst[5] = inst[4];
  if (inst[5] == 0) inst[5] = 127;
  PutBE16(inst + 8, loopLength > 0 ? 1 : 0);
  // The loop refers to its ends by marker id, and 3 and 4 are the ids the loop above gave to
  // "LpBeg" and "LpEnd". Reordering the marker table would break this link.
  PutBE16(inst + 10, 3);
  PutBE16(inst + 12, 4);
}

// Walks the chunks of an AIFF or AIFC file and returns the frame count, or -1 when the file can't
// be used. Without `update` it fills the record from the file; with it, `added` bytes are added to
// the stored sizes and the record's rate and region are written back. COMM may come before or
// after SSND, so frames are worked out only when the walk is over.
int32_t AiffWalk(uint8_t* record, int32_t added, bool update) {
  const int64_t fileSize = AF32(record, AF::FileSize);
  uint8_t buf[1024];
  int32_t n = static_cast<int32_t>(std::min<int64_t>(1024, std::max<int64_t>(fileSize, 0)));
  ReadAt(record, buf, 0, n);
  if (n < 12 || !Is(buf, "FORM")) return -1;
  bool aifc;
  if (Is(buf + 8, "AIFF")) aifc = false;
  else if (Is(buf + 8, "AIFC")) aifc = true;
  else return -1;
  uint8_t* region0 = RegionOf(record, 0);
  if (update) {
    PutBE32(buf + 4, BE32(buf + 4) + static_cast<uint32_t>(added));
    // The loop area is laid only over a comment chunk of the size InitAudioFileHeader writes (450)
    // or of the size left by an earlier pass (364). Any other layout might hold foreign data at
    // those offsets.
    if (Get32(region0 + RF::LoopLength) > 0 && n >= 470 && Is(buf + 12, "COMT") &&
        (BE32(buf + 16) == 450 || BE32(buf + 16) == 364))
      WriteLoopArea(buf, region0);
    WriteAt(record, buf, 0, n);
  }
  const int bps = BytesPerSample(AF16(record, AF::Bits));
  int64_t dataBytes = -1, pos = 12;
  int64_t instAt = -1, markAt = -1;
  int32_t markSize = 0;
  uint8_t inst[20] = {};
  while (fileSize - pos >= 8) {
    const int64_t left = fileSize - pos;
    n = static_cast<int32_t>(std::min<int64_t>(1024, left));
    ReadAt(record, buf, pos, n);
    const int32_t size = static_cast<int32_t>(BE32(buf + 4));
    // A size with its top bit set reads as negative, and a chunk that claims more than the file
    // holds can't be stepped over. Either one ends the walk, and what was found up to then decides
    // the result.
    if (size < 0 || size > left - 8) break;
    const int64_t next = pos + size + 8;
    if (Is(buf, "COMM") && size >= 18) {
      uint8_t* c = buf + 8;
      if (aifc) {
        // A COMM chunk too short to carry a compression type counts as uncompressed; any named
        // type other than "NONE" is refused, because the samples are read as plain PCM.
        const uint8_t* comp = size < 22 ? reinterpret_cast<const uint8_t*>("NONE") : c + 18;
        if (!Is(comp, "NONE")) return -1;
      }
      SetAF16(record, AF::Bits, static_cast<int16_t>(BE16(c + 6)));
      if (!update) {
        SetAF16(record, AF::Channels, static_cast<int16_t>(BE16(c)));
        int32_t rate;
        // When the rate can't be decoded, the record keeps the default that ReadAudioFileHeader
        // put there.
        if (DecodeExtendedRate(c + 8, &rate)) SetAF32(record, AF::Rate, rate);
      } else {
        const int channels = AF16(record, AF::Channels), b = BytesPerSample(AF16(record, AF::Bits));
        // The frame count grows only if the file and the record agree on the channels. With 4000
        // bytes added to 16-bit stereo it rises by 4000 / 2 / 2 = 1000.
        if (BE16(c) == channels && channels > 0 && b > 0)
          PutBE32(c + 2, BE32(c + 2) + static_cast<uint32_t>(added / b / channels));
        EncodeExtendedRate(c + 8, static_cast<uint32_t>(AF32(record, AF::Rate)), false);
        WriteAt(record, buf, pos, 8 + 18);
      }
    } else if (Is(buf, "SSND") && size >= 8) {
      if (update) {
        PutBE32(buf + 4, static_cast<uint32_t>(size + added));
        WriteAt(record, buf, pos, 8);
      }
      // The chunk size includes the offset and block fields, 8 bytes in all, so the samples begin
      // 16 bytes after the chunk's start and take up size - 8 bytes.
      dataBytes = std::clamp<int64_t>(size - 8, 0, left);
      int64_t dataOffset = pos + 16;
      const int32_t offset = static_cast<int32_t>(BE32(buf + 8)), block = static_cast<int32_t>(BE32(buf + 12));
      // The offset is believed only when it brings the samples exactly to the block value as a
      // file position. For a chunk at 496 with offset 512 and block 1024, 496 + 16 + 512 = 1024,
      // so the data starts at 1024 and is 512 bytes shorter. Other offsets are ignored.
      if (offset > 0 && offset < block && block == pos + 16 + offset) {
        dataOffset += offset;
        dataBytes = std::max<int64_t>(dataBytes - offset, 0);
      }
      SetAF32(record, AF::DataOffset, static_cast<int32_t>(dataOffset));
    } else if (Is(buf, "INST") && instAt < 0 && size >= 20) {
      instAt = pos;
      std::memcpy(inst, buf + 8, 20);
    } else if (Is(buf, "MARK") && markAt < 0) {
      markAt = pos;
      // At most 2048 bytes of markers are loaded, and the update later writes back the same
      // number, so anything beyond them stays untouched in the file.
      markSize = std::min(size, 2048);
    }
    pos = next;
  }
  if (dataBytes < 0) return -1;
  const int channels = AF16(record, AF::Channels);
  const int b = BytesPerSample(AF16(record, AF::Bits));
  if (channels < 1 || b < 1) return -1;
  const int32_t frames = static_cast<int32_t>(dataBytes / b / channels);
  SetAF32(record, AF::Frames, frames);
  (void)bps;

  std::vector<uint8_t> mark;
  if (markAt >= 0 && markSize >= 2) {
    mark.resize(static_cast<size_t>(markSize));
    ReadAt(record, mark.data(), markAt + 8, markSize);
  }
  // The markers: id, position, name as a counted string padded to even size.
  struct Marker {
    int id;
    int32_t position;
    size_t at;
  };
  std::vector<Marker> markers;
  if (mark.size() >= 2) {
    size_t p = 2;
    // Stops at the first marker that would run past the loaded bytes, whatever count the chunk
    // claims. The markers before it remain usable.
    for (int i = 0; i < BE16(mark.data()) && p + 7 <= mark.size(); ++i) {
      Marker m{BE16(&mark[p]), static_cast<int32_t>(BE32(&mark[p + 2])), p};
      // The length byte belongs to the padded string: "Start" takes 1 + 5 = 6 bytes, and "Star"
      // takes 1 + 4 = 5, padded to 6.
      size_t nameBytes = 1 + mark[p + 6];
      if (nameBytes & 1) ++nameBytes;
      if (p + 6 + nameBytes > mark.size()) break;
      markers.push_back(m);
      p += 6 + nameBytes;
    }
  }
  // Returns a pointer into `markers`, so the vector must not grow while a result is in use. Each
  // marker remembers its place in `mark`, which lets the update overwrite its position without
  // touching its id or name.
  auto named = [&](const char* a, const char* b2) -> Marker* {
    for (Marker& m : markers)
      if (SameMarkerName(&mark[m.at + 6], a) || SameMarkerName(&mark[m.at + 6], b2)) return &m;
    return nullptr;
  };
  auto byId = [&](int id) -> Marker* {
    for (Marker& m : markers)
      if (m.id == id) return &m;
    return nullptr;
  };
  auto usable = [&](const Marker* m) { return m && m->position >= 0 && m->position <= frames; };
  // Without an INST chunk `inst` is all zeros, so the mode is 0 and no loop is taken.
  const int mode = BE16(inst + 8);
  if (!update) {
    if (instAt >= 0) {
      region0[RF::BaseNote] = inst[0];
      region0[RF::Detune] = inst[1];
    }
    Marker* s = named("Start", "Star");
    Marker* e = named("End  ", "End ");
    // The markers set the region only while it has no length yet; a length already in the record
    // wins over the file.
    if (usable(s) && usable(e) && Get32(region0 + RF::Length) <= 0) {
      int32_t start = s->position;
      int32_t length = (e->position < frames ? e->position + 1 : e->position) - start;
      // An end at or before the start can't describe a region, so the whole file is used.
      if (length <= 0) {
        start = 0;
        length = frames;
      }
      Put32(region0 + RF::Start, static_cast<uint32_t>(start));
      Put32(region0 + RF::Length, static_cast<uint32_t>(length));
    }
    if (instAt >= 0 && (mode == 1 || mode == 2)) {
      Marker* lb = byId(BE16(inst + 10));
      Marker* le = byId(BE16(inst + 12));
      // The loop must span at least two frames, and both ends must lie inside the file; otherwise
      // the region's loop fields stay as they were.
      if (usable(lb) && usable(le) && le->position - lb->position > 1) {
        Put32(region0 + RF::LoopStart, static_cast<uint32_t>(lb->position));
        Put32(region0 + RF::LoopLength, static_cast<uint32_t>(le->position - lb->position));
      }
    }
  } else if (!markers.empty()) {
    const int32_t start = Get32(region0 + RF::Start), length = Get32(region0 + RF::Length);
    if (Marker* s = named("Start", "Star")) PutBE32(&mark[s->at + 2], static_cast<uint32_t>(start));
    if (Marker* e = named("End  ", "End ")) PutBE32(&mark[e->at + 2], static_cast<uint32_t>(start + length));
    const int32_t ls = Get32(region0 + RF::LoopStart), ll = Get32(region0 + RF::LoopLength);
    if (ll > 0 && instAt >= 0) {
      if (Marker* lb = byId(BE16(inst + 10))) PutBE32(&mark[lb->at + 2], static_cast<uint32_t>(ls));
      if (Marker* le = byId(BE16(inst + 12))) PutBE32(&mark[le->at + 2], static_cast<uint32_t>(ls + ll));
    }
    // The marker bytes go back with their length unchanged, so the chunk's size field stays valid
    // and nothing behind it moves.
    WriteAt(record, mark.data(), markAt + 8, static_cast<int32_t>(mark.size()));
  }
  return frames;
}

// ---- WAVE ----------------------------------------------------------------------

int32_t WaveWalk(uint8_t* record, int32_t added, bool update) {
  int64_t end = AF32(record, AF::FileSize);
  uint8_t buf[512];
  int32_t n = static_cast<int32_t>(std::min<int64_t>(512, std::max<int64_t>(end, 0)));
  ReadAt(record, buf, 0, n);
  const int32_t riff = static_cast<int32_t>(LE32(buf + 4));
  if (n < 12 || !Is(buf, "RIFF") || riff <= 0 || !Is(buf + 8, "WAVE")) return -1;
  if (update) {
    PutLE32(buf + 4, static_cast<uint32_t>(riff + added));
    WriteAt(record, buf, 0, 12);
  }
  // Bytes behind the RIFF chunk are not searched: with a stored size of 492 the walk ends at 500,
  // even if the file goes on. The limit comes from the size read before the update added to it.
  end = std::min<int64_t>(end, static_cast<int64_t>(riff) + 8);
  int64_t pos = 12, dataBytes = -1;
  bool haveInst = false, haveSmpl = false;
  uint8_t inst[7] = {}, smpl[60] = {};
  int32_t smplSize = 0;
  int64_t smplAt = -1;
  while (end - pos >= 8) {
    n = static_cast<int32_t>(std::min<int64_t>(512, end - pos));
    ReadAt(record, buf, pos, n);
    const int32_t size = static_cast<int32_t>(LE32(buf + 4));
    // A negative size would step backwards: the walk ends there.
    if (size < 0) break;
    if (Is(buf, "fmt ") && size >= 16) {
      uint8_t* f = buf + 8;
      if (!update) {
        SetAF32(record, AF::Rate, static_cast<int32_t>(LE32(f + 4)));
        SetAF16(record, AF::Channels, static_cast<int16_t>(LE16(f + 2)));
        if (LE16(f) != 1) return -2;
        SetAF16(record, AF::Bits, static_cast<int16_t>(LE16(f + 14)));
      } else {
        const int channels = AF16(record, AF::Channels);
        // The derived fields follow from the record: 16-bit stereo gives 2 x 2 = 4 bytes a frame,
        // and at 44100 that makes 176400 bytes a second.
        const int align = BytesPerSample(AF16(record, AF::Bits)) * channels;
        PutLE16(f + 2, static_cast<uint16_t>(channels));
        PutLE32(f + 4, static_cast<uint32_t>(AF32(record, AF::Rate)));
        PutLE32(f + 8, static_cast<uint32_t>(AF32(record, AF::Rate) * align));
        PutLE16(f + 12, static_cast<uint16_t>(align));
        WriteAt(record, buf, pos, 8 + 16);
      }
    } else if (Is(buf, "data")) {
      if (update) {
        PutLE32(buf + 4, static_cast<uint32_t>(size + added));
        WriteAt(record, buf, pos, 8);
      }
      // A data chunk that claims more than is left is cut to what is there, so a file that was
      // broken off still gives its frames.
      dataBytes = std::min<int64_t>(size, end - pos - 8);
      SetAF32(record, AF::DataOffset, static_cast<int32_t>(pos + 8));
    } else if (Is(buf, "inst") && !haveInst) {
      haveInst = true;
      std::memcpy(inst, buf + 8, 7);
    } else if (Is(buf, "smpl") && !haveSmpl) {
      haveSmpl = true;
      smplAt = pos;
      smplSize = size;
      // The chunk's size is kept beside the bytes because the loop fields count only if the chunk
      // really holds 60 bytes, 36 fixed ones and 24 for the first loop. That test comes after the
      // walk.
      std::memcpy(smpl, buf + 8, 60);
    }
    pos += static_cast<int64_t>(size) + 8;
  }
  if (dataBytes < 0) return -1;
  const int channels = AF16(record, AF::Channels), b = BytesPerSample(AF16(record, AF::Bits));
  if (channels < 1 || b < 1) return -1;
  const int32_t frames = static_cast<int32_t>(dataBytes / b / channels);
  SetAF32(record, AF::Frames, frames);
  uint8_t* region0 = RegionOf(record, 0);
  if (!update) {
    if (haveInst) {
      region0[RF::BaseNote] = inst[0];
      region0[RF::Detune] = inst[1];
    }
    if (haveSmpl) {
      // Runs after the "inst" values were stored, so where both chunks exist the note from "smpl"
      // replaces theirs and the detune is cleared.
      region0[RF::BaseNote] = static_cast<uint8_t>(LE32(smpl + 12));
      region0[RF::Detune] = 0;
      const int32_t loops = static_cast<int32_t>(LE32(smpl + 28));
      const int32_t type = static_cast<int32_t>(LE32(smpl + 40)), start = static_cast<int32_t>(LE32(smpl + 44)),
                    stop = static_cast<int32_t>(LE32(smpl + 48));
      // Only the first loop is used. It must have a known type, a start that isn't negative and a
      // stop behind the start but not beyond the last frame. Start 1000 and stop 5000 give a loop
      // length of 4000.
      if (smplSize >= 60 && loops >= 1 && start >= 0 && stop <= frames && type >= 0 && type <= 2 && stop > start) {
        Put32(region0 + RF::LoopStart, static_cast<uint32_t>(start));
        Put32(region0 + RF::LoopLength, static_cast<uint32_t>(stop - start));
      }
    }
  } else if (haveSmpl && smplSize >= 60 && Get32(region0 + RF::LoopLength) > 0) {
    uint8_t loop[8];
    const int32_t ls = Get32(region0 + RF::LoopStart);
    PutLE32(loop, static_cast<uint32_t>(ls));
    PutLE32(loop + 4, static_cast<uint32_t>(ls + Get32(region0 + RF::LoopLength)));
    // Overwrites just the first loop's start and stop, 8 bytes at offset 44 of the chunk's data,
    // so its type, its play count and any further loops stay.
    WriteAt(record, loop, smplAt + 8 + 44, 8);
  }
  return frames;
}

// ---- Sound Designer I ----------------------------------------------------------

int32_t Sd1(uint8_t* record, int32_t added, bool update) {
  std::vector<uint8_t> h(kSd1HeaderSize);
  ReadAt(record, h.data(), 0, kSd1HeaderSize);
  // The first word of this fixed-size header is its own length, which serves as the format's
  // signature.
  if (BE16(h.data()) != kSd1HeaderSize) return -1;
  uint8_t* region0 = RegionOf(record, 0);
  if (!update) {
    SetAF16(record, AF::Bits, static_cast<int16_t>(BE16(&h[1028])));
    SetAF32(record, AF::Rate, static_cast<int32_t>(BE32(&h[1020])));
    SetAF32(record, AF::DataOffset, kSd1HeaderSize);
    const int b = BytesPerSample(AF16(record, AF::Bits));
    if (b < 1) return -1;
    int32_t frames = (AF32(record, AF::FileSize) - kSd1HeaderSize) / b;
    const int32_t headerBytes = static_cast<int32_t>(BE32(&h[184]));
    // The smaller of two lengths wins, the file's bytes behind the header or the byte count the
    // header states. A stated count of zero or less is ignored.
    if (headerBytes > 0 && headerBytes / b < frames) frames = headerBytes / b;
    frames = std::max(frames, 0);
    SetAF32(record, AF::Frames, frames);
    const int mode = h[1332];
    // Loop points are stored here as bytes, not frames: 1000 at 16 bits means frame 500. The
    // update below multiplies by the sample size again.
    const int32_t ls = static_cast<int32_t>(BE32(&h[752])) / b, le = static_cast<int32_t>(BE32(&h[756])) / b;
    if ((mode == 1 || mode == 2) && ls >= 0 && le <= frames && ls < le) {
      Put32(region0 + RF::LoopStart, static_cast<uint32_t>(ls));
      Put32(region0 + RF::LoopLength, static_cast<uint32_t>(le - ls));
    }
    return frames;
  }
  PutBE32(&h[1020], static_cast<uint32_t>(AF32(record, AF::Rate)));
  PutBE32(&h[184], BE32(&h[184]) + static_cast<uint32_t>(added));
  const int32_t ll = Get32(region0 + RF::LoopLength);
  if (ll > 0) {
    const int b = BytesPerSample(AF16(record, AF::Bits));
    const int32_t ls = Get32(region0 + RF::LoopStart);
    PutBE32(&h[752], static_cast<uint32_t>(ls * b));
    PutBE32(&h[756], static_cast<uint32_t>((ls + ll) * b));
    // A loop mode of 1 or 2 that is already in the file is kept; any other value becomes 1, since
    // the read path would ignore the loop without it.
    if (h[1332] != 1 && h[1332] != 2) h[1332] = 1;
  }
  WriteAt(record, h.data(), 0, kSd1HeaderSize);
  return AF32(record, AF::Frames);
}

int32_t TakeResourceDigit(const FileSpec* spec, int number) {
  char text[256];
  // The value is the second character as a digit, and -1 stands for a missing or too short string.
  // A character that isn't a digit gives a number outside 0 to 9, so callers must check the range.
  if (GetFileStringResource(spec, text, 0x53545220, number) != 0 || std::strlen(text) < 2) return -1;
  return text[1] - '0';
}

}  // namespace

// Rounds up to whole bytes: 12 bits take 2 and 20 bits take 3. The value -32 marks 32-bit floats.
// Zero bits give 0, which callers must refuse before dividing by it.
int BytesPerSample(int bits) { return bits == -32 ? 4 : (bits + 7) / 8; }

void EncodeExtendedRate(uint8_t* out, uint32_t rate, bool fresh) {
  std::memset(out, 0, 10);
  // Zero is written as ten zero bytes. It has to leave here, because the search below would find
  // no set bit to stop at.
  if (rate == 0) return;
  uint64_t mantissa;
  int exponent;
  if (fresh && rate < 65536) {
    // A fresh header uses one fixed exponent for every rate below 65536, with the rate in the top
    // 16 bits of the mantissa. For 44100 this equals the normal form. For 22050 the top mantissa
    // bit stays clear, where the other branch would write exponent 16397 and a shift of 49;
    // DecodeExtendedRate reads both as 22050.
    exponent = 16398;
    mantissa = static_cast<uint64_t>(rate) << 48;
  } else {
    int top = 31;
    while (!(rate & (1u << top))) --top;
    exponent = 16383 + top;
    mantissa = static_cast<uint64_t>(rate) << (63 - top);
  }
  PutBE16(out, static_cast<uint16_t>(exponent));
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<uint8_t>(mantissa >> (56 - 8 * i));
}

bool DecodeExtendedRate(const uint8_t* in, int32_t* rate) {
  const int exponent = BE16(in);  // the sign bit makes it out of range
  uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = mantissa << 8 | in[2 + i];
  // Accepts exponents for values from 1 up to what 31 bits can hold. The shift below then drops
  // any fraction, so 11025.5 becomes 11025. On failure `*rate` is left untouched.
  if (exponent < 16383 || exponent > 16383 + 30) return false;
  const uint64_t value = mantissa >> (63 - (exponent - 16383));
  if (value == 0 || value > 0x7FFFFFFF) return false;
  *rate = static_cast<int32_t>(value);
  return true;
}

int32_t InitAudioFileHeader(uint8_t* buffer, uint32_t type, int32_t frames, int32_t rate, int channels, int bits) {
  // Writes a complete header for `frames` frames and returns its size; a null buffer asks for the
  // size alone. For an unknown type the result is 0 and a given buffer is cleared, so it must have
  // room for kAiffHeaderSize bytes in that case too.
  const int32_t data = frames * BytesPerSample(bits) * channels;
  if (type == kTypeAIFF) {
    if (!buffer) return kAiffHeaderSize;
    std::memset(buffer, 0, kAiffHeaderSize);
    std::memcpy(buffer, "FORM", 4);
    // The samples begin at 496 + 16 = 512, and the FORM size leaves out its own first 8 bytes,
    // hence 504 plus the data.
    PutBE32(buffer + 4, static_cast<uint32_t>(data + 504));
    std::memcpy(buffer + 8, "AIFF", 4);
    std::memcpy(buffer + 12, "COMT", 4);
    // The comment chunk is far longer than its text. It fills the space up to 470 and leaves
    // WriteLoopArea room for markers and a loop without moving the samples.
    PutBE32(buffer + 16, 450);
    PutBE16(buffer + 20, 1);
    static const char kComment[] = "Creator: Quarn Kestrom 7";
    buffer[30] = sizeof kComment - 1;
    std::memcpy(buffer + 31, kComment, sizeof kComment);
    std::memcpy(buffer + 470, "COMM", 4);
    PutBE32(buffer + 474, 18);
    PutBE16(buffer + 478, static_cast<uint16_t>(channels));
    PutBE32(buffer + 480, static_cast<uint32_t>(frames));
    PutBE16(buffer + 484, static_cast<uint16_t>(bits));
    EncodeExtendedRate(buffer + 486, static_cast<uint32_t>(rate), true);
    std::memcpy(buffer + 496, "SSND", 4);
    PutBE32(buffer + 500, static_cast<uint32_t>(data + 8));
    return kAiffHeaderSize;
  }
  if (type == kTypeWAVE) {
    if (!buffer) return kWaveHeaderSize;
    const int align = channels * BytesPerSample(bits);
    std::memcpy(buffer, "RIFF", 4);
    // The header is 44 bytes long and the RIFF size leaves out its first 8, so 36 is added. All 44
    // bytes are set one by one, which is why this branch needs no clearing.
    PutLE32(buffer + 4, static_cast<uint32_t>(data + 36));
    std::memcpy(buffer + 8, "WAVEfmt ", 8);
    PutLE32(buffer + 16, 16);
    PutLE16(buffer + 20, 1);
    PutLE16(buffer + 22, static_cast<uint16_t>(channels));
    PutLE32(buffer + 24, static_cast<uint32_t>(rate));
    PutLE32(buffer + 28, static_cast<uint32_t>(rate * align));
    PutLE16(buffer + 32, static_cast<uint16_t>(align));
    PutLE16(buffer + 34, static_cast<uint16_t>(bits));
    std::memcpy(buffer + 36, "data", 4);
    PutLE32(buffer + 40, static_cast<uint32_t>(data));
    return kWaveHeaderSize;
  }
  if (buffer) std::memset(buffer, 0, kAiffHeaderSize);
  return 0;
}

int32_t AudioFileBytesFor(uint32_t type, int32_t frames, int32_t rate, int channels, int bits) {
  // The null buffer makes the header function return only its size. For 1000 frames of 16-bit
  // stereo the result is that size plus 4000.
  return InitAudioFileHeader(nullptr, type, frames, rate, channels, bits) + frames * (bits / 8) * channels;
}

int32_t ReadAudioFileHeader(uint8_t* record, const void* resourceSpec, int32_t mode) {
  // A negative `mode` silences only the alerts for an unknown type and for a wrong bit depth; a
  // bad WAVE file is still reported. The low 16 bits matter separately: unless they are zero, an
  // Sd2f file's resources are read.
  const bool quiet = mode < 0;
  char name[kAudioFileNameChars + 1];
  NameOf(record, name);
  int32_t size = 0;
  int32_t e = SetReadCache(RefOf(record), &gHeaderCache);
  if (e != 0) {
    SetReadCache(0, nullptr);
    ReportError(e);
    return -1;
  }
  size = gHeaderCache.fileSize;
  SetAF32(record, AF::FileSize, size);
  uint8_t head[16];
  ReadAt(record, head, 0, 16);
  // The contents outrank the type in the record, so a misnamed file is still read correctly. If no
  // signature matches, the record's own type stands, which is the only way an Sd2f file is
  // recognised here.
  uint32_t type = GetU32(record + AF::Type);
  if (Is(head, "FORM") && (Is(head + 8, "AIFF") || Is(head + 8, "AIFC"))) type = kTypeAIFF;
  else if (Is(head, "RIFF") && Is(head + 8, "WAVE")) type = kTypeWAVE;
  else if (head[0] == 0x05 && head[1] == 0x38 && head[2] == 0) type = kTypeSFIL;
  Put32(record + AF::Type, type);
  bool known = type == kTypeAIFF || type == kTypeWAVE || type == kTypeSFIL || type == kTypeSd2f;
  int32_t result = 1;
  if (known) {
    SetAF32(record, AF::DataOffset, 0);
    // Starting values for whatever a header doesn't supply: 16-bit mono at 44100 over the whole
    // file, hence two bytes a frame.
    SetAF32(record, AF::Frames, size / 2);
    SetAF16(record, AF::Bits, 16);
    SetAF16(record, AF::Channels, 1);
    SetAF32(record, AF::Rate, 44100);
    if (type == kTypeSFIL) {
      if (Sd1(record, 0, false) < 0) known = false;
    } else if (type == kTypeAIFF) {
      // An AIFF file without frames is refused here, whereas the other formats pass with a count
      // of zero.
      if (AiffWalk(record, 0, false) < 1) known = false;
    } else if (type == kTypeSd2f) {
      if ((mode & 0xFFFF) != 0 && resourceSpec) {
        const auto* spec = static_cast<const FileSpec*>(resourceSpec);
        int b = TakeResourceDigit(spec, 1000);
        if (b >= 1 && b <= 8) {
          SetAF16(record, AF::Bits, static_cast<int16_t>(8 * b));
          // The frames are first counted as single samples and divided by the channels further
          // down. A file of 400000 bytes with 2 bytes a sample gives 200000, and with 2 channels
          // 100000.
          SetAF32(record, AF::Frames, size / b);
        }
        char text[256];
        if (GetFileStringResource(spec, text, 0x53545220, 1001) == 0) {
          text[5] = 0;
          int32_t rate = 0;
          ParseDecimal(text, &rate);
          SetAF32(record, AF::Rate, rate > 0 ? rate : 44100);
        }
        int c = TakeResourceDigit(spec, 1002);
        if (c >= 2 && c <= 8) {
          SetAF16(record, AF::Channels, static_cast<int16_t>(c));
          SetAF32(record, AF::Frames, AF32(record, AF::Frames) / c);
        }
      }
    } else {
      int32_t w = WaveWalk(record, 0, false);
      if (w == -2) {
        // The cache is detached on the early exits as well; otherwise it would stay tied to this
        // file's reference after the function has returned.
        SetReadCache(0, nullptr);
        AlertFormat(1, quiet ? "[1][The file \"@\" seems to be damaged.][Ok]"
                             : "[1][\"@\"|is not a standard|PCM Wave format|audio file.][Ok]",
                    {name});
        return -1;
      }
      if (w < 0) {
        SetReadCache(0, nullptr);
        AlertFormat(1, "[1][The file \"@\" seems to be damaged.][Ok]", {name});
        return -1;
      }
    }
  }
  if (!known) {
    SetAF16(record, AF::Bits, 8);
    if (!quiet) AlertFormat(1, "[1][\"@\"|What kind of file is this?][Ok]", {name});
    // Only 16-bit files are accepted in the end. The record keeps the depth that was found,
    // although the result is -1.
    result = -1;
  } else if (AF16(record, AF::Bits) != 16) {
    if (!quiet)
      AlertFormat(1, "[1][The audiofile|\"@\"|has a % bit format|and can't be used.|][Cancel]",
                  {name, AF16(record, AF::Bits)});
    result = -1;
  }
  SetReadCache(0, nullptr);
  return result;
}

int32_t UpdateAudioFileHeader(uint8_t* record, int32_t addedBytes) {
  // The size is taken afresh because the file may have grown since its header was read, and the
  // walkers use it as their limit. If the cache can't be attached, the record's old size is used.
  if (SetReadCache(RefOf(record), &gHeaderCache) == 0) SetAF32(record, AF::FileSize, gHeaderCache.fileSize);
  const uint32_t type = GetU32(record + AF::Type);
  if (type == kTypeAIFF) AiffWalk(record, addedBytes, true);
  else if (type == kTypeWAVE) WaveWalk(record, addedBytes, true);
  else if (type == kTypeSFIL) Sd1(record, addedBytes, true);
  else if (type == kTypeSd2f) {
    const int b = BytesPerSample(AF16(record, AF::Bits));
    if (b > 0) {
      // This type has no header to patch, so the frames follow from the file size alone. New
      // samples must therefore be in the file before this is called.
      int32_t frames = AF32(record, AF::FileSize) / b;
      if (AF16(record, AF::Channels) == 2) frames /= 2;
      SetAF32(record, AF::Frames, frames);
    }
  }
  SetReadCache(0, nullptr);
  return 0;
}

int32_t RewriteAiffChannels(uint8_t* record) {
  const int64_t fileSize = AF32(record, AF::FileSize);
  // Looks for COMM from chunk to chunk and replaces just its 2-byte channel count. The result is
  // the write's error code, or -1 when there is no such chunk.
  for (int64_t pos = 12; fileSize - pos >= 8;) {
    uint8_t head[10];
    if (int32_t e = ReadAt(record, head, pos, 10)) return e;
    const int32_t size = static_cast<int32_t>(BE32(head + 4));
    if (size < 0) break;
    if (Is(head, "COMM")) {
      PutBE16(head + 8, static_cast<uint16_t>(AF16(record, AF::Channels)));
      return WriteAt(record, head + 8, pos + 8, 2);
    }
    pos += static_cast<int64_t>(size) + 8;
  }
  return -1;
}

int32_t AppendSmplChunk(uint8_t* out, int32_t regionStart, int32_t regionLength, int32_t loopStart,
                        int32_t loopLength, int unityNote, int32_t rate, int16_t fileRef) {
  // A loop that leaves the region is dropped, and the chunk is then written in its short form. The
  // sums are made in 64 bits so that large positions can't wrap and pass the test.
  const bool loop = loopLength > 0 && loopStart >= regionStart &&
                    static_cast<int64_t>(loopStart) + loopLength <= static_cast<int64_t>(regionStart) + regionLength;
  uint8_t c[kSmplChunkWithLoop] = {};
  std::memcpy(c, "smpl", 4);
  PutLE32(c + 4, loop ? 60 : 36);
  // The sample period in nanoseconds, cut to a whole number: 1000000000 / 44100 gives 22675.
  PutLE32(c + 16, rate > 0 ? static_cast<uint32_t>(1000000000 / rate) : 0);
  PutLE32(c + 20, static_cast<uint32_t>(unityNote));
  PutLE32(c + 36, loop ? 1 : 0);
  if (loop) {
    PutLE32(c + 52, static_cast<uint32_t>(loopStart));
    PutLE32(c + 56, static_cast<uint32_t>(loopStart + loopLength));
  }
  const int32_t bytes = loop ? kSmplChunkWithLoop : kSmplChunkNoLoop;
  if (out) std::memcpy(out, c, static_cast<size_t>(bytes));
  if (fileRef) {
    uint8_t head[8];
    if (FSReadAt(fileRef, head, 0, 8) == 0 && Is(head, "RIFF")) {
      const uint32_t riff = LE32(head + 4);
      // The chunk goes right behind the end that the RIFF size states, and the size is raised only
      // after that write succeeded. A failed write thus leaves a header that still describes the
      // old contents. The function returns the chunk's size either way.
      if (FSWriteAt(fileRef, c, static_cast<int32_t>(riff + 8), bytes) == 0) {
        PutLE32(head + 4, riff + static_cast<uint32_t>(bytes));
        FSWriteAt(fileRef, head, 0, 8);
      }
    }
  }
  return bytes;
}

// ---- Sample data ---------------------------------------------------------------

void SwapSampleBytes(void* buffer, int32_t bytes, int bits) {
  auto* p = static_cast<uint8_t*>(buffer);
  // Each conversion undoes itself when applied twice, and WriteFrames depends on that to restore
  // the caller's buffer. Bytes left over after the last whole sample are not touched, nor is data
  // of any other depth.
  if (bits == 8) {
    for (int32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(p[i] - 128);
  } else if (bits == 16) {
    for (int32_t i = 0; i + 1 < bytes; i += 2) std::swap(p[i], p[i + 1]);
  } else if (bits == 24) {
    for (int32_t i = 0; i + 2 < bytes; i += 3) std::swap(p[i], p[i + 2]);
  } else if (bits == 32 || bits == -32) {
    for (int32_t i = 0; i + 3 < bytes; i += 4) {
      std::swap(p[i], p[i + 3]);
      std::swap(p[i + 1], p[i + 2]);
    }
  }
}

bool FileFormDiffers(const uint8_t* record) {
  const uint32_t type = GetU32(record + AF::Type);
  // The three big-endian types need converting. WAVE data already lies as it does in memory,
  // except for 8 bits, which the file stores unsigned.
  return type == kTypeAIFF || type == kTypeSFIL || type == kTypeSd2f || (type == kTypeWAVE && AF16(record, AF::Bits) == 8);
}

namespace {

// One memory-form sample as a 32-bit value, its top bits the sample.
int32_t SampleAt(const uint8_t* p, int bits) {
  switch (bits) {
    case 8: return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24);
    case 16: return static_cast<int32_t>(static_cast<uint32_t>(LE16(p)) << 16);
    case 24: return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (p[1] << 16) | (static_cast<uint32_t>(p[2]) << 24));
    case -32: {
      float f;
      std::memcpy(&f, p, 4);
      // Full scale 1.0 would become 2147483648, one more than the integer can hold, so the second
      // clamp brings it down to 2147483647.
      double v = std::clamp(static_cast<double>(f), -1.0, 1.0) * 2147483648.0;
      return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
    }
    default: return static_cast<int32_t>(LE32(p));
  }
}

void PutSample(uint8_t* p, int bits, int32_t v) {
  // Keeps the top bits and cuts the rest without rounding. The 24-bit sample 0x123456 arrives as
  // 0x12345600 and leaves as 0x1234 at 16 bits.
  const auto u = static_cast<uint32_t>(v);
  switch (bits) {
    case 8: p[0] = static_cast<uint8_t>(u >> 24); break;
    case 16: PutLE16(p, static_cast<uint16_t>(u >> 16)); break;
    case 24:
      p[0] = static_cast<uint8_t>(u >> 8);
      p[1] = static_cast<uint8_t>(u >> 16);
      p[2] = static_cast<uint8_t>(u >> 24);
      break;
    case -32: {
      float f = static_cast<float>(v / 2147483648.0);
      std::memcpy(p, &f, 4);
      break;
    }
    default: PutLE32(p, u);
  }
}

void ConvertSamples(uint8_t* to, int toBits, const uint8_t* from, int fromBits, int32_t count, int stride,
                    int offset) {
  // `stride` and `offset` count samples, not bytes: stride 2 with offset 1 picks the second
  // channel of a stereo buffer. The output is packed without gaps.
  const int fb = BytesPerSample(fromBits), tb = BytesPerSample(toBits);
  for (int32_t i = 0; i < count; ++i)
    PutSample(to + i * tb, toBits, SampleAt(from + (i * stride + offset) * fb, fromBits));
}

constexpr int32_t kOwnBuffer = 3072;

// The work buffer of a converting transfer: the scratch block when it can
// be had, else a buffer of its own.
struct WorkBuffer {
  uint8_t* data = nullptr;
  int32_t size = 0;
  std::vector<uint8_t> own;
  explicit WorkBuffer(int32_t needed) {
    // Tries the full size first, then 24576 bytes, then the small vector, so `size` may be less
    // than was asked for and callers must work in blocks. In the last case `data` points into
    // `own`, so the struct must not be copied.
    if ((data = reinterpret_cast<uint8_t*>(SetScratchSize(needed)))) {
      size = needed;
    } else if ((data = reinterpret_cast<uint8_t*>(SetScratchSize(24576)))) {
      size = 24576;
    } else {
      own.resize(kOwnBuffer);
      data = own.data();
      size = kOwnBuffer;
    }
  }
};

}  // namespace

int32_t SampleReadAt(const uint8_t* record, void* buffer, int32_t offset, int32_t bytes) {
  if (RefOf(record) == 0) {
    // A closed file delivers silence along with the error, so a caller that ignores the result
    // doesn't play old buffer contents.
    if (bytes > 0) std::memset(buffer, 0, static_cast<size_t>(bytes));
    return fnOpnErr;
  }
  return FSReadAt(RefOf(record), buffer, offset, bytes);
}

int32_t SampleWriteAt(const uint8_t* record, const void* buffer, int32_t offset, int32_t bytes) {
  if (RefOf(record) == 0) return fnOpnErr;
  return FSWriteAt(RefOf(record), buffer, offset, bytes);
}

int32_t ReadFrames(uint8_t* record, void* buffer, int32_t frame, int32_t count, int bits, int channel) {
  if (count < 0) return paramErr;
  if (count == 0) return 0;
  const int fileBits = AF16(record, AF::Bits), channels = AF16(record, AF::Channels);
  const int fb = BytesPerSample(fileBits);
  if (fb < 1 || channels < 1) return paramErr;
  const bool swap = FileFormDiffers(record);
  // The position is worked out in 64 bits. With data at 512, frame 100 of a 16-bit stereo file
  // lies at 512 + 100 x 2 x 2 = 912.
  const int64_t base = static_cast<int64_t>(AF32(record, AF::DataOffset)) + static_cast<int64_t>(frame) * fb * channels;
  auto* out = static_cast<uint8_t*>(buffer);
  // Mono data of the wanted depth goes straight into the caller's buffer and needs no work buffer.
  if (bits == fileBits && channels == 1) {
    int32_t e = SampleReadAt(record, out, static_cast<int32_t>(base), count * fb);
    if (swap) SwapSampleBytes(out, count * fb, fileBits);
    return e;
  }
  const int frameBytes = fb * channels;
  const int tb = BytesPerSample(bits);
  WorkBuffer work(count * frameBytes);
  // At least one frame a pass, or the loop would never end. A 24576-byte buffer holds 6144 frames
  // of 16-bit stereo.
  const int32_t block = std::max(work.size / frameBytes, 1);
  const int pick = channels == 2 && channel == 2 ? 1 : 0;
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(block, count - done);
    int32_t e = SampleReadAt(record, work.data, static_cast<int32_t>(base + static_cast<int64_t>(done) * frameBytes),
                             n * frameBytes);
    if (e) {
      // After a read error, the part not yet delivered is silenced; frames from earlier blocks
      // remain.
      std::memset(out + static_cast<int64_t>(done) * tb, 0, static_cast<size_t>(count - done) * tb);
      return e;
    }
    if (swap) SwapSampleBytes(work.data, n * frameBytes, fileBits);
    if (channels == 2 && fileBits == 16 && bits == 16) ExtractChannel16(out + done * tb, work.data, n, 16, pick + 1);
    else ConvertSamples(out + done * tb, bits, work.data, fileBits, n, channels, pick);
    done += n;
  }
  return 0;
}

int32_t WriteFrames(uint8_t* record, const void* buffer, int32_t frame, int32_t count, int bits, int channel) {
  if (count < 0) return paramErr;
  if (count == 0) return 0;
  const int fileBits = AF16(record, AF::Bits), channels = AF16(record, AF::Channels);
  const int fb = BytesPerSample(fileBits);
  if (fb < 1 || channels < 1) return paramErr;
  const bool swap = FileFormDiffers(record);
  const int64_t base = static_cast<int64_t>(AF32(record, AF::DataOffset)) + static_cast<int64_t>(frame) * fb * channels;
  const auto* in = static_cast<const uint8_t*>(buffer);
  if (bits == fileBits && channels == 1) {
    // Converted to file form and back: the caller's buffer stays as it was.
    auto* mutableIn = const_cast<uint8_t*>(in);
    // The buffer is changed in place despite its const type, so it must lie in writable memory and
    // nobody else may read it during the call. It is turned back even when the write fails.
    if (swap) SwapSampleBytes(mutableIn, count * fb, fileBits);
    int32_t e = SampleWriteAt(record, in, static_cast<int32_t>(base), count * fb);
    if (swap) SwapSampleBytes(mutableIn, count * fb, fileBits);
    return e;
  }
  // The stereo path copies samples without converting their depth, so both depths have to be
  // equal.
  if (channels == 2 && bits != fileBits) return paramErr;
  const int frameBytes = fb * channels;
  const int tb = BytesPerSample(bits);
  WorkBuffer work(count * frameBytes);
  const int32_t block = std::max(work.size / frameBytes, 1);
  const int pick = channel == 2 ? 1 : 0;
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(block, count - done);
    const int32_t at = static_cast<int32_t>(base + static_cast<int64_t>(done) * frameBytes);
    if (channels == 2) {
      // One channel can't be written alone, since the two alternate in the file. The block is
      // read, one channel replaced and the whole written back, which means that the frames must
      // already exist. An error stops the transfer with the earlier blocks already written.
      if (int32_t e = SampleReadAt(record, work.data, at, n * frameBytes)) return e;
      if (swap) SwapSampleBytes(work.data, n * frameBytes, fileBits);
      if (fileBits == 16) {
        InsertChannel16(work.data, in + done * tb, n, 16, pick + 1);
      } else {
        for (int32_t i = 0; i < n; ++i)
          std::memcpy(work.data + (i * 2 + pick) * fb, in + (done + i) * tb, static_cast<size_t>(fb));
      }
    } else {
      ConvertSamples(work.data, fileBits, in + done * tb, bits, n, 1, 0);
    }
    if (swap) SwapSampleBytes(work.data, n * frameBytes, fileBits);
    if (int32_t e = SampleWriteAt(record, work.data, at, n * frameBytes)) return e;
    done += n;
  }
  return 0;
}

void CloseAudioFile(uint8_t* record) {
  if (int16_t ref = RefOf(record)) {
    FSClose(ref);
    // Zero marks the record as closed: a second close does nothing, and the sample transfers above
    // answer with fnOpnErr.
    SetAF16(record, AF::FileRef, 0);
  }
}

int32_t OpenAudioFileForRead(uint8_t* record) {
  // A file that is already open counts as success and keeps its reference, so a repeated call
  // doesn't open it twice.
  if (RefOf(record) != 0) return 0;
  FileSpec spec;
  char folder[kAudioFolderChars + 1], name[kAudioFileNameChars + 1];
  std::memcpy(folder, record + AF::Folder, kAudioFolderChars);
  folder[kAudioFolderChars] = 0;
  NameOf(record, name);
  MakeFileSpec(AF16(record, AF::Drive), folder, name, &spec);
  FileRef ref = 0;
  int32_t e = FSpOpenRead(&spec, &ref);
  if (e == 0) SetAF16(record, AF::FileRef, ref);
  return e;
}

void ExtractChannel16(void* out, const void* interleaved, int32_t frames, int bits, int channel) {
  // Other depths leave the output untouched without an error, so callers must check for 16 bits
  // first. Channel 2 means the second sample of each pair, and any other number the first.
  if (bits != 16) return;
  const auto* in = static_cast<const int16_t*>(interleaved) + (channel == 2 ? 1 : 0);
  auto* o = static_cast<int16_t*>(out);
  for (int32_t i = 0; i < frames; ++i) std::memcpy(o + i, in + 2 * i, 2);
}

void InsertChannel16(void* interleaved, const void* data, int32_t frames, int bits, int channel) {
  if (bits != 16) return;
  auto* o = static_cast<int16_t*>(interleaved) + (channel == 2 ? 1 : 0);
  const auto* in = static_cast<const int16_t*>(data);
  // Writes every second sample only, so the other channel's data must already be in the buffer.
  for (int32_t i = 0; i < frames; ++i) std::memcpy(o + 2 * i, in + i, 2);
}

