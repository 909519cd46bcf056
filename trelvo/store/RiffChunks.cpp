/*
 * Builds and walks RIFF structures on an open mmio file. The writer puts each header down with a
 * size of zero and pushes its offset on a stack, and End pops that offset and fills in the size,
 * in the held bytes or in the file. A failed step clears ok_, after which the later steps fail as
 * well. The reader starts with OpenForm, which sets up the form's chunk record, and then repeats
 * Next and Leave, with ReadRecord or ReadAt in between for the contents. One counter shared by the
 * writers simulates a full disk.
 */
#include "trelvo/store/RiffChunks.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "host/base/Format.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PartFiles.h"

namespace {

// Bytes that may still be written before the simulated failure; a negative value means no limit.
std::atomic<LONGLONG> gWritesLeft{-1};

// The part of a write that the injected fault lets through.
LONG AllowedBytes(LONG bytes) {
  // With 10 bytes left and 12 asked for, this returns 10 and leaves 0, so the next write gets
  // nothing.
  LONGLONG left = gWritesLeft.load();
  if (left < 0) return bytes;
  LONG allowed = static_cast<LONG>(std::min<LONGLONG>(left, bytes));
  gWritesLeft.store(left - allowed);
  return allowed;
}

// Positions beyond 0x7FFFFFFF are refused because mmio offsets are signed 32-bit values; a short
// read counts as a failure.
bool ReadHeader(HMMIO file, LONGLONG pos, BYTE* header, LONG n) {
  if (pos < 0 || pos > 0x7FFFFFFF) return false;
  if (mmioSeek(file, static_cast<LONG>(pos), SEEK_SET) != pos) return false;
  return mmioRead(file, reinterpret_cast<HPSTR>(header), n) == n;
}

}  // namespace

// The field is cleared first, so a null text leaves it all zero; "abcdef" in a field of 4 is
// stored as "abc" and a NUL.
void PutText(BYTE* p, size_t n, const char* text) {
  std::memset(p, 0, n);
  if (!text || n == 0) return;
  size_t len = std::min(std::strlen(text), n - 1);
  std::memcpy(p, text, len);
}

// The field need not hold a terminator: 8 characters without a NUL, read into 5 bytes, give 4
// characters and the added NUL.
void GetText(const BYTE* p, size_t n, char* out, size_t outSize) {
  if (!out || outSize == 0) return;
  size_t len = 0;
  while (len < n && p[len]) ++len;
  len = std::min(len, outSize - 1);
  std::memcpy(out, p, len);
  out[len] = '\0';
}

bool RiffWriter::Fail() {
  ok_ = false;
  return false;
}

