// A song with one instrument with named programs (environment object 72),
// its name files in a folder of the test's own.
#pragma once

#include <cstdio>
#include <string>

#include "host/base/tests/TestFiles.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/StudioDevices.h"
#include "kestrom/song/tests/SongFixture.h"

namespace kestrom::testing {

class NamedInstrumentTest : public SongTest {
 public:
  static constexpr int32_t kInstrument = 72;

 protected:

  void SetUp() override {
    SongTest::SetUp();
    root_ = host::test::MakeTempFolder("names");
    saved_ = ProgramFolderSpec();
    std::snprintf(ProgramFolderSpec().folder, sizeof ProgramFolderSpec().folder, "%s/", root_.c_str());
    ResetStudioDevices();
    ForgetNameBankRequest();
    StructLock();
    ASSERT_NE(NewEnvObject(18, kInstrument), nullptr);
    StructUnlock();
    ASSERT_TRUE(InitNamedInstrument(kInstrument));
  }
  void TearDown() override {
    ProgramFolderSpec() = saved_;
    ResetStudioDevices();
    SongTest::TearDown();
  }
  uint8_t* Env() { return GetEnvObject(kInstrument); }

  std::string root_;
  FileSpec saved_{};
};

}  // namespace kestrom::testing
