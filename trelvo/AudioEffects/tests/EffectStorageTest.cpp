// Effects in project files: the LIST "AUFX" of a slot array as the writer
// lays it out, read back into the slots (the current form and the older
// parameter-block form), and the files that must be refused.
#include <gtest/gtest.h>

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/EffectStorage.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/AudioEffects/tests/EffectTestSupport.h"
#include "trelvo/store/RiffChunks.h"

namespace {

constexpr FOURCC kQuib = MakeFourcc("QUIB");
constexpr FOURCC kAufx = MakeFourcc("AUFX");

// ---- Chunk trees built by hand ------------------------------------------------------------

std::string Le(DWORD v) {
  std::string s(4, '\0');
  PutLe32(reinterpret_cast<BYTE*>(s.data()), v);
  return s;
}
std::string Fl(float v) {
  std::string s(4, '\0');
  PutFloat(reinterpret_cast<BYTE*>(s.data()), v);
  return s;
}
std::string Words(std::initializer_list<DWORD> words) {
  std::string s;
  for (DWORD w : words) s += Le(w);
  return s;
}
std::string Ck(const char* id, const std::string& data) {
  std::string s = std::string(id, 4) + Le(static_cast<DWORD>(data.size())) + data;
  if (data.size() & 1) s += '\0';
  return s;
}
std::string List(const char* type, const std::string& content) { return Ck("LIST", std::string(type, 4) + content); }
std::string Header(DWORD count, DWORD type, DWORD user, DWORD caps, DWORD version = kEffectFormatVersion) {
  return Ck("FXHD", Words({version, 0, count, type, user, caps}));
}
std::string Param(DWORD id, const char* name, float lo, float hi, float def, float value) {
  std::string r = Le(id);
  std::string n(20, '\0');
  std::memcpy(n.data(), name, std::min<size_t>(std::strlen(name), 18));
  return Ck("AFXP", r + n + Fl(lo) + Fl(hi) + Fl(def) + Fl(value));
}
// A volume effect (192) as the writer stores it, left level `left` dB.
constexpr DWORD kVolumeCaps = 0x1800 | EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH | EFFECT_IS_STEREO;
std::string Volume(float left, DWORD caps = kVolumeCaps, DWORD firstId = 0) {
  return List("AFXE", Header(2, 192, 0, caps) + List("AFXD", Param(firstId, "vol left dB", -50, 12, 0, left) +
                                                                  Param(1, "vol right dB", -50, 12, 0, 0)));
}
std::string Wrapper(const std::vector<std::string>& members) {
  std::string all;
  for (const std::string& m : members) all += m;
  return List("AFXE", Header(static_cast<DWORD>(members.size()), 1, 0, 0x1800 | 0x1B) + List("AFXD", all));
}
// The wrapper's first member claiming more than its list holds.
std::string PastItsList(std::string wrapper) {
  PutLe32(reinterpret_cast<BYTE*>(&wrapper[60]), 0x1000);
  return wrapper;
}
std::string Form(const std::string& content) { return Ck("RIFF", Le(kQuib).substr(0, 4) + content); }

// ---- Files ----------------------------------------------------------------------------------

class EffectStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/effect-storageXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Path(const char* name) const { return dir_ + "/" + name; }

