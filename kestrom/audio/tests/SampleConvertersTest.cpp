/*
 * Checks that float samples survive conversion to and from packed device formats, bit for bit
 * where a format allows it and within a stated tolerance otherwise. FloatToFixed is the reference
 * step: its 32-bit result is pinned first, and the later integer expectations are the top bits of
 * that value. The tests then go through the converters picked by width and byte order, those
 * picked by a type number, and the strided records. Data mostly flows from float to raw bytes and
 * back, with filler values placed to reveal stray writes.
 */
#include "kestrom/audio/SampleConverters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The sign of bytes selects a format, so only its magnitude sizes the buffer. Four extra 0xAA
// bytes stay behind the samples: one 3-byte sample gives a 7-byte result whose last four must be
// unchanged. The null last argument means a single channel.
std::vector<uint8_t> Encode(int32_t bytes, bool big, std::vector<float> in) {
  std::vector<uint8_t> out(in.size() * (bytes < 0 ? -bytes : bytes) + 4, 0xAA);
  SelectEncoder(bytes, big)(out.data(), in.data(), static_cast<int32_t>(in.size()), nullptr);
  return out;
}

// The scale is 2^31, so 0.5 becomes 0x40000000. Clipping is symmetric at 0x7FFFFF00, and a NaN
// goes to the limit matching its sign bit.
TEST(SampleConverters, FixedPointStep) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row { float in; int32_t out; } rows[] = {
      {0.0f, 0}, {-0.0f, 0}, {1.0f, 0x7FFFFF00}, {-1.0f, -0x7FFFFF00}, {2.5f, 0x7FFFFF00},
      {inf, 0x7FFFFF00}, {-inf, -0x7FFFFF00}, {nan, 0x7FFFFF00}, {-nan, -0x7FFFFF00},
      {0.5f, 0x40000000}, {-0.25f, -0x20000000},
      {std::ldexp(1.0f, -31), 1}, {std::ldexp(1.0f, -32), 0}, {1e-30f, 0},
      {std::ldexp(1.5f, -31), 1},  // truncation toward zero
  };
  for (const Row& r : rows) EXPECT_EQ(FloatToFixed(r.in), r.out) << r.in;
}

TEST(SampleConverters, EncodeEdgeValues) {
  // Integer formats keep the top bytes of the fixed-point value. For -1.0 that value is
  // 0x80000100, giving 0x8000 in 16 bits but 0x800001 in 24. For width 1 the flag picks signedness
  // instead of byte order: false adds an offset of 0x80, so silence is 0x80.
  struct Row { int32_t bytes; bool big; float in; std::vector<uint8_t> out; } rows[] = {
      {2, false, 1.0f, {0xFF, 0x7F}}, {2, false, -1.0f, {0x00, 0x80}},
      {2, true, 1.0f, {0x7F, 0xFF}}, {2, true, -1.0f / 65536, {0xFF, 0xFF}},
      {3, false, 1.0f, {0xFF, 0xFF, 0x7F}}, {3, false, -1.0f, {0x01, 0x00, 0x80}},
      {3, true, -1.0f, {0x80, 0x00, 0x01}},
      {1, false, 1.0f, {0xFF}}, {1, false, -1.0f, {0x00}}, {1, false, 0.0f, {0x80}},
      {1, true, 1.0f, {0x7F}}, {1, true, -1.0f, {0x80}},
      {4, true, 0.5f, {0x40, 0, 0, 0}}, {4, false, 0.5f, {0, 0, 0, 0x40}},
      {2, false, 1e-12f, {0, 0}},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> got = Encode(r.bytes, r.big, {r.in});
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + r.out.size()), r.out) << r.bytes << " " << r.in;
    // The byte after the sample is left alone.
    EXPECT_EQ(got[r.out.size()], 0xAA) << r.bytes << " " << r.in;
  }
}

