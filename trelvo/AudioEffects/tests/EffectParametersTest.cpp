// Parameters, parameter buffers, presets, display names and the flat
// parameter block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "host/user/Resources.h"
#include "trelvo/AudioEffects/tests/EffectTestSupport.h"
#include "trelvo/store/Memory.h"

namespace {

// An effect of three parameters (ids 0, 1, 2) with three presets; its type
// and user data are the test's to choose.
class ThreeParams : public CAudioEffect {
 public:
  // Preset values stand in the order of the parameters, and preset 1 repeats the parameters' own
  // defaults (1, 0, 1000). The tests below rely on these positions and numbers, such as 5 and 1500
  // for preset 2.
  explicit ThreeParams(LONG type = 500) : CAudioEffect(0, 3), type_(type) {
    DefineParameter(0, "a", 0.0f, 10.0f, 1.0f);
    DefineParameter(1, "b", -1.0f, 1.0f, 0.0f);
    DefineParameter(2, "c", 100.0f, 2000.0f, 1000.0f);
    const float neutral[] = {0.0f, 0.0f, 100.0f}, def[] = {1.0f, 0.0f, 1000.0f}, other[] = {5.0f, 0.5f, 1500.0f};
    AddPreset("neutral", neutral);
    AddPreset("default", def);
    AddPreset("other", other);
  }
  LONG GetEffectType() override { return type_; }
  // Counts the calls and then does the base's work, so a test can tell whether a setter asked for
  // new coefficients.
  int UpdateCoefficients(LONG which) override {
    ++updates;
    return CAudioEffect::UpdateCoefficients(which);
  }
  // The size is written in either case, and null with size 0 means no user data, in which case the
  // parameter block carries no part for it. The pointer is valid only until the string changes.
  const void* GetUserData(LONG* bytes, LONG) override {
    *bytes = static_cast<LONG>(user.size());
    return user.empty() ? nullptr : user.data();
  }
  int SetUserData(const void* data, LONG bytes, LONG) override {
    if (!data) return -3;
    // The bytes are copied, so the caller's block may go away afterwards.
    user.assign(static_cast<const char*>(data), static_cast<const char*>(data) + bytes);
    return 0;
  }
  std::string user;
  int updates = 0;

