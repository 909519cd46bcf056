// Times host/gdi's drawing against plain references in the same run:
// BitBlt SRCCOPY and SRCINVERT of a 1920 x 1080 32-bit DIB against memcpy of
// the same bytes, and TextOut of 10 000 short strings against drawing the
// same strings with FreeType and its glyph cache (each glyph rendered once,
// its bitmap blended into the same DIB).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Emits no instruction, but the compiler must assume the memory is read here, so it cannot drop
// the stores made before it.
inline void Clobber(void* p) { asm volatile("" : : "r"(p) : "memory"); }

double Seconds(const std::function<void()>& op, int reps) {
  auto start = Clock::now();
  for (int i = 0; i < reps; ++i) op();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best time per call of each side over interleaved rounds, in ms.
struct Result {
  double ours = 1e30;
  double reference = 1e30;
};

// Runs both sides once untimed, so first-touch and cache-filling costs stay out, then alternates
// them so that a slow spell of the machine falls on both. A round's seconds become ms per call:
// 0.02 s for 20 calls gives 0.02 * 1000 / 20 = 1 ms.
Result Measure(const std::function<void()>& ours, const std::function<void()>& reference, int reps, int rounds) {
  ours();
  reference();
  Result r;
  for (int i = 0; i < rounds; ++i) {
    r.ours = std::min(r.ours, Seconds(ours, reps) * 1000 / reps);
    r.reference = std::min(r.reference, Seconds(reference, reps) * 1000 / reps);
  }
  return r;
}

void Print(const char* name, const Result& r) {
  std::printf("bench %s: ours %.3f ms, reference %.3f ms, ratio %.2f\n", name, r.ours, r.reference,
              r.reference / r.ours);
  std::fflush(stdout);
}

// Owns a memory DC and the 32-bit DIB section selected into it. bits points straight at the pixels
// and is null when the section could not be made, which main checks before drawing.
struct Dib {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  BYTE* bits = nullptr;
  Dib(int w, int h) {
    BITMAPINFO info{};
    // The negative height stores the rows top-down, so row y starts at pixel y * w; the FreeType
    // blend in main addresses the DIB that way.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Dib() {
    // The old bitmap goes back in first, because GDI does not delete a bitmap that is still
    // selected into a DC.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

// The file fontconfig gives for a family, as the host's font mapping does.
std::string FontFile(const char* family) {
  std::string path;
  if (FcInit() != FcTrue) return path;
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* m = FcFontMatch(nullptr, p, &result);
  FcChar8* file = nullptr;
  // The string belongs to the pattern m, so it is copied into path before m is destroyed.
  if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
  if (m) FcPatternDestroy(m);
  FcPatternDestroy(p);
  return path;
}

}  // namespace

int main() {
  const int w = 1920, h = 1080;
  const size_t bytes = static_cast<size_t>(w) * h * 4;
  Dib src(w, h), dst(w, h);
  if (!src.bits || !dst.bits) {
    std::fprintf(stderr, "bench_gdi: no DIB sections\n");
    return 1;
  }
  for (size_t i = 0; i < bytes; ++i) src.bits[i] = static_cast<BYTE>(i * 7);
  std::vector<BYTE> plain(bytes);

  auto memcpyRef = [&] {
    std::memcpy(plain.data(), src.bits, bytes);
    Clobber(plain.data());
  };
  Print("gdi-BitBlt-SRCCOPY-1920x1080", Measure(
                                           [&] {
                                             BitBlt(dst.dc, 0, 0, w, h, src.dc, 0, 0, SRCCOPY);
                                             Clobber(dst.bits);
                                           },
                                           memcpyRef, 20, 5));
  // SRCINVERT XORs the source into dst and so has to read dst too, while its reference stays the
  // plain copy.
  Print("gdi-BitBlt-SRCINVERT-1920x1080", Measure(
                                             [&] {
                                               BitBlt(dst.dc, 0, 0, w, h, src.dc, 0, 0, SRCINVERT);
                                               Clobber(dst.bits);
                                             },
                                             memcpyRef, 20, 5));

  // 10 000 short strings such as a track list or a time ruler draws.
  std::vector<std::string> strings;
  for (int i = 0; i < 10000; ++i) strings.push_back("Track " + std::to_string(i % 97) + ":" + std::to_string(i));
  HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(dst.dc, font);
  SetBkMode(dst.dc, TRANSPARENT);
  auto ours = [&] {
    for (int i = 0; i < 10000; ++i) {
      const std::string& s = strings[i];
      // Lays the strings on a grid of 16 columns and 64 rows that starts over after 1024 strings:
      // i = 1030 gives x = 6 * 120 = 720 and row 64 % 64 = 0, so y = 0.
      TextOut(dst.dc, (i % 16) * 120, (i / 16 % 64) * 16, s.data(), static_cast<int>(s.size()));
    }
    Clobber(dst.bits);
  };
  // The reference: FreeType with its cache (character map and rendered
  // glyph bitmaps looked up, not rendered again), blended into the same DIB.
  FT_Library library = nullptr;
  FTC_Manager manager = nullptr;
  FTC_SBitCache glyphs = nullptr;
  FTC_CMapCache charmaps = nullptr;
  // The address of this string serves as the cache's face id and the requester reads the path
  // through it, so it must stay put for as long as the manager lives.
  static std::string file;
  file = FontFile("Liberation Sans");
  auto requester = [](FTC_FaceID id, FT_Library lib, FT_Pointer, FT_Face* face) -> FT_Error {
    return FT_New_Face(lib, static_cast<const std::string*>(id)->c_str(), 0, face);
  };
  // The order matters: the manager needs the library, and both caches need the manager. The
  // manager may keep one face and one size open, with the default limit on cached bytes.
  if (FT_Init_FreeType(&library) != 0 || file.empty() ||
      FTC_Manager_New(library, 1, 1, 0, requester, nullptr, &manager) != 0 ||
      FTC_SBitCache_New(manager, &glyphs) != 0 || FTC_CMapCache_New(manager, &charmaps) != 0) {
    std::fprintf(stderr, "bench_gdi: no FreeType cache for the text reference\n");
    return 1;
  }
  const FTC_FaceID faceId = &file;
  FTC_ImageTypeRec type{};
  type.face_id = faceId;
  // Zero width means the same as the height, so this is a 13-pixel em, like the -13 passed to
  // CreateFont.
  type.width = 0;
  type.height = 13;
  type.flags = FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL;
  auto reference = [&] {
    for (int i = 0; i < 10000; ++i) {
      // TextOut places the top of the text cell while FreeType places glyphs from the baseline,
      // hence the 12 pixels added to the row's top.
      int penX = (i % 16) * 120, baseline = (i / 16 % 64) * 16 + 12;
      for (char ch : strings[i]) {
        const FT_UInt index = FTC_CMapCache_Lookup(charmaps, faceId, -1, static_cast<unsigned char>(ch));
        FTC_SBit b = nullptr;
        // No cache node is asked for, so the bitmap may go at the next lookup and is blended at
        // once.
        if (FTC_SBitCache_Lookup(glyphs, &type, index, &b, nullptr) != 0 || !b) continue;
        int x0 = penX + b->left, y0 = baseline - b->top;
        for (int r = 0; r < b->height; ++r) {
          int y = y0 + r;
          if (y < 0 || y >= h) continue;
          uint32_t* row = reinterpret_cast<uint32_t*>(dst.bits) + static_cast<size_t>(y) * w;
          for (int c = 0; c < b->width; ++c) {
            int x = x0 + c;
            unsigned a = b->buffer[r * b->pitch + c];
            if (x < 0 || x >= w || !a) continue;
            uint32_t v = row[x];
            // Blends black text by coverage a: a channel of 200 under a = 128 becomes 200 * 127 /
            // 255 = 99, and a = 255 gives 0.
            uint32_t red = ((v >> 16) & 0xFF) * (255 - a) / 255, green = ((v >> 8) & 0xFF) * (255 - a) / 255,
                     blue = (v & 0xFF) * (255 - a) / 255;
            row[x] = red << 16 | green << 8 | blue;
          }
        }
        penX += b->xadvance;
      }
    }
    Clobber(dst.bits);
  };
  Print("gdi-TextOut-10000-strings-vs-FreeType-cache", Measure(ours, reference, 1, 3));
  // Also frees both caches and the face, so it has to come before the library is closed.
  FTC_Manager_Done(manager);
  FT_Done_FreeType(library);
  SelectObject(dst.dc, oldFont);
  DeleteObject(font);
  return 0;
}