namespace {

// Pieces up to this size are gathered; the gathered bytes are written once
// they reach it.
constexpr size_t kHeldBytes = 256 * 1024;

void PutLe32(char* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

// The result of this flush is lost, so a caller that must know of a failure relies on the End of
// the outermost form, which flushes too.
RiffWriter::~RiffWriter() { Flush(); }

// A failed seek yields -1, which Create turns into a failed step.
LONGLONG RiffWriter::Position() {
  // With nothing held the file says where it is: others may have written it.
  if (held_.empty()) heldAt_ = mmioSeek(file_, 0, SEEK_CUR);
  return heldAt_ + static_cast<LONGLONG>(held_.size());
}

// The held bytes are dropped even after a short write and are not tried again; the steps that call
// this mark the writer failed instead.
bool RiffWriter::Flush() {
  if (held_.empty()) return true;
  const LONG n = static_cast<LONG>(held_.size());
  const bool whole = MyMmioWrite(file_, held_.data(), n, name_, report_) == n;
  heldAt_ += n;
  held_.clear();
  return whole;
}

bool RiffWriter::Create(FOURCC id, FOURCC type, LONG header) {
  if (!ok_) return false;
  // The header counts as written bytes for the injected fault.
  if (AllowedBytes(header) != header) {
    // A header is written whole or not at all: the bytes held before it still go out, the header
    // itself does not.
    ReportShortWrite(header, 0);
    Flush();
    return Fail();
  }
  const LONGLONG at = Position();
  if (at < 0 || at + header > 0x7FFFFFFF) return Fail();
  char bytes[12];
  PutLe32(bytes, id);
  PutLe32(bytes + 4, 0);
  PutLe32(bytes + 8, type);
  // An 8-byte header takes id and size only, and the type behind them is left off.
  held_.append(bytes, static_cast<size_t>(header));
  open_.push_back(at);
  // Without gathering nothing stays held after a step, so the caller may write to the file itself
  // between two steps.
  if ((!gather_ || held_.size() >= kHeldBytes) && !Flush()) return Fail();
  return true;
}

bool RiffWriter::BeginForm(FOURCC formType) { return Create(FOURCC_RIFF, formType, 12); }

bool RiffWriter::BeginList(FOURCC listType) { return Create(FOURCC_LIST, listType, 12); }

bool RiffWriter::BeginChunk(FOURCC id) { return Create(id, 0, 8); }

bool RiffWriter::Write(const void* data, LONG bytes) {
  if (!ok_) return false;
  // An empty write succeeds, which lets Chunk make a chunk without data.
  if (bytes <= 0) return true;
  LONG allowed = AllowedBytes(bytes);
  if (allowed == bytes) {
    if (Position() + bytes > 0x7FFFFFFF) return Fail();
    // With 200 KiB held, a piece of 100 KiB does not fit: the held bytes are written first and the
    // piece directly after them, which keeps the order.
    if (gather_ && held_.size() + static_cast<size_t>(bytes) <= kHeldBytes) {
      held_.append(static_cast<const char*>(data), static_cast<size_t>(bytes));
      return true;
    }
    if (!Flush()) return Fail();
    if (MyMmioWrite(file_, data, bytes, name_, report_) != bytes) return Fail();
    heldAt_ += bytes;
    return true;
  }
  // The injected fault: part of the data reaches the file, as on a full disk.
  if (!Flush()) return Fail();
  // mmioWrite returns -1 on failure, which is reported as 0 bytes written.
  LONG put = allowed > 0 ? mmioWrite(file_, static_cast<const char*>(data), allowed) : 0;
  ReportShortWrite(bytes, put < 0 ? 0 : put);
  return Fail();
}

void RiffWriter::ReportShortWrite(LONG requested, LONG written) {
  if (report_) ReportWriteError(name_, requested, written);
}

// An End without an open chunk also marks the writer failed.
bool RiffWriter::End() {
  if (!ok_ || open_.empty()) return Fail();
  const LONGLONG header = open_.back();
  open_.pop_back();
  // A header at 100 with 5 data bytes ends at 113, so the size is 5, and the pad byte puts the
  // next header at 114. When nothing is held, Position also refreshes heldAt_, which the pad byte
  // pushed below needs.
  const LONGLONG size = Position() - (header + 8);
  // An odd size is padded to a word.
  if (size & 1) held_.push_back('\0');
  if ((!gather_ || held_.size() >= kHeldBytes) && !Flush()) return Fail();
  char bytes[4];
  PutLe32(bytes, static_cast<DWORD>(size));
  // Headers are appended and flushed whole, so the size field is either completely held or
  // completely in the file.
  if (!held_.empty() && header + 4 >= heldAt_) {
    std::memcpy(&held_[static_cast<size_t>(header + 4 - heldAt_)], bytes, 4);
  } else {
    // The header has reached the file: its size is written there.
    if (!Flush()) return Fail();
    // The end is remembered because the next chunk must be appended there after the seek back to
    // the header.
    const LONGLONG end = heldAt_;
    if (mmioSeek(file_, static_cast<LONG>(header + 4), SEEK_SET) != header + 4 ||
        MyMmioWrite(file_, bytes, 4, name_, report_) != 4 || mmioSeek(file_, static_cast<LONG>(end), SEEK_SET) != end)
      return Fail();
  }
  // The whole form is written once its last chunk ends.
  if (open_.empty() && !Flush()) return Fail();
  return true;
}

bool RiffWriter::Chunk(FOURCC id, const void* data, LONG bytes) {
  return BeginChunk(id) && Write(data, bytes) && End();
}

// Offsets are 64-bit, so a stored size near 4 GiB cannot wrap round and pass the comparison with
// the end.
bool RiffReader::CheckList(LONGLONG start, LONGLONG end, int depth, int maxDepth, FOURCC opaque) {
  LONGLONG pos = start;
  while (pos + 8 <= end) {
    BYTE header[12];
    if (!ReadHeader(file_, pos, header, 8)) return false;
    FOURCC id = GetLe32(header);
    LONGLONG size = GetLe32(header + 4);
    LONGLONG data = pos + 8;
    if (data + size > end) return false;
    if (id == FOURCC_LIST) {
      if (size < 4) return false;
      if (!ReadHeader(file_, data, header + 8, 4)) return false;
      FOURCC type = GetLe32(header + 8);
      if (type != opaque) {
        // The form has depth 0: with a maxDepth of 1, a list in the form passes and a list inside
        // that one fails. This also bounds the recursion.
        if (depth + 1 > maxDepth) return false;
        if (!CheckList(data + 4, data + size, depth + 1, maxDepth, opaque)) return false;
      }
    }
    // A last chunk of odd size without its pad byte moves pos one past the end, which simply ends
    // the loop.
    pos = data + size + (size & 1);
  }
  // A pad byte (or a few stray bytes) may end a list.
  return true;
}

bool RiffReader::OpenForm(FOURCC formType, MMCKINFO* form, int maxDepth, FOURCC opaque) {
  if (!file_ || !form) return false;
  LONG size = mmioSeek(file_, 0, SEEK_END);
  if (size < 12) return false;
  fileSize_ = size;
  BYTE header[12];
  if (!ReadHeader(file_, 0, header, 12)) return false;
  if (GetLe32(header) != FOURCC_RIFF || GetLe32(header + 8) != formType) return false;
  LONGLONG formSize = GetLe32(header + 4);
  // A negative maxDepth skips the structure check. A file of 1000 bytes whose form claims 5000 is
  // then taken with a form size of 992.
  if (maxDepth < 0) {
    // Taken as it is: a form that claims more than the file holds ends with the file.
    formSize = std::min<LONGLONG>(formSize, fileSize_ - 8);
  } else if (formSize < 4 || 8 + formSize > fileSize_ || !CheckList(12, 8 + formSize, 0, maxDepth, opaque)) {
    return false;
  }
  if (formSize < 4) return false;
  form->ckid = FOURCC_RIFF;
  form->cksize = static_cast<DWORD>(formSize);
  form->fccType = formType;
  // The data of a form begins with its type at byte 8, so Rewind adds 4 and arrives at the first
  // chunk at byte 12.
  form->dwDataOffset = 8;
  form->dwFlags = 0;
  return Rewind(*form);
}

bool RiffReader::Rewind(const MMCKINFO& parent) {
  LONG at = static_cast<LONG>(parent.dwDataOffset + 4);
  return mmioSeek(file_, at, SEEK_SET) == at;
}

// The file must stand on a chunk header, as Rewind and Leave put it. A false result does not tell
// the end of the parent from a broken chunk.
bool RiffReader::Next(const MMCKINFO& parent, MMCKINFO* chunk) {
  *chunk = MMCKINFO{};
  // Read straight from the file: the walk stays inside the parent, and a
  // chunk that runs past it ends the walk as a broken file.
  const LONGLONG end = static_cast<LONGLONG>(parent.dwDataOffset) + parent.cksize;
  const LONG pos = mmioSeek(file_, 0, SEEK_CUR);
  if (pos < 0 || pos + 8LL > end) return false;
  BYTE header[12];
  if (mmioRead(file_, reinterpret_cast<HPSTR>(header), 8) != 8) return false;
  const FOURCC id = GetLe32(header);
  const DWORD size = GetLe32(header + 4);
  const LONGLONG data = pos + 8LL;
  if (data + size > end) return false;
  const bool container = id == FOURCC_RIFF || id == FOURCC_LIST;
  // Reading the type leaves the file at the first chunk inside the list, the place Rewind would go
  // to.
  if (container) {
    if (size < 4 || mmioRead(file_, reinterpret_cast<HPSTR>(header + 8), 4) != 4) return false;
    chunk->fccType = GetLe32(header + 8);
  }
  chunk->ckid = id;
  chunk->cksize = size;
  chunk->dwDataOffset = static_cast<DWORD>(data);
  return true;
}

// The target comes from the chunk record and not from the file position, so it holds after partial
// reads or a walk through a nested list.
bool RiffReader::Leave(MMCKINFO* chunk) {
  const LONGLONG next = static_cast<LONGLONG>(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
  if (next > 0x7FFFFFFF) return false;
  return mmioSeek(file_, static_cast<LONG>(next), SEEK_SET) == next;
}

// A stored record of 60 bytes read with a layout of 100 fills the first 60 and leaves the other 40
// untouched.
bool RiffReader::ReadRecord(const MMCKINFO& chunk, void* record, LONG layout) {
  LONG n = static_cast<LONG>(std::min<DWORD>(chunk.cksize, static_cast<DWORD>(layout)));
  return ReadAt(chunk, 0, record, n);
}

bool RiffReader::ReadAt(const MMCKINFO& chunk, LONG offset, void* out, LONG bytes) {
  if (bytes == 0) return true;
  if (offset < 0 || bytes < 0 || static_cast<LONGLONG>(offset) + bytes > chunk.cksize) return false;
  LONG at = static_cast<LONG>(chunk.dwDataOffset + offset);
  if (mmioSeek(file_, at, SEEK_SET) != at) return false;
  return mmioRead(file_, static_cast<HPSTR>(out), bytes) == bytes;
}

namespace project_file_test {
// The limit stays in force once used up, so later writes keep failing until a new value is set.
void FailWritesAfter(LONGLONG bytes) { gWritesLeft.store(bytes); }
}  // namespace project_file_test