 private:
  // Decides which string table entries name the presets, and whether a parameter block's values
  // are taken or only its user data.
  LONG type_;
};

TEST(EffectParameters, LookupsAndNeutralAnswers) {
  ThreeParams e;
  fxtest::GainEffect none;
  CAudioEffect bare(0, 3);
  // An effect without any parameters answers null, while one that has parameters answers an empty
  // string for a position or id it does not know. Callers have to expect both.
  EXPECT_EQ(bare.GetParameterName(0), nullptr);
  EXPECT_EQ(bare.GetParameterNameById(0), nullptr);
  EXPECT_EQ(e.GetParameterCount(), 3);
  EXPECT_STREQ(e.GetParameterName(2), "c");
  EXPECT_STREQ(e.GetParameterName(3), "");
  EXPECT_STREQ(e.GetParameterNameById(1), "b");
  EXPECT_STREQ(e.GetParameterNameById(9), "");
  float lo, hi, def;
  EXPECT_TRUE(e.GetParameterRangeById(2, &lo, &hi, &def));
  EXPECT_EQ(lo, 100.0f);
  EXPECT_EQ(hi, 2000.0f);
  EXPECT_EQ(def, 1000.0f);
  EXPECT_FALSE(e.GetParameterRangeById(9, &lo, &hi, &def));
  EXPECT_FALSE(e.GetParameterRange(-1, &lo, &hi, &def));
  // One null output pointer is enough to have the whole request refused.
  EXPECT_FALSE(e.GetParameterRange(0, nullptr, &hi, &def));
  // A missing parameter reads as 0, which a real parameter can hold as well. Only GetParameterId
  // with its -1, or a range call with its false, tells the two apart.
  EXPECT_EQ(e.GetParameterValueById(9), 0.0f);
  EXPECT_EQ(e.GetParameterValue(7), 0.0f);
  EXPECT_EQ(e.GetParameterId(1), 1);
  EXPECT_EQ(e.GetParameterId(5), -1);
}

TEST(EffectParameters, SettingValuesMarksAChange) {
  ThreeParams e;
  e.SelectPreset(1);
  EXPECT_TRUE(e.TestStateFlag(EFFECT_DEFAULT));
  e.CheckChangedState(1, 0);
  const int updates = e.updates;
  // The third argument asks for new coefficients, the fourth keeps the value to the range. Here 20
  // is stored as it is although the range ends at 10; the same value with the arguments swapped is
  // stored as 10 and updates nothing.
  e.SetParameterValue(0, 20.0f, 1, 0);
  EXPECT_EQ(e.GetParameterValue(0), 20.0f);  // unclamped
  EXPECT_EQ(e.updates, updates + 1);
  EXPECT_FALSE(e.TestStateFlag(EFFECT_DEFAULT));
  EXPECT_TRUE(e.CheckChangedState(0, 0));
  e.SetParameterValue(0, 20.0f, 0, 1);
  EXPECT_EQ(e.GetParameterValue(0), 10.0f);
  e.SetParameterValueById(1, -5.0f, 0, 1);
  EXPECT_EQ(e.GetParameterValue(1), -1.0f);
  EXPECT_EQ(e.updates, updates + 1);
  // Switched off, the coefficients are not updated.
  e.SwitchOn(0, 0, 0);
  const int off = e.updates;
  e.SetParameterValue(0, 2.0f, 1, 0);
  EXPECT_EQ(e.updates, off);
  // A position that does not exist still counts as a change.
  e.CheckChangedState(1, 0);
  e.SetParameterValue(8, 1.0f, 0, 0);
  EXPECT_TRUE(e.CheckChangedState(0, 0));
}

TEST(EffectParameters, PresetsByPosition) {
  ThreeParams e;
  EXPECT_EQ(e.GetPresetCount(), 3);
  // GetPreset takes a negative position as the first preset, while GetPresetName below answers an
  // empty string for one. Beyond the end they differ too: null against an empty string.
  EXPECT_STREQ(e.GetPreset(-4)->aep_Name, "neutral");
  EXPECT_EQ(e.GetPreset(3), nullptr);
  EXPECT_STREQ(e.GetPresetName(2), "other");
  EXPECT_STREQ(e.GetPresetName(-1), "");
  EXPECT_STREQ(e.GetPresetName(5), "");
  // The effect remembers the position between these calls, so GetNextPreset goes on from the last
  // one and gives an empty string at the end.
  EXPECT_STREQ(e.GetFirstPreset(), "neutral");
  EXPECT_STREQ(e.GetNextPreset(), "default");
  EXPECT_STREQ(e.GetNextPreset(), "other");
  EXPECT_STREQ(e.GetNextPreset(), "");
  // Names: 32 characters stay, longer ones keep 29 and "...".
  const float v[] = {1.0f, 0.0f, 1000.0f};
  // The second name changes letter exactly after 29 characters, so a cut one place too late would
  // let a z through. 29 characters and three points make up the 32 that fit.
  const std::string n32(32, 'x'), n40 = std::string(29, 'y') + std::string(11, 'z');
  ASSERT_TRUE(e.AddPreset(n32.c_str(), v));
  ASSERT_TRUE(e.InsertPreset(9, n40.c_str(), v));  // beyond the end: behind the last
  EXPECT_EQ(e.GetPresetName(3), n32);
  EXPECT_EQ(e.GetPresetName(4), std::string(29, 'y') + "...");
  // Position 0 does not come before the first preset: the new one lands at 1 and "neutral" stays
  // in front. A negative position acts the same and pushes "second" on to 2.
  ASSERT_TRUE(e.InsertPreset(0, "second", v));
  EXPECT_STREQ(e.GetPresetName(1), "second");
  ASSERT_TRUE(e.InsertPreset(-3, "still second", v));
  EXPECT_STREQ(e.GetPresetName(1), "still second");
  e.DeleteAllPresets();
  EXPECT_EQ(e.GetPresetCount(), 0);
  // In an empty list every position is beyond the end, so the preset becomes the first.
  ASSERT_TRUE(e.InsertPreset(4, "only", v));
  EXPECT_STREQ(e.GetPresetName(0), "only");
}

TEST(EffectParameters, ApplyingPresetsSetsTheMarks) {
  ThreeParams e;
  e.SelectPreset(2);
  EXPECT_EQ(e.GetParameterValue(0), 5.0f);
  EXPECT_EQ(e.GetParameterValue(2), 1500.0f);
  EXPECT_FALSE(e.TestStateFlag(EFFECT_DEFAULT));
  e.ApplyPreset(0, 3);
  // Passing 1 clears the mark while reading it, so the order of these two lines matters: the
  // second one finds it gone.
  EXPECT_TRUE(e.CheckWasReset(1));
  EXPECT_FALSE(e.CheckWasReset(0));
  EXPECT_FALSE(e.CheckChangedState(0, 0));
  // Only parameter 0 is taken from preset 1. Parameter 2 keeps the 100 that preset 0 gave it, yet
  // the effect still counts as default, because the mark follows the preset's position and not the
  // values.
  e.ApplyPreset(1, 1);  // one value only
  EXPECT_EQ(e.GetParameterValue(0), 1.0f);
  EXPECT_EQ(e.GetParameterValue(2), 100.0f);
  EXPECT_TRUE(e.TestStateFlag(EFFECT_DEFAULT));
  e.ApplyPreset(7, 3);  // none: nothing happens
  EXPECT_EQ(e.GetParameterValue(0), 1.0f);
  // A preset shorter than the count asked for sets what it has.
  const float one[] = {9.0f};
  e.AddPreset("short", one, 1);
  // Position 3 is the preset just added. It has one value, so parameters 1 and 2 stay as they are
  // although three were asked for.
  e.ApplyPreset(3, 3);
  EXPECT_EQ(e.GetParameterValue(0), 9.0f);
  EXPECT_EQ(e.GetParameterValue(2), 100.0f);
}

TEST(EffectParameters, MatchingPresetsWithinTheTolerance) {
  struct Case {
    // The tolerance is one millionth of the value: 1000 against 1000.0009 is 0.9 millionths off
    // and matches, 1000.002 is 2 millionths off and does not. Near 0 the plain difference is held
    // against the same limit.
    float current, preset;
    bool match;
  } cases[] = {{0.0f, 0.0000005f, true},  {0.0f, 0.000002f, false}, {1000.0f, 1000.0009f, true},
               {1000.0f, 1000.002f, false}, {-1000.0f, -1000.0009f, true}, {5.0f, 5.0f, true},
               {0.0000005f, 0.0000012f, true}};  // below 1e-6 the difference counts, not the ratio
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " " << c.preset);
    CAudioEffect e(0, 3);
    e.DefineParameter(0, "x", -5000.0f, 5000.0f, 0.0f);
    // The preset at position 0 is far from every value tried, so a match has to be found at
    // position 1.
    const float far[] = {4000.0f}, p[] = {c.preset};
    e.AddPreset("far", far);
    e.AddPreset("near", p);
    e.SetParameterValue(0, c.current, 0, 0);
    // Starts at a value that is never a right answer, which shows that the position is written
    // when nothing matches too, as -1.
    LONG at = 7;
    // The first argument is the number of values to compare. With 0, as below, no value can differ
    // and the first preset wins.
    AudioEffectPreset* m = e.FindMatchingPreset(1, &at);
    EXPECT_EQ(m != nullptr, c.match);
    EXPECT_EQ(at, c.match ? 1 : -1);
    EXPECT_STREQ(e.FindMatchingPresetName(&at), c.match ? "near" : "");
    // With no values to compare the first preset matches.
    EXPECT_STREQ(e.FindMatchingPresetName(0, &at), "far");
    EXPECT_EQ(at, 0);
  }
}