  static std::string ReadAll(const std::string& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char b[4096];
      for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) s.append(b, n);
      std::fclose(f);
    }
    return s;
  }

  // A form "QUIB" with what `write` writes; the file's bytes, and whether
  // `write` answered true.
  std::string Write(const std::function<bool(RiffWriter&)>& write, bool* answer = nullptr) {
    std::string path = Path("out.riff");
    std::remove(path.c_str());
    HMMIO f = mmioOpen(path.data(), nullptr, MMIO_CREATE | MMIO_READWRITE);
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    RiffWriter w(f, path.c_str(), 0);
    EXPECT_TRUE(w.BeginForm(kQuib));
    const bool ok = write(w);
    if (answer) *answer = ok;
    EXPECT_TRUE(w.End());
    mmioClose(f, 0);
    return ReadAll(path);
  }
  std::string WriteSlots(CAudioEffect* const* slots, LONG count, bool* answer = nullptr) {
    return Write([&](RiffWriter& w) { return SaveEffectSlots(&w, slots, count) != 0; }, answer);
  }

  // Reads the first chunk of the file's form with `read`.
  bool Read(const std::string& bytes, const std::function<bool(RiffReader&, const MMCKINFO&)>& read) {
    std::string path = Path("in.riff");
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    HMMIO f = mmioOpen(path.data(), nullptr, MMIO_READ);
    EXPECT_NE(f, nullptr);
    if (!f) return false;
    RiffReader r(f);
    MMCKINFO form{}, c{};
    bool ok = r.OpenForm(kQuib, &form, 8, kAufx) && r.Next(form, &c);
    EXPECT_TRUE(ok) << "the file's form";
    if (ok) ok = read(r, c);
    mmioClose(f, 0);
    return ok;
  }
  bool ReadSlots(const std::string& bytes, CAudioEffect** slots, LONG count) {
    return Read(bytes, [&](RiffReader& r, const MMCKINFO& c) { return LoadEffectSlots(&r, &c, slots, count) != 0; });
  }

  std::string dir_;
};

std::vector<LONG> TypesOf(CAudioEffect* const* slots, LONG count) {
  std::vector<LONG> t;
  for (LONG i = 0; i < count; ++i) t.push_back(slots[i] ? slots[i]->GetEffectType() : 0);
  return t;
}

void Release(CAudioEffect** slots, LONG count) {
  for (LONG i = 0; i < count; ++i)
    if (slots[i]) {
      slots[i]->CloseEffect();
      slots[i] = nullptr;
    }
}

// Three slots with an empty middle: the wrapping chain holds the first
// slot's volume effect, a placeholder and the third slot's chain, in the
// layout of the format; they come back in their slots with their settings
// (the middle one as a placeholder of type 3) and are saved again to the
// same bytes.
TEST_F(EffectStorageTest, SlotsAreStoredAndComeBackInPlace) {
  CAudioEffect* slots[3] = {CreateAudioEffect(192), nullptr, nullptr};
  slots[0]->SetParameterValue(0, -6.0f, 1, 0);
  const LONG ids[] = {192, 147};
  CAudioEffChain* chain = CreateAudioEffChain(ids, 2);
  chain->GetEffectAt(1)->SetParameterValue(0, 1.25f, 1, 0);
  chain->SetUserState(USER_BYPASS, 0);
  slots[2] = chain;
  bool answer = false;
  const std::string first = WriteSlots(slots, 3, &answer);
  EXPECT_TRUE(answer);

  // The layout: the wrapping chain (type 1, three members), the volume
  // effect with its two parameters, the placeholder.
  const std::string wrapper = first.substr(12);
  ASSERT_EQ(wrapper.substr(0, 4), "LIST");
  EXPECT_EQ(wrapper.substr(8, 4), "AUFX");
  EXPECT_EQ(wrapper.substr(12, 4), "LIST");
  EXPECT_EQ(wrapper.substr(20, 4), "AFXE");
  EXPECT_EQ(wrapper.substr(24, 8 + 16), "FXHD" + Le(24) + Words({kEffectFormatVersion, 0, 3, 1}));
  const std::string volume = Volume(-6.0f, slots[0]->GetEffectFlags());
  EXPECT_NE(first.find(volume), std::string::npos) << "the volume effect as the format lays it out";
  const std::string placeholder = List("AFXE", Header(0, 3, USER_OFF, 0x1800 | 3) + List("AFXD", ""));
  EXPECT_NE(first.find(placeholder), std::string::npos) << "the placeholder of the empty slot";

  Release(slots, 3);
  ASSERT_TRUE(ReadSlots(first, slots, 3));
  EXPECT_EQ(TypesOf(slots, 3), (std::vector<LONG>{192, 3, 1}));
  EXPECT_FLOAT_EQ(slots[0]->GetParameterValue(0), -6.0f);
  auto* back = static_cast<CAudioEffChain*>(slots[2]);
  ASSERT_EQ(back->GetEffectCount(), 2);
  EXPECT_EQ(back->GetEffectAt(0)->GetEffectType(), 192);
  EXPECT_FLOAT_EQ(back->GetEffectAt(1)->GetParameterValue(0), 1.25f);
  EXPECT_EQ(back->GetUserState(), USER_BYPASS);
  EXPECT_EQ(WriteSlots(slots, 3), first);
  Release(slots, 3);
}