// The 16-bit little-endian encoder takes samples in groups: every sample of a
// long run, in place or not, is FloatToFixed's top half, whatever its bits
// (the run strides through all bit patterns, zeros, infinities, NaNs,
// denormals and the edges of the clipping and the last step included).
TEST(SampleConverters, The16BitEncoderKeepsTheFixedPointStepOverLongRuns) {
  std::vector<float> in;
  // The counter is 64 bits wide because a 32-bit one would wrap before reaching 2^32 and the loop
  // would not end.
  for (uint64_t bits = 0; bits < (1ull << 32); bits += 65521) {
    uint32_t u = static_cast<uint32_t>(bits);
    float f;
    std::memcpy(&f, &u, 4);
    in.push_back(f);
  }
  const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, std::nextafter(1.0f, 0.0f), -std::nextafter(1.0f, 0.0f),
                         std::ldexp(1.0f, -15), -std::ldexp(1.0f, -15), std::ldexp(1.0f, -16), -std::ldexp(1.0f, -16),
                         std::ldexp(1.0f, -31), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                         -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()};
  // Inserting at index 3 keeps the edge values off the start of a group, so they land in different
  // positions within it.
  in.insert(in.begin() + 3, std::begin(edges), std::end(edges));
  in.push_back(0.5f);  // a tail shorter than one group
  std::vector<int16_t> expected(in.size());
  // The shift rounds down, unlike the truncation inside FloatToFixed: a fixed-point value of -1
  // gives -1 here, not 0.
  for (size_t i = 0; i < in.size(); ++i) expected[i] = static_cast<int16_t>(FloatToFixed(in[i]) >> 16);

  std::vector<int16_t> out(in.size() + 1, 0x5A5A);
  SelectEncoder(2, false)(out.data(), in.data(), static_cast<int32_t>(in.size()), nullptr);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.end() - 1), expected);
  EXPECT_EQ(out.back(), 0x5A5A);

  // In place, sample i is read at byte 4i and written at byte 2i, so a forward pass must load its
  // input before storing over it. The result fills the first half of the buffer.
  std::vector<float> inPlace = in;
  SelectEncoder(2, false)(inPlace.data(), inPlace.data(), static_cast<int32_t>(in.size()), nullptr);
  const int16_t* packed = reinterpret_cast<const int16_t*>(inPlace.data());
  EXPECT_EQ(std::vector<int16_t>(packed, packed + in.size()), expected);
}

TEST(SampleConverters, DecodeAndRoundTripEveryFormat) {
  const uint8_t v16[] = {0x00, 0x80};
  float f = 0;
  SelectDecoder(2, false)(&f, v16, 1, nullptr);
  EXPECT_EQ(f, -1.0f);
  const std::vector<float> values = {0.0f, 0.5f, -0.5f, 0.25f, -0.75f, 0.999f};
  // Tolerances follow the step size of each integer format, such as 1/128 for 8 bits. The negative
  // widths must return the exact float, hence zero.
  struct Row { int32_t bytes; bool big; float tolerance; } rows[] = {
      {1, false, 1.0f / 128}, {1, true, 1.0f / 128}, {2, false, 1.0f / 32768}, {2, true, 1.0f / 32768},
      {3, false, 1e-6f}, {3, true, 1e-6f}, {4, false, 1e-7f}, {4, true, 1e-7f}, {-4, false, 0}, {-8, false, 0}};
  for (const Row& r : rows) {
    const int width = r.bytes < 0 ? -r.bytes : r.bytes;
    // Mono, decoded in place from the start of the float buffer.
    std::vector<float> buffer(values.size() * 2 + 2);
    SelectEncoder(r.bytes, r.big)(buffer.data(), values.data(), static_cast<int32_t>(values.size()), nullptr);
    // In-place decoding makes the order of work matter. The first float covers bytes 0 to 3, which
    // hold 16-bit samples 0 and 1, so a plain forward pass would destroy sample 1. With 8-byte
    // samples the output shrinks, and a backward pass would be the destructive one.
    SelectDecoder(r.bytes, r.big)(buffer.data(), buffer.data(), static_cast<int32_t>(values.size()), nullptr);
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_NEAR(buffer[i], values[i], r.tolerance) << r.bytes << r.big << " frame " << i;
    // Stereo: interleaved and split again.
    if (r.bytes == 4 && r.big) continue;  // one channel only
    // Reversed values differ from the left channel in every frame, so swapped channels would show.
    std::vector<float> right(values.rbegin(), values.rend());
    std::vector<uint8_t> raw(values.size() * 2 * width);
    SelectEncoder(r.bytes, r.big)(raw.data(), values.data(), static_cast<int32_t>(values.size()), right.data());
    std::vector<float> l(values.size()), rr(values.size());
    SelectDecoder(r.bytes, r.big)(l.data(), raw.data(), static_cast<int32_t>(values.size()), rr.data());
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_NEAR(l[i], values[i], r.tolerance) << r.bytes;
      EXPECT_NEAR(rr[i], right[i], r.tolerance) << r.bytes;
    }
  }
  // Unsupported choices convert nothing.
  float untouched[2] = {7.0f, 7.0f};
  const uint8_t raw[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // An unsupported choice must still yield something callable, since the result is invoked without
  // a check.
  SelectDecoder(-4, true)(untouched, raw, 2, nullptr);
  SelectDecoder(5, false)(untouched, raw, 2, nullptr);
  EXPECT_EQ(untouched[0], 7.0f);
}