TEST(EffectParameters, AShortPresetMatchesOnTheValuesItHas) {
  ThreeParams e;
  const float one[] = {7.0f};
  e.AddPreset("short", one, 1);
  e.SetParameterValue(0, 7.0f, 0, 0);
  // No preset holds 1234, so a comparison of all three values would find nothing. The short preset
  // is compared on its single value and matches.
  e.SetParameterValue(2, 1234.0f, 0, 0);
  LONG at = -1;
  EXPECT_STREQ(e.FindMatchingPresetName(&at), "short");
  EXPECT_EQ(at, 3);
  // A preset without a name.
  EXPECT_TRUE(e.AddPreset(nullptr, one, 1));
  EXPECT_STREQ(e.GetPresetName(4), "");
}

TEST(EffectParameters, DisplayNamesFromTheStringTableOrThePreset) {
  ThreeParams graph(101);
  // Without the string the preset's own name shows.
  EXPECT_STREQ(graph.PresetDisplayName(2), "other");
  EXPECT_STREQ(graph.GetDisplayName(), "graph EQ");
  static const host::StringEntry kStrings[] = {{40027, "Graphic preset three is a long one indeed"},
                                               {40025, "Reserved"},
                                               {40000, "Compression"},
                                               {40002, "Hard compression"},
                                               {40077, "Buzz"}};
  host::RegisterStringTable(nullptr, kStrings, 5);
  // Different types can lead to the same string: type 84 at position 3 and type 81 at position 0
  // both show 40000. For type 200 the preset's name decides, so "BUZZ_HISS_1" is replaced and
  // "Hiss" is kept. Type 171 keeps its own name.
  const struct {
    LONG type, position;
    const char* name;
    const char* shown;
  } byType[] = {{84, 3, "x", "Compression"},      {81, 0, "x", "Compression"},   {85, 2, "x", "Hard compression"},
                {86, 0, "x", "Hard compression"}, {200, 0, "BUZZ_HISS_1", "Buzz"}, {200, 0, "Hiss", "Hiss"},
                {171, 1, "x", "x"}};
  for (const auto& t : byType) {
    ThreeParams e(t.type);
    EXPECT_STREQ(e.GetPresetDisplayName(t.position, t.name), t.shown) << t.type << " " << t.position;
  }
  // Preset 2 of type 101 is string 40027, shortened to 28 and "...".
  EXPECT_STREQ(graph.PresetDisplayName(2), "Graphic preset three is a lo...");
  EXPECT_STREQ(graph.GetDisplayName(), "graph EQ");  // 40025 is "Reserved"
  // The walk uses the same lookup as PresetDisplayName. Presets without a usable string show their
  // own names, and "Reserved" does not count as one.
  EXPECT_STREQ(graph.FirstPresetDisplayName(), "neutral");
  EXPECT_STREQ(graph.NextPresetDisplayName(), "default");
  EXPECT_STREQ(graph.NextPresetDisplayName(), "Graphic preset three is a lo...");
  EXPECT_STREQ(graph.NextPresetDisplayName(), "");
  // Sets the current values to those of preset 2, so the search below has something to match. It
  // then gives the display name and not the stored "other".
  graph.SelectPreset(2);
  LONG at = -1;
  EXPECT_STREQ(graph.FindMatchingPresetDisplayName(&at), "Graphic preset three is a lo...");
  EXPECT_EQ(at, 2);
  // Other types use no string; a long name is cut to 31 characters.
  ThreeParams plain;
  // Unlike the strings from the table, this cut adds no points.
  EXPECT_STREQ(plain.GetPresetDisplayName(2, "a name much longer than thirty-one"), "a name much longer than thirty-");
}