TEST_F(EffectStorageTest, NothingOrNoSlotsToWrite) {
  CAudioEffect* empty[2] = {nullptr, nullptr};
  bool answer = false;
  EXPECT_EQ(WriteSlots(empty, 2, &answer), Form(""));
  EXPECT_TRUE(answer);
  EXPECT_EQ(WriteSlots(empty, 0, &answer), Form(""));
  EXPECT_TRUE(answer);
  EXPECT_EQ(WriteSlots(nullptr, 2, &answer), Form(""));
  EXPECT_FALSE(answer);
  CAudioEffect* one[1] = {CreateAudioEffect(192)};
  EXPECT_FALSE(SaveEffectSlots(nullptr, one, 1));
  one[0]->CloseEffect();
}

// A name longer than 18 characters is cut; parameter buffers and user data
// blocks go into LIST "FXUL"s and come back.
class StoredEffect : public fxtest::GainEffect {
 public:
  StoredEffect() {
    DefineParameter(1, "a name of 25 characters!", 0.0f, 1.0f, 0.5f);
    const float initial[3] = {1, 2, 3};
    DefineParameterBuffer(7, "curve", 3, initial);
  }
  const void* GetUserData(LONG* bytes, LONG number) override {
    if (number >= static_cast<LONG>(blocks.size())) return CAudioEffect::GetUserData(bytes, number);
    *bytes = static_cast<LONG>(blocks[number].size());
    return blocks[number].data();
  }
  int SetUserData(const void* data, LONG bytes, LONG number) override {
    if (number < 0 || number > 4) return -2;
    if (blocks.size() <= static_cast<size_t>(number)) blocks.resize(number + 1);
    blocks[number].assign(static_cast<const char*>(data), static_cast<const char*>(data) + bytes);
    return 0;
  }
  std::vector<std::string> blocks;
};

TEST_F(EffectStorageTest, NamesBuffersAndUserData) {
  StoredEffect e;
  e.SetParameterValue(1, 0.75f, 1, 0);
  const float curve[3] = {4, 5, 6};
  CAudioParameterBuffer* b = e.AcquireParameterBuffer(7);
  ASSERT_NE(b, nullptr);
  b->SetData(curve, sizeof curve);
  e.ReleaseParameterBuffer(b);
  e.blocks = {"first block", "second"};
  bool answer = false;
  const std::string file = Write([&](RiffWriter& w) { return e.SaveEffectDataToRiffChunk(&w) != 0; }, &answer);
  ASSERT_TRUE(answer);
  EXPECT_NE(file.find(Param(1, "a name of 25 characters!", 0, 1, 0.5f, 0.75f)), std::string::npos);
  EXPECT_NE(file.find(std::string("a name of 25 chara\0\0", 20)), std::string::npos);
  std::string curveBytes(reinterpret_cast<const char*>(curve), sizeof curve);
  EXPECT_NE(file.find(List("FXUL", Ck("FXUH", Words({7, 12, 2})) + Ck("FXUD", curveBytes))), std::string::npos);
  EXPECT_NE(file.find(List("FXUL", Ck("FXUH", Words({1, 6, 0})) + Ck("FXUD", "second"))), std::string::npos);

  StoredEffect d;
  ASSERT_TRUE(Read(file, [&](RiffReader& r, const MMCKINFO& c) {
    DWORD header[6] = {kEffectFormatVersion, 0, 2, 500, 0, e.GetEffectFlags()};
    return d.LoadEffectDataFromRiffChunk(&r, &c, header) != 0;
  }));
  EXPECT_FLOAT_EQ(d.GetParameterValue(1), 0.75f);
  b = d.AcquireParameterBuffer(7);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::memcmp(b->pb_Data, curve, sizeof curve), 0);
  d.ReleaseParameterBuffer(b);
  EXPECT_EQ(d.blocks, e.blocks);

  // Elements that are no number (a damaged file) come back as the buffer's
  // defaults; the others as stored.
  {
    const float damaged[3] = {std::numeric_limits<float>::quiet_NaN(), 5, -std::numeric_limits<float>::infinity()};
    std::string bad = file;
    const size_t at = bad.find(curveBytes);
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, sizeof damaged, reinterpret_cast<const char*>(damaged), sizeof damaged);
    StoredEffect y;
    ASSERT_TRUE(Read(bad, [&](RiffReader& r, const MMCKINFO& c) {
      DWORD header[6] = {kEffectFormatVersion, 0, 2, 500, 0, e.GetEffectFlags()};
      return y.LoadEffectDataFromRiffChunk(&r, &c, header) != 0;
    }));
    b = y.AcquireParameterBuffer(7);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetElementValue(0), 1.0f);
    EXPECT_EQ(b->GetElementValue(1), 5.0f);
    EXPECT_EQ(b->GetElementValue(2), 3.0f);
    y.ReleaseParameterBuffer(b);
  }

  // A data chunk of another size than its header gives fails the effect.
  std::string shortData = file;
  const size_t at = shortData.find(Ck("FXUH", Words({7, 12, 2})));
  ASSERT_NE(at, std::string::npos);
  PutLe32(reinterpret_cast<BYTE*>(&shortData[at + 12]), 8);
  StoredEffect x;
  EXPECT_FALSE(Read(shortData, [&](RiffReader& r, const MMCKINFO& c) {
    DWORD header[6] = {kEffectFormatVersion, 0, 2, 500, 0, e.GetEffectFlags()};
    return x.LoadEffectDataFromRiffChunk(&r, &c, header) != 0;
  }));
}

