// Fuzzes the framework's archive with what a document file may hold: the
// file's own bytes choose what is read next (strings with their three
// length forms, numbers of every width, raw blocks), as a document's
// Serialize reads a file it cannot trust. Every read either gives a value
// or throws the framework's exception; nothing reads past the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/afx/Exceptions.h"
#include "host/afx/File.h"
#include "host/afx/String.h"

namespace {

std::string ScratchPath() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/afx-archive-fuzz-" + std::to_string(getpid()) + ".bin";
}

void ReadAll(CArchive& ar) {
  for (int step = 0; step < 4096; ++step) {
    BYTE op;
    ar >> op;
    switch (op % 8) {
      case 0: {
        CString s;
        ar >> s;
        if (s.GetLength() < 0) std::abort();
        break;
      }
      case 1: {
        WORD w;
        ar >> w;
        break;
      }
      case 2: {
        LONG l;
        ar >> l;
        break;
      }
      case 3: {
        double d;
        ar >> d;
        break;
      }
      case 4: {
        LONGLONG n;
        ar >> n;
        break;
      }
      case 5: {
        float f;
        ar >> f;
        break;
      }
      case 6: {
        WORD n;
        ar >> n;
        std::vector<BYTE> block(n);
        UINT got = ar.Read(block.data(), n);
        if (got > n) std::abort();
        break;
      }
      default: {
        DWORD dw;
        ar >> dw;
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchPath();
  if (size > (1u << 20)) return 0;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  try {
    CFile file(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&file, CArchive::load);
    try {
      ReadAll(ar);
    } catch (CArchiveException* e) {
      e->Delete();
    } catch (CFileException* e) {
      e->Delete();
    }
    ar.Close();
    file.Close();
  } catch (CException* e) {
    e->Delete();
  }
  return 0;
}