TEST(SampleConverters, AsioTypes) {
  // The expected words are read on a little-endian host. 0x4000 in a 4-byte slot is 0.5 at 16-bit
  // scale held in the low bits, while 0x40 means the most significant byte comes first.
  struct Row { int32_t type; int32_t bytes; uint32_t rawOfHalf; } rows[] = {
      {16, 2, 0x4000}, {18, 4, 0x40000000}, {19, 4, 0x3F000000}, {8, 4, 0x4000}, {9, 4, 0x10000},
      {10, 4, 0x40000}, {11, 4, 0x400000}, {24, 4, 0x4000}, {27, 4, 0x400000}, {2, 4, 0x40}, {3, 4, 0x3F000000},
  };
  for (const Row& r : rows) {
    int32_t bytes = -1;
    AsioConverter out = SelectAsioConverter(r.type, false, &bytes);
    EXPECT_EQ(bytes, r.bytes) << r.type;
    uint8_t raw[8] = {};
    const float half = 0.5f;
    out.encode(raw, &half, 1, nullptr);
    // Starting from zero matters for the 2-byte type, where the copy fills only the low half.
    uint32_t got = 0;
    std::memcpy(&got, raw, r.bytes);
    EXPECT_EQ(got, r.rawOfHalf) << r.type;
    float back = 0;
    SelectAsioConverter(r.type, true, &bytes).decode(&back, raw, 1, nullptr);
    EXPECT_EQ(back, 0.5f) << r.type;
  }
  // The -1 shows that the size is really written, even when it is 0.
  int32_t bytes = -1;
  SelectAsioConverter(4, true, &bytes);
  EXPECT_EQ(bytes, 8);
  SelectAsioConverter(5, true, &bytes);
  EXPECT_EQ(bytes, 0);
}

TEST(SampleConverters, OrvuRecords) {
  // The shift brings a 32-bit fixed-point value down to the given full scale: 127 needs 7 bits
  // plus sign, so 24 low bits are dropped.
  struct Shift { double scale; int32_t s; } shifts[] = {{127, 24}, {32767, 16}, {8388607, 8}, {2147483648.0, 0}};
  for (const Shift& s : shifts) EXPECT_EQ(OrvuShift(s.scale), s.s) << s.scale;
  // Type 2 of full scale 32767: the top 16 bits of the fixed-point value,
  // interleaved at the stride.
  int16_t record[4] = {9, 9, 9, 9};
  const float src[2] = {1.0f, -0.5f};
  // Two frames at stride 2 land in elements 0 and 2, and the 9s between them must survive.
  WriteOrvuRecord(record, src, 2, 2, 2, 32767);
  EXPECT_EQ(record[0], 32767);
  EXPECT_EQ(record[1], 9);
  EXPECT_EQ(record[2], -16384);
  float back[2];
  ReadOrvuRecord(back, record, 2, 2, 2, 32767);
  // Full scale reads back as 32767/32768, about 0.00003 short of 1.0, so this needs a tolerance.
  // The exact -0.5 below holds because -16384 is divided by 32768, not 32767.
  EXPECT_NEAR(back[0], 1.0f, 1e-4);
  EXPECT_EQ(back[1], -0.5f);
  ClearOrvuRecord(record, 2, 2, 2);
  EXPECT_EQ(record[0], 0);
  EXPECT_EQ(record[2], 0);
  EXPECT_EQ(record[1], 9);
  // 24-bit, float and double records.
  uint8_t r24[3];
  const float q = 0.25f;
  // 0.25 is 0x20000000 in fixed point; shifted right by 8 it is 0x200000, stored low byte first.
  WriteOrvuRecord(r24, &q, 1, 1, 3, 8388607);
  EXPECT_EQ(r24[0], 0x00);
  EXPECT_EQ(r24[2], 0x20);
  float g = 0;
  ReadOrvuRecord(&g, r24, 1, 1, 3, 8388607);
  EXPECT_EQ(g, 0.25f);
  double d[2] = {};
  // Here the scale is a plain multiplier, 0.25 * 2.0 = 0.5, and reading divides it out again.
  WriteOrvuRecord(d, &q, 1, 2, 6, 2.0);
  EXPECT_EQ(d[0], 0.5);
  ReadOrvuRecord(&g, d, 1, 2, 6, 2.0);
  EXPECT_EQ(g, 0.25f);
  uint8_t untouched[4] = {5, 5, 5, 5};
  // Record types 7 and 0 must leave the memory as it was.
  WriteOrvuRecord(untouched, &q, 1, 1, 7, 1.0);
  ClearOrvuRecord(untouched, 1, 1, 0);
  EXPECT_EQ(untouched[0], 5);
}

}  // namespace