// What the wrapping chain holds decides what the slots get: further
// members are released, a member that cannot be read is missing, and the
// older form's parameter block fills the first slot.
TEST_F(EffectStorageTest, ReadingIntoTheSlots) {
  CAudioEffect* probe = CreateAudioEffect(192);
  probe->SetParameterValue(0, -12.0f, 1, 0);
  LONG n = 0;
  const DWORD* block = probe->GetParameterBlock(&n);
  std::string fxst;
  for (LONG i = 0; i < n; ++i) fxst += Le(block[i]);
  probe->CloseEffect();
  const DWORD words = static_cast<DWORD>(n);
  struct Case {
    const char* what;
    std::string aufx;
    bool ok;
    std::vector<LONG> types;
    float left;  // of the first slot
  } cases[] = {
      {"five members into three slots", Wrapper({Volume(-1), Volume(-2), Volume(-3), Volume(-4), Volume(-5)}), true,
       {192, 192, 192}, -1},
      {"capability word 0", Wrapper({Volume(-1, 0), Volume(-2)}), true, {192, 0, 0}, -2},
      {"a parameter the effect lacks", Wrapper({Volume(-1, kVolumeCaps, 99), Volume(-2)}), true, {192, 0, 0}, -2},
      {"an unknown type", Wrapper({List("AFXE", Header(0, 4242, 0, 3) + List("AFXD", "")), Volume(-2)}), true,
       {192, 0, 0}, -2},
      {"older form", Ck("FXHD", Words({kEffectOldVersion2, words, 0, 0, 0, 0})) + Ck("FXST", fxst), true,
       {192, 0, 0}, -12},
      {"older form, first version", Ck("FXHD", Words({kEffectOldVersion1, words, 0, 0, 0, 0})) + Ck("FXST", fxst),
       true, {192, 0, 0}, -12},
      {"older form, block length not the header's",
       Ck("FXHD", Words({kEffectOldVersion2, words + 1, 0, 0, 0, 0})) + Ck("FXST", fxst + Le(0)), false, {0, 0, 0}, 0},
      {"older form, a count far beyond the chunk",
       Ck("FXHD", Words({kEffectOldVersion2, 0x40000000, 0, 0, 0, 0})) + Ck("FXST", fxst), false, {0, 0, 0}, 0},
      {"older form, unknown version", Ck("FXHD", Words({0x02000000, words, 0, 0, 0, 0})) + Ck("FXST", fxst), false,
       {0, 0, 0}, 0},
      {"older form, short header", Ck("FXHD", Words({kEffectOldVersion2, words})) + Ck("FXST", fxst), false,
       {0, 0, 0}, 0},
      {"a block without its header is skipped", Ck("FXST", fxst), true, {0, 0, 0}, 0},
      {"an unknown chunk", Wrapper({Volume(-1)}) + Ck("JUNK", "ab"), false, {0, 0, 0}, 0},
      {"other lists are skipped", List("INFO", Ck("ICMT", "x")) + Wrapper({Volume(-1)}), true, {192, 0, 0}, -1},
      // The wrapping chain is then not read at all.
      {"a member running past its list", PastItsList(Wrapper({Volume(-1)})), true, {0, 0, 0}, 0},
  };
  for (const Case& k : cases) {
    // Slots that hold effects are released first.
    CAudioEffect* slots[3] = {CreateAudioEffect(147), nullptr, CreateAudioEffect(192)};
    EXPECT_EQ(ReadSlots(Form(List("AUFX", k.aufx)), slots, 3), k.ok) << k.what;
    EXPECT_EQ(TypesOf(slots, 3), k.types) << k.what;
    if (slots[0]) {
      EXPECT_FLOAT_EQ(slots[0]->GetParameterValue(0), k.left) << k.what;
    }
    Release(slots, 3);
  }
}

