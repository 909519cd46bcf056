// Times host/gdi's drawing against plain references in the same run:
// BitBlt SRCCOPY and SRCINVERT of a 1920 x 1080 32-bit DIB against memcpy of
// the same bytes, and TextOut of 10 000 short strings against rendering the
// same strings with FreeType directly (FT_Load_Char with rendering, blended
// into the same DIB).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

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

struct Dib {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  BYTE* bits = nullptr;
  Dib(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Dib() {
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
      TextOut(dst.dc, (i % 16) * 120, (i / 16 % 64) * 16, s.data(), static_cast<int>(s.size()));
    }
    Clobber(dst.bits);
  };
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string file = FontFile("Liberation Sans");
  if (FT_Init_FreeType(&library) != 0 || file.empty() || FT_New_Face(library, file.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "bench_gdi: no FreeType face for the text reference\n");
    return 1;
  }
  FT_Set_Pixel_Sizes(face, 0, 13);
  auto reference = [&] {
    for (int i = 0; i < 10000; ++i) {
      int penX = (i % 16) * 120, baseline = (i / 16 % 64) * 16 + 12;
      for (char ch : strings[i]) {
        if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_RENDER) != 0) continue;
        const FT_Bitmap& b = face->glyph->bitmap;
        int x0 = penX + face->glyph->bitmap_left, y0 = baseline - face->glyph->bitmap_top;
        for (unsigned r = 0; r < b.rows; ++r) {
          int y = y0 + static_cast<int>(r);
          if (y < 0 || y >= h) continue;
          uint32_t* row = reinterpret_cast<uint32_t*>(dst.bits) + static_cast<size_t>(y) * w;
          for (unsigned c = 0; c < b.width; ++c) {
            int x = x0 + static_cast<int>(c);
            unsigned a = b.buffer[r * b.pitch + c];
            if (x < 0 || x >= w || !a) continue;
            uint32_t v = row[x];
            uint32_t red = ((v >> 16) & 0xFF) * (255 - a) / 255, green = ((v >> 8) & 0xFF) * (255 - a) / 255,
                     blue = (v & 0xFF) * (255 - a) / 255;
            row[x] = red << 16 | green << 8 | blue;
          }
        }
        penX += static_cast<int>((face->glyph->advance.x + 32) >> 6);
      }
    }
    Clobber(dst.bits);
  };
  Print("gdi-TextOut-10000-strings-vs-FreeType-render", Measure(ours, reference, 1, 3));
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  SelectObject(dst.dc, oldFont);
  DeleteObject(font);
  return 0;
}
