// The chunk layer under the program's RIFF files: little-endian fields of
// fixed-layout records, a writer that creates forms, lists and chunks on an
// open multimedia file and stops at the first failing step, and a reader
// that walks the chunks of a list without ever leaving it, reads fixed
// records as the smaller of their stored and their layout size, and checks
// the whole structure of a form before anything is taken from it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

constexpr FOURCC MakeFourcc(const char (&id)[5]) {
  return static_cast<FOURCC>(static_cast<BYTE>(id[0])) | (static_cast<FOURCC>(static_cast<BYTE>(id[1])) << 8) |
         (static_cast<FOURCC>(static_cast<BYTE>(id[2])) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(id[3])) << 24);
}

// Fields of records as they are stored: little-endian, texts NUL-terminated.
inline void PutLe16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
inline void PutLe32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
inline void PutLe64(BYTE* p, LONGLONG v) {
  auto u = static_cast<unsigned long long>(v);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<BYTE>(u >> (8 * i));
}
inline void PutFloat(BYTE* p, float v) {
  DWORD w;
  std::memcpy(&w, &v, 4);
  PutLe32(p, w);
}
inline void PutDouble(BYTE* p, double v) {
  LONGLONG w;
  std::memcpy(&w, &v, 8);
  PutLe64(p, w);
}
inline WORD GetLe16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD GetLe32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
inline LONG GetLe32s(const BYTE* p) { return static_cast<LONG>(GetLe32(p)); }
inline LONGLONG GetLe64(const BYTE* p) {
  unsigned long long u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
  return static_cast<LONGLONG>(u);
}
inline float GetFloat(const BYTE* p) {
  DWORD w = GetLe32(p);
  float v;
  std::memcpy(&v, &w, 4);
  return v;
}
inline double GetDouble(const BYTE* p) {
  LONGLONG w = GetLe64(p);
  double v;
  std::memcpy(&v, &w, 8);
  return v;
}
// A text field of n bytes: at most n - 1 characters, the rest zero.
void PutText(BYTE* p, size_t n, const char* text);
// Copies a text field of n bytes into out (size outSize), always terminated.
void GetText(const BYTE* p, size_t n, char* out, size_t outSize);

// Writes one RIFF structure on an open file. Every step after a failed one
// fails too; a short write shows the write-error message of the file layer
// when `report` is set.
class RiffWriter {
 public:
  RiffWriter(HMMIO file, const char* name, int report) : file_(file), name_(name), report_(report) {}
  // Whatever is still held reaches the file.
  ~RiffWriter();
  RiffWriter(const RiffWriter&) = delete;
  RiffWriter& operator=(const RiffWriter&) = delete;

  bool BeginForm(FOURCC formType);
  bool BeginList(FOURCC listType);
  bool BeginChunk(FOURCC id);
  bool Write(const void* data, LONG bytes);
  // Leaves the innermost open form, list or chunk (its size is written and
  // an odd size padded).
  bool End();
  // A whole chunk.
  bool Chunk(FOURCC id, const void* data, LONG bytes);
  bool Ok() const { return ok_; }
  // Marks the writer failed (a step that is not a write failed).
  bool Fail();
  HMMIO File() const { return file_; }
  const char* Name() const { return name_; }
  // Small pieces are then gathered and reach the file in large writes, for
  // a writer whose file is written through this object alone.
  void GatherSmallWrites() { gather_ = true; }

 private:
  // A header of 8 bytes (id, size) or 12 (and the list type).
  bool Create(FOURCC id, FOURCC type, LONG header);
  // The write-error message of the file layer, when errors are reported.
  void ReportShortWrite(LONG requested, LONG written);
  // Where the next byte goes in the file (the held bytes counted).
  LONGLONG Position();
  // Hands the held bytes to the file.
  bool Flush();

  HMMIO file_;
  const char* name_;
  int report_;
  bool ok_ = true;
  bool gather_ = false;
  // The file offsets of the open chunks' headers.
  std::vector<LONGLONG> open_;
  // The gathered bytes; the sizes of chunks whose headers are still held
  // are filled in here.
  std::string held_;
  LONGLONG heldAt_ = -1;  // the file offset of held_'s first byte
};

// Walks the chunks of a RIFF file read through an open file.
class RiffReader {
 public:
  explicit RiffReader(HMMIO file) : file_(file) {}

  // Rewinds, finds the RIFF form of the type at the start of the file and
  // checks its structure: every chunk and list lies inside its parent and
  // inside the file, and lists nest no deeper than `maxDepth` (the content
  // of lists of the type `opaque` is not looked into). False when there is
  // no such form or its structure is broken.
  bool OpenForm(FOURCC formType, MMCKINFO* form, int maxDepth, FOURCC opaque);
  // Positions the file at the first chunk of a list or form.
  bool Rewind(const MMCKINFO& parent);
  // The next chunk of the parent at the file position; false at the end.
  bool Next(const MMCKINFO& parent, MMCKINFO* chunk);
  // Moves behind the chunk.
  bool Leave(MMCKINFO* chunk);
  // Reads min(chunk size, layout) bytes into the record (which holds its
  // defaults); the file position is then undefined until Leave.
  bool ReadRecord(const MMCKINFO& chunk, void* record, LONG layout);
  // Reads `bytes` from `offset` of the chunk's data; false when the chunk
  // is shorter or the read fails.
  bool ReadAt(const MMCKINFO& chunk, LONG offset, void* out, LONG bytes);
  // The data size of a chunk that stays inside the file.
  static LONG DataSize(const MMCKINFO& chunk) { return static_cast<LONG>(chunk.cksize); }
  HMMIO File() const { return file_; }

 private:
  bool CheckList(LONGLONG start, LONGLONG end, int depth, int maxDepth, FOURCC opaque);

  HMMIO file_;
  LONGLONG fileSize_ = 0;
};

namespace project_file_test {
// Makes the writers of project files fail once `bytes` more bytes went
// through them (a negative count: never), as a full disk would.
void FailWritesAfter(LONGLONG bytes);
}  // namespace project_file_test