// Members that cannot be read are released: a chain of a thousand of them
// read (twice) leaves the heap as it was.
TEST_F(EffectStorageTest, MembersThatCannotBeReadAreReleased) {
  std::vector<std::string> members(1000, Volume(-1, 0));
  const std::string file = Form(List("AUFX", Wrapper(members)));
  CAudioEffect* slots[1] = {nullptr};
  ASSERT_TRUE(ReadSlots(file, slots, 1));
  const size_t before = mallinfo2().uordblks;
  ASSERT_TRUE(ReadSlots(file, slots, 1));
  const size_t after = mallinfo2().uordblks;
  EXPECT_EQ(slots[0], nullptr);
  EXPECT_LT(static_cast<long long>(after) - static_cast<long long>(before), 64 * 1024);
}

}  // namespace

// The spectral compound as a new object chain holds it: its denoiser at
// its defaults stores no noise print. Read back, it is still at them, so
// every later save is the save it came from; a changed setting is kept and
// leaves the mark off.
TEST_F(EffectStorageTest, ACompoundAtItsDefaultsIsSavedAgainAsItWasRead) {
  CAudioEffect* slots[1] = {CreateAudioEffect(203)};
  ASSERT_NE(slots[0], nullptr);
  const std::string first = WriteSlots(slots, 1);
  Release(slots, 1);
  ASSERT_TRUE(ReadSlots(first, slots, 1));
  const std::string second = WriteSlots(slots, 1);
  EXPECT_EQ(second.size(), first.size());
  EXPECT_EQ(second, first) << "the compound read back saves what it was read from";
  auto* compound = static_cast<CCompoundDenoisDehiss*>(slots[0]);
  ASSERT_NE(compound->FindMember(200), nullptr);
  EXPECT_TRUE(compound->FindMember(200)->TestStateFlag(EFFECT_DEFAULT));

  // A setting of the denoiser changed: it comes back, and the mark stays
  // off through the next round too.
  compound->FindMember(200)->SetParameterValueById(0, 80.0f, 1, 0);
  const std::string changed = WriteSlots(slots, 1);
  Release(slots, 1);
  ASSERT_TRUE(ReadSlots(changed, slots, 1));
  compound = static_cast<CCompoundDenoisDehiss*>(slots[0]);
  CAudioEffect* denoiser = compound->FindMember(200);
  ASSERT_NE(denoiser, nullptr);
  EXPECT_FLOAT_EQ(denoiser->GetParameterValueById(0), 80.0f);
  EXPECT_FALSE(denoiser->TestStateFlag(EFFECT_DEFAULT));
  const std::string again = WriteSlots(slots, 1);
  EXPECT_EQ(again, changed);
  EXPECT_GT(changed.size(), first.size() + 3 * 4096) << "a changed denoiser stores its noise print";
  Release(slots, 1);
}