TEST(EffectParameters, ResetGoesBackToTheDefaults) {
  ThreeParams e;
  const float init[] = {1.0f, 2.0f};
  ASSERT_EQ(e.DefineParameterBuffer(7, "curve", 2, init), 0);
  // Id 7 is already taken, so the second definition is refused and the first buffer stays as it
  // was.
  EXPECT_EQ(e.DefineParameterBuffer(7, "again", 2, nullptr), -2);
  e.SetParameterValue(0, 7.0f, 0, 0);
  // The second argument is the number of bytes the caller is going to use; two floats are exactly
  // 8. The pointer leads into the live buffer, and because the reset writes its values in place,
  // the same pointer shows them below.
  auto* data = static_cast<float*>(e.GetParamBufferData(7, 8));
  ASSERT_NE(data, nullptr);
  data[0] = 9.0f;
  e.CheckChangedState(0, 0);
  const int updates = e.updates;
  ASSERT_EQ(e.ResetEffect(), 0);
  EXPECT_EQ(e.updates, updates + 1);
  EXPECT_EQ(e.GetParameterValue(0), 1.0f);
  EXPECT_EQ(data[0], 1.0f);
  EXPECT_TRUE(e.CheckWasReset(0));
  // Reset sets its own mark and leaves no change mark behind, although a parameter was altered
  // before it.
  EXPECT_FALSE(e.CheckChangedState(0, 0));
}

