/*
 * Runs the block copy and clear kernels over sizes and misalignments chosen to hit their edges,
 * and compares the results with the plain memory functions or with zero. The fixture tests write
 * the global processor record to force the SIMD or the plain path, and the fixture puts the record
 * back afterwards. Guard bytes around each buffer reveal a write outside the range, and protected
 * pages reveal one into memory that may not be touched. The remaining tests tie the processor
 * name, the decoded feature words and the SIMD switches to that same record.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "trelvo/settings/SystemOptions.h"
#include "trelvo/store/VectorKernels.h"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

// The record as an ordinary static initialiser of this program sees it.
const ProcessorRecord kRecordAtStaticInit = g_ProcessorRecord;

// Saves the processor record and puts it back after each test, so that tests
// can force either path.
class Kernels : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = g_ProcessorRecord; }
  void TearDown() override { g_ProcessorRecord = saved_; }

  // Sets the three flags together so that they agree. The switch tests further down set them
  // apart, because clearing sseUsable alone already takes the kernels off the SIMD path.
  static void ForceSimd(bool on) {
    g_ProcessorRecord.ssePresent = on;
    g_ProcessorRecord.sseEnabled = on;
    g_ProcessorRecord.sseUsable = on;
  }

  ProcessorRecord saved_;
};

constexpr size_t kFast = 262144;
// Sizes around the block, run and fast-path edges.
const size_t kSizes[] = {
    0, 1, 15, 16, 17, 31, 32, 33, 4095, 4096, 4097, 3 * 4096 - 1, 3 * 4096 + 1,
    kFast - 1, kFast, kFast + 1, kFast + 4096 - 1, kFast + 4096 + 1, kFast + 2 * 4096 + 5 * 32 + 7};
// Must stay the largest entry of kSizes (262144 + 8192 + 160 + 7 = 270503), because both buffers
// are allocated from it. A larger entry there without a change here would run past the storage.
constexpr size_t kMaxSize = kFast + 2 * 4096 + 5 * 32 + 7;
constexpr size_t kGuard = 16;
// FillPattern leaves this value out of its data, so a pattern byte that lands in a guard area
// cannot pass for an intact guard.
constexpr BYTE kGuardByte = 0xA5;

// A 16-byte aligned buffer with room for any misalignment and guard bytes.
struct Buffer {
  // The extra 96 bytes cover the worst case: 16 guard bytes in front, up to 15 for rounding, an
  // offset of up to 15 and 16 guard bytes behind come to 62.
  explicit Buffer(size_t size) : storage(size + 2 * kGuard + 64) {}
  // Steps over the front guard before rounding up, so at least kGuard bytes lie before At(0).
  // Storage at 0x1008 gives 0x1018, rounded up to 0x1020. The address is worked out from the
  // vector on each call, so resizing storage would invalidate earlier results.
  BYTE* At(size_t offset) {
    uintptr_t p = reinterpret_cast<uintptr_t>(storage.data()) + kGuard;
    p = (p + 15) & ~uintptr_t(15);
    return reinterpret_cast<BYTE*>(p) + offset;
  }
  std::vector<BYTE> storage;
};

// Fills with bytes that differ from their neighbours and from the guard byte.
void FillPattern(BYTE* p, size_t n, uint32_t seed) {
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of this kind of generator repeat after short periods, so the top byte is used.
    BYTE b = static_cast<BYTE>(seed >> 24);
    p[i] = b == kGuardByte ? 0x3C : b;
  }
}

// Whether the guard bytes on both sides of [p, p + n) are intact.
bool GuardsIntact(const BYTE* p, size_t n) {
  // Looks at p[-1] to p[-16] and p[n] to p[n + 15]. With n = 0 the two guards touch and both are
  // still checked.
  for (size_t k = 1; k <= kGuard; ++k)
    if (p[-static_cast<ptrdiff_t>(k)] != kGuardByte || p[n + k - 1] != kGuardByte) return false;
  return true;
}

bool AllZero(const BYTE* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

TEST_F(Kernels, CopyEqualsMemcpyForEverySizeAndMisalignment) {
  Buffer src(kMaxSize), dst(kMaxSize);
  // Source offsets go up to 15, so the pattern runs 16 bytes past the largest size and no copy
  // reads unfilled bytes.
  FillPattern(src.At(0), kMaxSize + 16, 7);
  for (bool simd : {false, true}) {
    ForceSimd(simd);
    for (size_t n : kSizes) {
      for (size_t so = 0; so < 16; ++so) {
        for (size_t doff = 0; doff < 16; ++doff) {
          BYTE* d = dst.At(doff);
          // Covers the destination as well as both guards. A byte the kernel leaves out keeps the
          // guard value, which the source does not contain, so the comparison catches it.
          std::memset(d - kGuard, kGuardByte, n + 2 * kGuard);
          FastMemCopy(d, src.At(so), n);
          bool same = std::memcmp(d, src.At(so), n) == 0;
          bool guards = GuardsIntact(d, n);
          if (!same || !guards) {
            ADD_FAILURE() << "simd " << simd << " size " << n << " source offset " << so << " destination offset "
                          << doff << (same ? "" : ": bytes differ") << (guards ? "" : ": wrote outside");
            // Stops at the first failure, because the loops make 2 x 19 x 256 = 9728 copies and a
            // broken kernel could report nearly all of them.
            return;
          }
        }
      }
    }
  }
}

TEST_F(Kernels, ClearEqualsMemsetForEverySizeAndMisalignment) {
  Buffer dst(kMaxSize);
  for (bool simd : {false, true}) {
    ForceSimd(simd);
    for (size_t n : kSizes) {
      for (size_t doff = 0; doff < 16; ++doff) {
        BYTE* d = dst.At(doff);
        std::memset(d - kGuard, kGuardByte, kGuard);
        // The seed changes with size and offset, so bytes left over from the previous round do not
        // match the new pattern. The front guard is set before and the back guard after, at the
        // end of this particular n.
        FillPattern(d, n, static_cast<uint32_t>(n + doff));
        std::memset(d + n, kGuardByte, kGuard);
        FastMemZero(d, n);
        bool zero = AllZero(d, n);
        bool guards = GuardsIntact(d, n);
        if (!zero || !guards) {
          ADD_FAILURE() << "simd " << simd << " size " << n << " offset " << doff << (zero ? "" : ": not cleared")
                        << (guards ? "" : ": wrote outside");
          return;
        }
      }
    }
  }
}

// Two mapped regions of `pages` pages each, side by side; the second gets
// the protection under test.
struct Mapping {
  explicit Mapping(size_t pages) : page(static_cast<size_t>(sysconf(_SC_PAGESIZE))), half(pages * page) {
    base = static_cast<BYTE*>(mmap(nullptr, 2 * half, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  }
  ~Mapping() {
    if (base != MAP_FAILED) munmap(base, 2 * half);
  }
  // Members are initialised in this order, and half is computed from page, so page has to stay
  // first.
  size_t page, half;
  BYTE* base;
};

// The kernel has to find out that part of the range cannot be written before it stores anything. A
// store into the protected half would end the test with a fault, and one into the writable half
// would change the 0x5A filling.
TEST_F(Kernels, ClearOfAnInvalidRangeWithSimdWritesNothing) {
  struct Case {
    int protection;  // of the second region
    size_t pages;    // per region
    const char* what;
  };
  const Case cases[] = {
      {PROT_READ, 1, "small range ending in a read-only page"},
      {PROT_NONE, 1, "small range ending in an inaccessible page"},
      {PROT_READ, 64, "large range ending in read-only pages"},
      {PROT_NONE, 64, "large range ending in inaccessible pages"},
  };
  ForceSimd(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mapping m(c.pages);
    ASSERT_NE(m.base, MAP_FAILED);
    std::memset(m.base, 0x5A, 2 * m.half);
    ASSERT_EQ(mprotect(m.base + m.half, m.half, c.protection), 0);
    // From 100 bytes into the writable region to the end of the protected one.
    size_t n = 2 * m.half - 100;
    // With 4096-byte pages the small cases clear 8192 - 100 = 8092 bytes and the large ones 524288
    // - 100 = 524188, so both sides of kFast are covered.
    FastMemZero(m.base + 100, n);
    // The second half must be readable again before the loop below, since reading a PROT_NONE page
    // faults.
    ASSERT_EQ(mprotect(m.base + m.half, m.half, PROT_READ | PROT_WRITE), 0);
    bool untouched = true;
    for (size_t i = 0; i < 2 * m.half; ++i) untouched = untouched && m.base[i] == 0x5A;
    EXPECT_TRUE(untouched);
  }
  // A range that lies wholly in an inaccessible region.
  Mapping none(1);
  ASSERT_NE(none.base, MAP_FAILED);
  ASSERT_EQ(mprotect(none.base, 2 * none.half, PROT_NONE), 0);
  FastMemZero(none.base + 8, 64);
  ASSERT_EQ(mprotect(none.base, 2 * none.half, PROT_READ), 0);
  EXPECT_TRUE(AllZero(none.base, 64));  // fresh anonymous pages, never written
}

TEST(ProcessorName, FollowsTheFamilyAndTheSseFlag) {
  struct Case {
    DWORD family;
    DWORD sse;
    const char* name;
  };
  // The SSE flag decides the name for family 6 alone; families 5 and 15 keep theirs with either
  // value. A family without a name gives an empty string, not null.
  const Case cases[] = {
      {3, 0, "x386"},       {4, 0, "x486"},       {5, 0, "Pentium"},
      {5, 1, "Pentium"},    {6, 0, "Pentium II"}, {6, 1, "Pentium III"},
      {15, 0, "Pentium 4"}, {15, 1, "Pentium 4"}, {7, 1, ""},
      {0, 0, ""},           {2, 0, ""},
  };
  for (const Case& c : cases) {
    ProcessorInfo info{};
    info.family = c.family;
    info.sse = c.sse;
    EXPECT_STREQ(ProcessorFamilyName(info), c.name) << "family " << c.family << " sse " << c.sse;
  }
}

TEST(ProcessorDetection, DecodesTheSignatureAndFeatureWords) {
  ProcessorInfo info;
  // Filled with a non-zero byte first, so that a field the detection leaves unset does not look
  // like a valid zero.
  std::memset(&info, 0xCC, sizeof info);
  DetectProcessor(&info);
#if defined(__i386__) || defined(__x86_64__)
  // For a signature of 0x306C3 these three lines expect stepping 3, model 12 and family 6.
  EXPECT_EQ(info.stepping, info.signature & 15);
  EXPECT_EQ(info.model, (info.signature >> 4) & 15);
  EXPECT_EQ(info.family, (info.signature >> 8) & 15);
  EXPECT_EQ(info.mmx, (info.features >> 23) & 1);
  EXPECT_EQ(info.sse, (info.features >> 25) & 1);
  ASSERT_EQ(std::strlen(info.vendor), 12u);
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(info.vendor[i] >= 0x20 && info.vendor[i] < 0x7F) << info.vendor;
  EXPECT_STREQ(info.name, ProcessorFamilyName(info));
#if defined(__x86_64__)
  // Every 64-bit x86 processor has both.
  EXPECT_EQ(info.mmx, 1u);
  EXPECT_EQ(info.sse, 1u);
#endif
#else
  ProcessorInfo zero{};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
#endif
}

TEST_F(Kernels, RecordIsFilledBeforeOrdinaryStaticInitialisers) {
  // Filling the record a second time must give the same bytes as the copy taken during static
  // initialisation. That copy would differ if the record were filled later than this file's own
  // initialisers.
  InitProcessorRecord();
  const ProcessorRecord& r = g_ProcessorRecord;
  EXPECT_EQ(std::memcmp(&kRecordAtStaticInit, &r, sizeof r), 0);
  EXPECT_EQ(r.mmxPresent, g_ProcessorInfo.mmx);
  EXPECT_EQ(r.mmxUsable, r.mmxPresent);
  EXPECT_EQ(r.ssePresent, g_ProcessorInfo.sse);
  EXPECT_EQ(r.sseUsable, r.ssePresent);
  EXPECT_EQ(r.sseEnabled, r.ssePresent);
  EXPECT_EQ(SimdActive(), r.ssePresent == 1);
  EXPECT_STREQ(ProcessorNameText(), g_ProcessorInfo.name);
  EXPECT_STREQ(ProcessorVendorText(), g_ProcessorInfo.vendor);
  EXPECT_EQ(ProcessorHasMmx(), r.mmxPresent ? TRUE : FALSE);
  EXPECT_EQ(ProcessorHasSse(), r.ssePresent ? TRUE : FALSE);
#if defined(__x86_64__)
  EXPECT_EQ(kRecordAtStaticInit.ssePresent, 1);
  EXPECT_TRUE(SimdActive());
#endif
}

TEST_F(Kernels, SimdOptionTurnsOnOnlyWithSse) {
  struct Case {
    BYTE present;
    int on;
    BYTE usable;
  };
  // Any non-zero option counts as on, as the 7 shows, but without SSE the result stays 0 whatever
  // the option says.
  const Case cases[] = {{1, 1, 1}, {1, 0, 0}, {1, 7, 1}, {0, 1, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    g_ProcessorRecord.ssePresent = c.present;
    g_ProcessorRecord.sseEnabled = c.present;
    g_ProcessorRecord.sseUsable = c.present ? 0 : 1;  // the opposite of what the switch should give
    SetSimdOption(c.on);
    EXPECT_EQ(g_ProcessorRecord.sseUsable, c.usable) << "present " << int(c.present) << " on " << c.on;
    EXPECT_EQ(g_ProcessorRecord.ssePresent, c.present);
    EXPECT_EQ(SimdActive(), c.usable == 1 && c.present == 1);
  }
}

#if defined(__i386__) || defined(__x86_64__)
TEST_F(Kernels, SimdControlSetsTheControlWordOnlyWithSimd) {
  // The fixture restores the processor record but not this register, so the test saves it here and
  // writes it back before the first expectation.
  const unsigned int saved = _mm_getcsr();
  ForceSimd(false);
  _mm_setcsr(0x1F80);
  SetSimdControl();
  unsigned int without = _mm_getcsr();
  ForceSimd(true);
  SetSimdControl();
  unsigned int with = _mm_getcsr();
  // Switched off in the options: SSE present and enabled, not usable.
  _mm_setcsr(0x1F80);
  // Both runs start from 0x1F80, so the switched-off case cannot inherit the 0x9F80 of the run
  // before. The two values differ in bit 15, which makes SSE flush tiny results to zero.
  g_ProcessorRecord.sseUsable = 0;
  SetSimdControl();
  unsigned int switchedOff = _mm_getcsr();
  _mm_setcsr(saved);
  EXPECT_EQ(without, 0x1F80u);
  EXPECT_EQ(with, 0x9F80u);
  EXPECT_EQ(switchedOff, 0x1F80u);
}
#endif

}  // namespace
