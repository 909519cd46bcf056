// Streaming and capture buffers: transfer records, part locking, positions
// and buffer cycles.
#include <gtest/gtest.h>

#include <cstring>

#include "OrvuDS/DSound/DdBuffer.h"
#include "OrvuDS/DSound/DdSound.h"
#include "OrvuDS/DSound/tests/QuarnTestSupport.h"
#include "host/kernel/Sync.h"

namespace {

using quarnds_test::DeviceList;
using quarnds_test::QuarnTest;

// An opened output and capture sound of the default devices.
class BufferTest : public QuarnTest {
 protected:
  void SetUp() override {
    QuarnTest::SetUp();
    list_ = std::make_unique<DeviceList>();
    ASSERT_TRUE(CDdSound::Open(0, kOrvuOutput, out_));
    out_->AddRef();
    ASSERT_TRUE(CDdSound::Open(0, kOrvuInput, in_));
    in_->AddRef();
  }
  void TearDown() override {
    if (out_) out_->Release();
    if (in_) in_->Release();
    list_.reset();
    QuarnTest::TearDown();
  }
  DSBUFFERDESC PlayDesc(DWORD bytes, WAVEFORMATEX* format) {
    DSBUFFERDESC d = {};
    d.dwSize = 20;
    d.dwFlags = 0x141C0;
    d.dwBufferBytes = bytes;
    d.lpwfxFormat = format;
    return d;
  }
  DSCBUFFERDESC CaptureDesc(DWORD bytes, WAVEFORMATEX* format) {
    DSCBUFFERDESC d = {};
    d.dwSize = 20;
    d.dwBufferBytes = bytes;
    d.lpwfxFormat = format;
    return d;
  }