TEST(EffectParameters, ParameterBuffers) {
  // The count is in bytes and covers every buffer alive in the process, so only differences from
  // this value can be compared. The inner block ends the effect's life before the last check,
  // which expects all of it returned.
  const LONG before = GetMemTypeCount(27);
  {
    CAudioEffect e(0, 3);
    // -1 means no such buffer, while a buffer defined with no elements has size 0, as the end of
    // this block shows.
    EXPECT_EQ(e.GetParamBufferSize(1), -1);
    EXPECT_FALSE(e.IsParamBufferSet(1));
    ASSERT_EQ(e.DefineParameterBuffer(1, "zeros", 4, nullptr), 0);
    EXPECT_EQ(GetMemTypeCount(27), before + 16);
    EXPECT_EQ(e.GetParamBufferSize(1), 16);
    // A buffer counts as set only once an element differs from 0. Defining it with zeros is not
    // enough; the -0.5 written below is.
    EXPECT_FALSE(e.IsParamBufferSet(1));
    // One byte more than the 16 it has gives null. A size of 0 asks for no such check.
    EXPECT_EQ(e.GetParamBufferData(1, 17), nullptr);
    auto* d = static_cast<float*>(e.GetParamBufferData(1, 0));
    d[3] = -0.5f;
    EXPECT_TRUE(e.IsParamBufferSet(1));
    EXPECT_EQ(e.StoreParamBufferAsDefault(1), 0);
    EXPECT_EQ(e.StoreParamBufferAsDefault(2), -2);
    // The default was stored while the element held -0.5. Clearing the live value first shows that
    // Reset really brings the default back.
    d[3] = 0.0f;
    CAudioParameterBuffer* b = e.AcquireParameterBuffer(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ap_UseCount, 1);
    b->Reset();
    EXPECT_EQ(b->GetElementValue(3), -0.5f);
    // Element 4 lies one past the last and reads as 0.
    EXPECT_EQ(b->GetElementValue(4), 0.0f);
    EXPECT_EQ(b->GetElementCount(), 4);
    const float big[6] = {1, 2, 3, 4, 5, 6};
    // Takes the 16 bytes that fit out of the 24 offered and returns how many it took.
    EXPECT_EQ(b->SetData(big, sizeof big), 16);
    e.ReleaseParameterBuffer(b);
    // Released once more than it was acquired: the count stops at 0 and does not go negative.
    e.ReleaseParameterBuffer(b);
    EXPECT_EQ(b->ap_UseCount, 0);
    ASSERT_EQ(e.DefineParameterBuffer(2, "empty", 0, nullptr), 0);
    EXPECT_EQ(e.GetParamBufferSize(2), 0);
  }
  EXPECT_EQ(GetMemTypeCount(27), before);
}

TEST(EffectParameters, EasyControls) {
  CAudioEffect e(0, 3);
  LONG lo, hi, def;
  EXPECT_TRUE(e.GetEasyControlRange(1, &lo, &hi, &def));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 240);
  EXPECT_EQ(def, 120);
  EXPECT_FALSE(e.GetEasyControlRange(2, &lo, &hi, &def));
  // The base class ignores the value: control 0 still reads 0 afterwards. A control that does not
  // exist reads -1, which lies outside the range 0..240.
  e.SetEasyControl(0, 50.0f);
  EXPECT_EQ(e.GetEasyControl(0), 0.0f);
  EXPECT_EQ(e.GetEasyControl(2), -1.0f);
  EXPECT_EQ(e.UpdateCoefficients(-1), 1);
}

TEST(EffectParameters, ThePropertyPageRunsTheEditorBetweenAnalyses) {
  struct Edited : CAudioEffect {
    Edited() : CAudioEffect(0, 3) {}
    // The comma counts the call first and then returns the chosen result.
    int StartAnalysis() override { return ++starts, analysis; }
    int StopAnalysis() override { return ++stops, 0; }
    int ShowEditor(HWND) override { return ++shown, 2; }
    int analysis = -1, starts = 0, stops = 0, shown = 0;
  };
  // Only a positive result of StartAnalysis keeps the editor from opening: 5 gives -2, and
  // StopAnalysis is not called either. With 0 or -1 the editor runs, its 2 is passed on, and
  // StopAnalysis follows once.
  const struct {
    int analysis, result, shown;
  } cases[] = {{-1, 2, 1}, {0, 2, 1}, {5, -2, 0}};
  for (const auto& c : cases) {
    Edited e;
    e.analysis = c.analysis;
    EXPECT_EQ(e.ShowPropertyPage(nullptr), c.result) << c.analysis;
    EXPECT_EQ(e.shown, c.shown);
    EXPECT_EQ(e.stops, c.shown);
    // The flag is set even in the case where the editor was not opened.
    EXPECT_TRUE(e.TestEffectFlags(EFFECT_HAS_EDITOR));
  }
  // The base has no editor and draws nothing.
  CAudioEffect plain(0, 3);
  EXPECT_EQ(plain.ShowPropertyPage(nullptr), -1);
  RECT r{0, 0, 10, 10};
  EXPECT_EQ(plain.DrawGraphic(nullptr, &r, nullptr, 0), -3);
  // The value 1 is no real device context and only has to differ from null. With both arguments
  // present the base answers -1 and never draws.
  EXPECT_EQ(plain.DrawGraphic(reinterpret_cast<HDC>(1), nullptr, nullptr, 0), -3);
  EXPECT_EQ(plain.DrawGraphic(reinterpret_cast<HDC>(1), &r, nullptr, 0), -1);
  EXPECT_EQ(plain.GetInterfaceType(), 4);
  EXPECT_EQ(plain.AttachGraphicContext(nullptr), -1);
  EXPECT_EQ(plain.SetTextProperty(2, "x"), -1);
}

// The block: total, type, user state, count, 2n, then (k, fraction) pairs
// and the user data with its size.
TEST(EffectParameters, ParameterBlockFormat) {
  ThreeParams e(501);
  // Fractions are scaled so that 2^31 stands for the maximum. 2.5 of 0..10 is 0.25, and 0.25 times
  // 2^31 is 0x20000000.
  e.SetParameterValue(0, 2.5f, 0, 0);    // a quarter of 0..10
  e.SetParameterValue(1, 7.0f, 0, 0);    // above the range: the maximum
  e.SetParameterValue(2, 100.0f, 0, 0);  // the minimum
  e.SetUserState(USER_BYPASS, 0);
  LONG words = 0;
  const DWORD* b = e.GetParameterBlock(&words);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(words, 11);
  const DWORD expected[] = {11, 501, USER_BYPASS, 3, 6, 0, 0x20000000u, 1, 0x80000000u, 2, 0};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(b[i], expected[i]) << i;
  e.user = "hello";
  b = e.GetParameterBlock(&words);
  // The 11 words grow by one for the size and by two for the five bytes, which are filled up with
  // zeros to whole words: 14 in all.
  ASSERT_EQ(words, 2 * 3 + 6 + 2);
  EXPECT_EQ(b[11], 5u);
  EXPECT_EQ(std::memcmp(&b[12], "hello\0\0\0", 8), 0);
  // Back into a fresh effect.
  std::vector<DWORD> copy(b, b + words);
  ThreeParams f(501);
  ASSERT_EQ(f.SetParameterBlock(copy.data()), 0);
  EXPECT_EQ(f.GetParameterValue(0), 2.5f);
  // The 7 was stored as the maximum, so it comes back as 1: values outside the range do not
  // survive a block.
  EXPECT_EQ(f.GetParameterValue(1), 1.0f);
  EXPECT_EQ(f.GetParameterValue(2), 100.0f);
  EXPECT_EQ(f.GetUserState(), USER_BYPASS);
  EXPECT_EQ(f.user, "hello");
}