  std::unique_ptr<DeviceList> list_;
  CDdSound* out_ = nullptr;
  CDdSound* in_ = nullptr;
  WAVEFORMATEX std_ = CDdSound::GetStandardFormat();
};

TEST_F(BufferTest, RecordTypesAndScalesFollowTheFormat) {
  struct Case {
    WORD tag, bits;
    bool valid;
    LONG type;
    float scale;
    LONG bytes;
  };
  const Case cases[] = {
      {WAVE_FORMAT_PCM, 8, true, 1, 127.0f, 1},         {WAVE_FORMAT_PCM, 16, true, 2, 32767.0f, 2},
      {WAVE_FORMAT_PCM, 24, true, 3, 8388607.0f, 3},    {WAVE_FORMAT_PCM, 32, true, 4, 2147483648.0f, 4},
      {WAVE_FORMAT_IEEE_FLOAT, 32, true, 5, 1.0f, 4},   {WAVE_FORMAT_IEEE_FLOAT, 64, true, 6, 1.0f, 8},
      {WAVE_FORMAT_PCM, 12, false, 0, 0, 0},            {WAVE_FORMAT_IEEE_FLOAT, 16, false, 0, 0, 0},
      {2 /* ADPCM */, 16, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    WAVEFORMATEX f = {c.tag, 2, 44100, 0, static_cast<WORD>(2 * c.bits / 8), c.bits, 0};
    LONG type = 0, bytes = 0;
    float scale = 0;
    EXPECT_EQ(XferTypeOf(f, type, scale, bytes), c.valid) << c.tag << "/" << c.bits;
    if (!c.valid) continue;
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(scale, c.scale);
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST_F(BufferTest, TwoPartsOf16384BytesLockTheirHalves) {
  DSBUFFERDESC d = PlayDesc(32768, &std_);
  CDdBuffer buffer(out_, d, 2);
  ASSERT_TRUE(buffer.IsCreated());
  _ORVUxfer* records = buffer.GetStdXfer();
  ASSERT_NE(records, nullptr);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(records[c].data, nullptr);
    EXPECT_EQ(records[c].reserved, 0);
    EXPECT_EQ(records[c].interleave, 2);
    EXPECT_EQ(records[c].frames, 4096);
    EXPECT_EQ(records[c].type, 2);
    EXPECT_EQ(records[c].scale, 32767.0f);
  }
  _ORVUxfer *x0 = nullptr, *x1 = nullptr;
  ASSERT_TRUE(buffer.GetTransfer(4, x0, 0));
  char* part0 = static_cast<char*>(x0->data);
  ASSERT_TRUE(buffer.CompleteTransfer(4));
  ASSERT_TRUE(buffer.GetTransfer(5, x0, 0));
  ASSERT_TRUE(buffer.GetTransfer(5, x1, 1));
  EXPECT_EQ(static_cast<char*>(x0->data) - part0, 16384) << "counter 5 is bytes 16384..32767";
  EXPECT_EQ(static_cast<char*>(x1->data) - static_cast<char*>(x0->data), 2);
  // Asked again before it is handed back, the part is the same records.
  _ORVUxfer* again = nullptr;
  ASSERT_TRUE(buffer.GetTransfer(5, again, 0));
  EXPECT_EQ(again, x0);
  EXPECT_EQ(again->data, x0->data);
  EXPECT_FALSE(buffer.GetTransfer(5, again, 2)) << "no third channel";
  ASSERT_TRUE(buffer.CompleteTransfer(5));
}

TEST_F(BufferTest, PartPositionsAndBufferCycles) {
  DSBUFFERDESC d = PlayDesc(32768, &std_);
  CDdBuffer two(out_, d, 2);
  two.SetPosition(1000);
  EXPECT_EQ(two.GetXferPosition(3), 13288);
  for (LONG counter = 0; counter <= 8; ++counter) two.BufferCycles(counter);
  EXPECT_EQ(two.GetWrapTotal(), 3 * 8192) << "counters 3, 5 and 7";

  DSBUFFERDESC d4 = PlayDesc(32768, &std_);
  CDdBuffer four(out_, d4, 4);
  LONG added = 0;
  for (LONG counter = 0; counter <= 13; ++counter) {
    const LONG before = four.GetWrapTotal();
    four.BufferCycles(counter);
    if (four.GetWrapTotal() != before) {
      EXPECT_TRUE(counter == 5 || counter == 9 || counter == 13) << counter;
      ++added;
    }
  }
  EXPECT_EQ(added, 3);
  four.SetPosition(0);
  EXPECT_EQ(four.GetWrapTotal(), 0);
}

TEST_F(BufferTest, SilenceIsRefusedWhileAPartIsLocked) {
  DSBUFFERDESC d = PlayDesc(32768, &std_);
  CDdBuffer buffer(out_, d, 2);
  _ORVUxfer* x = nullptr;
  ASSERT_TRUE(buffer.GetTransfer(1, x, 0));
  std::memset(x->data, 0x55, 16384);
  const std::string out = DebugOutputOf([&] { EXPECT_FALSE(buffer.FillSilence()); });
  EXPECT_NE(out.find("OrvuDS\\DSound\\DdBuffer("), std::string::npos);
  EXPECT_NE(out.find("'m_locked == 0' assertion failed"), std::string::npos) << out;
  EXPECT_EQ(static_cast<unsigned char*>(x->data)[100], 0x55);
  ASSERT_TRUE(buffer.CompleteTransfer(1));
  EXPECT_TRUE(buffer.FillSilence());
  ASSERT_TRUE(buffer.GetTransfer(1, x, 0));
  EXPECT_EQ(static_cast<unsigned char*>(x->data)[100], 0);
  buffer.CompleteTransfer(1);
}

TEST_F(BufferTest, TheFirstCompletedPartStartsPlaybackOnlyWhenAsked) {
  for (bool startOnComplete : {false, true}) {
    DSBUFFERDESC d = PlayDesc(32768, &std_);
    CDdBuffer buffer(out_, d, 2);
    buffer.SetPosition(500);
    ASSERT_TRUE(buffer.BeforeStart(startOnComplete));
    EXPECT_EQ(WaitForSingleObject(buffer.GetEvent(), 0), WAIT_OBJECT_0) << "the user is asked for part 0";
    _ORVUxfer* x = nullptr;
    ASSERT_TRUE(buffer.GetTransfer(0, x, 0));
    EXPECT_FALSE(buffer.IsPlaying());
    ASSERT_TRUE(buffer.CompleteTransfer(0));
    EXPECT_EQ(buffer.IsPlaying(), startOnComplete);
    EXPECT_TRUE(buffer.Stop());
    EXPECT_FALSE(buffer.IsPlaying());
    // Stopped, the position is the last one reported: none since the
    // position was set.
    EXPECT_EQ(buffer.GetCurrentPosition(), 0);
  }
}

TEST_F(BufferTest, A12BitFormatMakesTheBufferWithoutRecords) {
  WAVEFORMATEX twelve = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 12, 0};
  DSBUFFERDESC d = PlayDesc(32768, &twelve);
  std::unique_ptr<CDdBuffer> buffer;
  const std::string out = DebugOutputOf([&] { buffer = std::make_unique<CDdBuffer>(out_, d, 2); });
  EXPECT_NE(out.find("'created' assertion failed"), std::string::npos) << out;
  EXPECT_EQ(buffer->GetStdXfer(), nullptr);
  _ORVUxfer* x = nullptr;
  EXPECT_FALSE(buffer->GetTransfer(0, x, 0));
}

TEST_F(BufferTest, WithoutASoundNothingIsCreated) {
  DSBUFFERDESC d = PlayDesc(32768, &std_);
  const std::string out = DebugOutputOf([&] {
    CDdBuffer buffer(nullptr, d, 2);
    EXPECT_FALSE(buffer.IsCreated());
    EXPECT_FALSE(buffer.BeforeStart(false));
    EXPECT_FALSE(buffer.Start());
    EXPECT_FALSE(buffer.SetVolume(0));
  });
  EXPECT_NE(out.find("'pS' assertion failed"), std::string::npos) << out;
}

TEST_F(BufferTest, ALostBufferSkipsOnePartAndTheNextProceeds) {
  DSBUFFERDESC d = PlayDesc(32768, &std_);
  CDdBuffer buffer(out_, d, 2);
  host::dsound::test::LoseBuffers();
  _ORVUxfer* x = nullptr;
  EXPECT_FALSE(buffer.GetTransfer(1, x, 0));
  ASSERT_TRUE(buffer.GetTransfer(2, x, 0));
  EXPECT_NE(x->data, nullptr);
  EXPECT_TRUE(buffer.CompleteTransfer(2));
}

TEST_F(BufferTest, CaptureHandsOutThePartOfThreeEventsBefore) {
  DSCBUFFERDESC d = CaptureDesc(65536, &std_);
  CDdCapBuffer buffer(in_, d, 4);
  ASSERT_TRUE(buffer.IsCreated());
  ASSERT_NE(buffer.GetStdXfer(), nullptr);
  EXPECT_EQ(buffer.GetStdXfer()[0].frames, 4096);
  _ORVUxfer* x = nullptr;
  for (LONG counter : {0, 1, 2}) EXPECT_FALSE(buffer.GetTransfer(counter, x, 0)) << counter;
  ASSERT_TRUE(buffer.GetTransfer(3, x, 0));
  char* part0 = static_cast<char*>(x->data);
  buffer.CompleteTransfer(3);
  ASSERT_TRUE(buffer.GetTransfer(4, x, 1));
  EXPECT_EQ(static_cast<char*>(x->data) - part0, 16384 + 2);
  buffer.CompleteTransfer(4);
  ASSERT_TRUE(buffer.GetTransfer(7, x, 0));
  EXPECT_EQ(static_cast<char*>(x->data), part0) << "counter 7 is part 0 again";
  buffer.CompleteTransfer(7);
  buffer.SetPosition(500);
  EXPECT_EQ(buffer.GetXferPosition(3), 500);
  EXPECT_EQ(buffer.GetXferPosition(5), 2 * 4096 + 500);
}

TEST_F(BufferTest, CaptureStopsAtTheBufferEndSoTheNextRunStartsAtPartZero) {
  DSCBUFFERDESC d = CaptureDesc(4 * 1024, &std_);
  CDdCapBuffer buffer(in_, d, 4);
  ASSERT_TRUE(buffer.BeforeStart());
  ASSERT_TRUE(buffer.Start());
  ASSERT_EQ(WaitForSingleObject(buffer.GetEvent(), 2000), WAIT_OBJECT_0);
  const std::string out = DebugOutputOf([&] { EXPECT_TRUE(buffer.Stop()); });
  EXPECT_EQ(out, "") << "both stops came within their time";
  EXPECT_TRUE(buffer.AfterStop());
}

}  // namespace