TEST(EffectParameters, ParameterBlockEdges) {
  // No parameters: five words.
  CAudioEffect bare(0, 3);
  LONG words = 0;
  const DWORD* b = bare.GetParameterBlock(&words);
  ASSERT_EQ(words, 5);
  EXPECT_EQ(b[4], 0u);
  const DWORD five[] = {5, 0, USER_OFF, 0, 0};
  EXPECT_EQ(bare.SetParameterBlock(five), 0);
  EXPECT_EQ(bare.GetUserState(), USER_OFF);
  // A parameter without a range normalizes to 0.
  CAudioEffect flat(0, 3);
  flat.DefineParameter(0, "flat", 5.0f, 5.0f, 5.0f);
  // Lowest and highest value are equal, so there is no range to divide by.
  EXPECT_EQ(flat.NormalizeParameter(0), 0u);
  EXPECT_EQ(flat.NormalizeParameter(3), 0u);
  // Words beyond the block's own length are not read.
  ThreeParams e(501);
  // GetParameterBlock is called twice to get the start and the end. That works only because an
  // unchanged effect returns the same address both times.
  std::vector<DWORD> block(e.GetParameterBlock(&words), e.GetParameterBlock(&words) + 11);
  // Word 11 is where the size of the user data would stand. Word 0 still says 11, so the 7 is not
  // taken for a size.
  block.push_back(7);
  EXPECT_EQ(e.SetParameterBlock(block.data()), 0);
  EXPECT_EQ(e.user, "");
  // User data that just fits, and one byte more.
  const DWORD fits[] = {8, 777, 0, 9, 18, 8, 0x64636261, 0x68676665};
  EXPECT_EQ(e.SetParameterBlock(fits), 0);
  EXPECT_EQ(e.user, "abcdefgh");
  const DWORD over[] = {8, 777, 0, 9, 18, 9, 0x64636261, 0x68676665};
  EXPECT_EQ(e.SetParameterBlock(over), -2);
  // A block of this type too short for its pairs sets no parameter.
  std::vector<DWORD> shortBlock = block;
  // Three pairs need 5 + 6 = 11 words. With 10 the call still succeeds but sets no parameter: the
  // fraction put into word 6 would have made the first one 5, and it stays 1.
  shortBlock[0] = 10;
  shortBlock[6] = 0x40000000u;
  e.SetParameterValue(0, 1.0f, 0, 0);
  EXPECT_EQ(e.SetParameterBlock(shortBlock.data()), 0);
  EXPECT_EQ(e.GetParameterValue(0), 1.0f);
}

TEST(EffectParameters, ParameterBlockRefusals) {
  ThreeParams e(501);
  LONG words = 0;
  std::vector<DWORD> block(e.GetParameterBlock(&words), e.GetParameterBlock(&words) + 11);
  EXPECT_EQ(e.SetParameterBlock(nullptr), -3);
  // The five words at the front are the least a block can have.
  const DWORD tiny[] = {4, 501, 0, 0};
  EXPECT_EQ(e.SetParameterBlock(tiny), -2);
  // Pair 1 reads (2, x).
  std::vector<DWORD> bad = block;
  // The pairs begin at word 5, so pair 1 has its number in word 7. It has to agree with the pair's
  // place, or the whole block is refused.
  bad[7] = 2;
  EXPECT_EQ(e.SetParameterBlock(bad.data()), -2);
  // Fractions above 2^31 count as the maximum.
  std::vector<DWORD> over = block;
  // Taken as it is, this would be 1.875 times the range, or 18.75 for parameter 0. It is held at
  // 10.
  over[6] = 0xF0000000u;
  EXPECT_EQ(e.SetParameterBlock(over.data()), 0);
  EXPECT_EQ(e.GetParameterValue(0), 10.0f);
  // Another type sets nothing but hands word 5 on as user data.
  const DWORD other[] = {8, 777, USER_OFF, 9, 18, 3, 0x00636261, 0};
  EXPECT_EQ(e.SetParameterBlock(other), 0);
  EXPECT_EQ(e.user, "abc");
  EXPECT_EQ(e.GetUserState(), 0);
  // Still the 10 from the step before, since the block of another type changed neither the
  // parameters nor the user state.
  EXPECT_EQ(e.GetParameterValue(0), 10.0f);
  // A user data size that reaches beyond the block is refused.
  const DWORD overlong[] = {7, 777, 0, 9, 18, 400, 0x00636261};
  e.user.clear();
  EXPECT_EQ(e.SetParameterBlock(overlong), -2);
  EXPECT_EQ(e.user, "");
}

}  // namespace
