// The effect's state word, capability bits, formats, user state switches
// and play lifecycle.
#include <gtest/gtest.h>

#include <string>

#include "trelvo/AudioEffects/tests/EffectTestSupport.h"

namespace {

using fxtest::GainEffect;

// The arguments are gain, capability word, type and user state. The capability word comes back
// with 0x1800 added, so 0x13 reads as 0x1813, and the reference count starts at 1, held by the
// creator.
TEST(EffectState, ANewEffect) {
  GainEffect e(1.0f, 0x13, 500, 0x2);
  EXPECT_EQ(e.GetStateByte(), EFFECT_OPENED);
  // Walks the eight single bits from 0x100 to 0x8000 above the state byte. EFFECT_DEFAULT must be
  // the one bit set, so a flag that a new effect sets by mistake is reported by its value.
  for (DWORD flag = 0x100; flag <= 0x8000; flag <<= 1) EXPECT_EQ(e.TestStateFlag(flag) != 0, flag == EFFECT_DEFAULT) << flag;
  EXPECT_EQ(e.GetUserState(), 0x2);
  EXPECT_EQ(e.GetReferenceCount(), 1);
  EXPECT_EQ(e.GetEffectFlags(), 0x13 | 0x1800);
  // Starting from -1 tells a getter that stores 0 from one that stores nothing.
  LONG v = -1;
  EXPECT_EQ(e.GetFormatProperty(PROPERTY_INPUT_FORMAT, &v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(e.GetFormatProperty(PROPERTY_OUTPUT_FORMAT, &v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(e.GetFormatProperty(PROPERTY_SAMPLE_RATE, &v), 0);
  EXPECT_EQ(v, 44100);
  EXPECT_EQ(e.GetInternalFormat(), 5);  // 16-bit mono plus the float bit
  // An unknown property number answers -1 and a null result pointer -3, so callers can tell the
  // two errors apart.
  EXPECT_EQ(e.GetFormatProperty(9, &v), -1);
  EXPECT_EQ(e.GetFormatProperty(1, nullptr), -3);
}

// The low byte holds one state number, and the bits above it are independent flags. 9 is the
// highest number kept: 10 leaves state 0. Changing the number must not disturb the flags, hence
// LOCAL_PLAYING is set before the switch to CALC. Names belong to exact values: 0x300 joins two
// bits and therefore has no name, although 0x200 alone has one.
TEST(EffectState, StateBytesAndNames) {
  CAudioEffectState s;
  s.SetState(9);
  EXPECT_EQ(s.GetState(), 9u);
  s.SetState(10);
  EXPECT_EQ(s.GetState(), 0u);
  s.SetFlag(EFFECT_LOCAL_PLAYING);
  s.SetState(EFFECT_CALC);
  EXPECT_TRUE(s.TestFlag(EFFECT_LOCAL_PLAYING));
  EXPECT_EQ(s.GetState(), EFFECT_CALC);
  const std::pair<DWORD, const char*> names[] = {{1, "EFFECT_CLOSED"},
                                                 {7, "EFFECT_CALC_ASYNCH"},
                                                 {0x200, "EFFECT_LOCAL_PLAYING"},
                                                 {0x4000, "EFFECT_HAS_ASYNCH_FILL_FUNC"},
                                                 {0x400, "??? (this is not a known state)"},
                                                 {0x300, "??? (this is not a known state)"}};
  for (const auto& n : names) EXPECT_STREQ(CAudioEffectState::GetStateName(n.first), n.second) << n.first;
}

TEST(EffectState, FormatPropertiesAndOutputFormats) {
  // A row gives the capabilities, one property write and its result, then the input, internal and
  // output formats afterwards. Formats run from 4 to 7: bit 0 means float, bit 1 stereo.
  // Capability 0x10 forces the float bit and 0x08 the stereo bit, so input 6 with 0x13 works
  // internally in 6 | 1 = 7, and input 4 with 0x0B in 4 | 2 = 6. The refused values 8 and 3 lie
  // just outside the range and leave the formats as they were.
  struct Case {
    WORD caps;
    LONG property, value;
    int result;
    LONG input, internal, output;
  } cases[] = {
      {0x03, 4, 8, -8, 0, 4, 0},  {0x13, 4, 6, 0, 6, 7, 0},  {0x0B, 4, 4, 0, 4, 6, 0},
      {0x03, 5, 3, -8, 0, 4, 0},  {0x03, 5, 7, 0, 0, 4, 7},  {0x03, 6, 7, -1, 0, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.caps << " " << c.property << " " << c.value);
    GainEffect e(1.0f, c.caps);
    EXPECT_EQ(e.SetFormatProperty(c.property, c.value), c.result);
    LONG v = -1;
    e.GetFormatProperty(4, &v);
    EXPECT_EQ(v, c.input);
    EXPECT_EQ(e.GetInternalFormat(), c.internal);
    e.GetFormatProperty(5, &v);
    EXPECT_EQ(v, c.output);
  }
  GainEffect e(1.0f, 3);
  // Property 1 is the sample rate; GetSampleRate must see the value written through the generic
  // setter.
  EXPECT_EQ(e.SetFormatProperty(1, 48000), 0);
  EXPECT_EQ(e.GetSampleRate(), 48000);
  // The output format an effect makes of an input by its stereo and float bits.
  const LONG outputs[][5] = {// caps, input 4, 5, 6, 7
                             {0x00, 4, 5, 6, 7}, {0x08, 6, 7, 6, 7}, {0x10, 5, 5, 7, 7}, {0x18, 7, 7, 7, 7}};
  for (const auto& o : outputs) {
    GainEffect f(1.0f, static_cast<WORD>(o[0]));
    // Column 0 holds the capabilities, so input 4 is found at index 1. With 0x08, input 5 gives 5
    // | 2 = 7; an input that already has the forced bit passes unchanged.
    for (LONG in = 4; in <= 7; ++in) EXPECT_EQ(f.GetOutputFormat(in), o[in - 3]) << o[0] << " " << in;
    // An input format below 4 has no output format, which is answered by 0.
    EXPECT_EQ(f.GetOutputFormat(3), 0);
  }
}

TEST(EffectState, SwitchesHonourTheCapabilities) {
  // The answer tells whether the request was honoured, not whether the effect is on: switching off
  // with 0x0003 answers 1 and sets user bit 0x2. Capability 0x0200 blocks switching off and 0x0100
  // blocks bypassing; both answer 0 and leave the user state at 0.
  struct Case {
    WORD caps;
    bool bypass;  // SwitchBypass, else SwitchOn
    BOOL request;
    BOOL answer;
    WORD user;
  } cases[] = {
      {0x0003, false, 0, 1, 0x2}, {0x0203, false, 0, 0, 0x0},  // cannot be switched off
      {0x0003, true, 1, 1, 0x1},  {0x0103, true, 1, 0, 0x0},   // cannot be bypassed
      {0x0003, false, 1, 1, 0x0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.caps << " " << c.bypass << " " << c.request);
    GainEffect e(1.0f, c.caps);
    // Takes away any change mark left from construction, so that the later check sees the effect
    // of the switch alone.
    e.CheckChangedState(1, 0);
    EXPECT_EQ(c.bypass ? e.SwitchBypass(c.request, 0, 0) : e.SwitchOn(c.request, 0, 0), c.answer);
    EXPECT_EQ(e.GetUserState(), c.user);
    // A first argument of 1 reads the mark and clears it, while 0 just reads it, so the next line
    // finds it gone. The mark is expected in every row, even where the request was refused or the
    // effect was already on.
    EXPECT_TRUE(e.CheckChangedState(1, 0));
    EXPECT_FALSE(e.CheckChangedState(0, 0));
  }
}

TEST(EffectState, RememberedSwitchesComeBackOnce) {
  GainEffect e(1.0f, 3);
  ASSERT_TRUE(e.CheckOn(0));
  // The third argument asks for the state before the switch to be remembered, here "on". The next
  // two switches pass 0 and must not overwrite that memory.
  e.SwitchOn(0, 0, 1);
  e.SwitchOn(1, 0, 0);
  EXPECT_TRUE(e.TestUserState(USER_ONOFF_REMEMBERED));
  e.SwitchOn(0, 0, 0);
  EXPECT_TRUE(e.RestoreOnOff());  // on, as remembered by the first switch
  // Restoring uses up the memory. Otherwise the second restore below would switch the effect on
  // again.
  EXPECT_FALSE(e.TestUserState(USER_ONOFF_REMEMBERED));
  e.SwitchOn(0, 0, 0);
  EXPECT_FALSE(e.RestoreOnOff());  // nothing remembered any more
  // Bypass the same way.
  e.SwitchOn(1, 0, 0);
  e.SwitchBypass(1, 0, 0);
  e.SwitchBypass(0, 0, 1);  // remembers "bypassed"
  EXPECT_FALSE(e.CheckBypass(0));
  EXPECT_TRUE(e.RestoreBypass());
  // Masking with both bits checks two things at once: bypass is back, and its remembered bit is
  // gone.
  EXPECT_EQ(e.GetUserState() & (USER_BYPASS_REMEMBERED | USER_BYPASS), USER_BYPASS);
  // Without the remember capability nothing is remembered.
  GainEffect f(1.0f, 3);
  // The capability is part of the word a new effect gets, so it has to be removed to test the
  // other branch.
  f.ClearEffectFlags(EFFECT_REMEMBER_ONOFF);
  f.SwitchOn(0, 0, 1);
  EXPECT_FALSE(f.TestUserState(USER_ONOFF_REMEMBERED));
}

// Setting the stereo bit leaves no change mark. EFFECT_HIDDEN marks a change when it is set or
// cleared, but not when it is set a second time.
TEST(EffectState, HiddenBitMarksAChange) {
  GainEffect e;
  e.CheckChangedState(1, 0);
  e.SetEffectFlags(EFFECT_IS_STEREO);
  EXPECT_FALSE(e.CheckChangedState(0, 0));
  e.SetEffectFlags(EFFECT_HIDDEN);
  EXPECT_TRUE(e.CheckChangedState(1, 0));
  e.SetEffectFlags(EFFECT_HIDDEN);
  EXPECT_FALSE(e.CheckChangedState(0, 0));
  e.ClearEffectFlags(EFFECT_HIDDEN);
  EXPECT_TRUE(e.CheckChangedState(1, 0));
}

TEST(EffectState, LocalPlayStartByFormats) {
  // Zero for a format means that it is left unset, which gives -8. A float input with a 16-bit
  // output gives -1 (7 to 6, 5 to 4), while the way up from 6 to 7 is accepted. A format that
  // lacks a bit the effect's capabilities demand gives -2.
  struct Case {
    WORD caps;
    LONG input, output;
    int result;
    bool local;
  } cases[] = {
      {0x03, 7, 6, -1, false}, {0x03, 5, 4, -1, false}, {0x03, 0, 7, -8, false}, {0x03, 6, 0, -8, false},
      {0x13, 6, 7, -2, false},  // a float effect without a source needs float input
      {0x0B, 4, 6, -2, false},  // a stereo one stereo input
      {0x03, 6, 7, 0, true},    {0x13, 7, 7, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.caps << " " << c.input << " " << c.output);
    GainEffect e(1.0f, c.caps);
    if (c.input) e.SetFormatProperty(4, c.input);
    if (c.output) e.SetFormatProperty(5, c.output);
    EXPECT_EQ(e.LocalPlayStart(), c.result);
    EXPECT_EQ(e.TestStateFlag(EFFECT_LOCAL_PLAYING) != 0, c.local);
    // Global playing started on demand, either way.
    EXPECT_TRUE(e.TestStateFlag(EFFECT_GLOBAL_PLAYING));
    // The hook count shows that a refused start ends before the local start hook, although global
    // playing has already begun by then and stays on.
    EXPECT_EQ(e.localStarts, c.local ? 1 : 0);
  }
}

TEST(EffectState, GlobalPlayAndItsHooks) {
  GainEffect e;
  EXPECT_EQ(e.GlobalPlayStart(), 0);
  // Starting twice is allowed: the second call answers 0 without running the hook again, so the
  // count stays at 1.
  EXPECT_EQ(e.GlobalPlayStart(), 0);
  EXPECT_EQ(e.globalStarts, 1);
  EXPECT_TRUE(e.TestStateFlag(EFFECT_GLOBAL_HOOK_RAN));
  e.GlobalPlayStop();
  EXPECT_FALSE(e.TestStateFlag(EFFECT_GLOBAL_PLAYING | EFFECT_GLOBAL_HOOK_RAN));
  // A failing hook leaves the effect not playing, with answer 0.
  e.globalStartResult = -2;
  // The answer alone does not tell success from a failed hook. A caller has to test
  // EFFECT_GLOBAL_PLAYING as well.
  EXPECT_EQ(e.GlobalPlayStart(), 0);
  EXPECT_FALSE(e.TestStateFlag(EFFECT_GLOBAL_PLAYING));
  // An effect that is off plays globally without running its hook; switched
  // on it runs the hooks of the play states it has.
  GainEffect off(1.0f, 3, 500, USER_OFF);
  off.SetFormatProperty(4, 7);
  off.SetFormatProperty(5, 7);
  // The start succeeds and the play states are entered, but both hook counts stay at 0 because the
  // effect is off. SwitchOn then makes up for the hooks that were held back.
  EXPECT_EQ(off.LocalPlayStart(), 0);
  EXPECT_EQ(off.globalStarts + off.localStarts, 0);
  off.SwitchOn(1, 0, 0);
  EXPECT_EQ(off.globalStarts, 1);
  EXPECT_EQ(off.localStarts, 1);
  off.SwitchOn(0, 0, 0);
  EXPECT_EQ(off.localStops, 1);
}

// Not OPENED: the play start is refused.
struct Suspended : GainEffect {
  // The gain of 2 makes a kernel pass visible in the samples: 1 becomes 2. The setters write the
  // state directly, so a test can reach states without the calls that normally lead there.
  explicit Suspended(WORD caps = 3) : GainEffect(2.0f, caps) { state_.SetState(EFFECT_SUSPENDED); }
  void Open() { state_.SetState(EFFECT_OPENED); }
  void Set(DWORD s) { state_.SetState(s); }
};

TEST(EffectState, GlobalPlayStartNeedsAnOpenedEffect) {
  Suspended e;
  EXPECT_EQ(e.GlobalPlayStart(), -6);
  EXPECT_EQ(e.LocalPlayStart(), -6);
  EXPECT_FALSE(e.TestStateFlag(EFFECT_GLOBAL_PLAYING));
  // Tests using this helper put it back to OPENED before it is destroyed.
  e.Open();
}

TEST(EffectState, DoEffectRunsTheKernelOnlyWhenItMay) {
  // The last two fields are the expected kernel runs and whether the effect plays locally
  // afterwards. They differ on purpose: an effect that is off starts playing without a kernel run,
  // and one in CALC keeps playing but is not entered again. CALC_ASYNCH does not block the kernel.
  struct Case {
    const char* name;
    WORD caps, user;
    DWORD state;
    DWORD bytes;
    bool buffer;
    bool started;  // playing locally before
    int calcs;
    bool playing;
  } cases[] = {
      {"plain", 3, 0, EFFECT_OPENED, 16, true, false, 1, true},
      {"null samples", 3, 0, EFFECT_OPENED, 16, false, false, 0, false},
      {"fewer than 4 bytes", 3, 0, EFFECT_OPENED, 3, true, false, 0, false},
      {"exactly 4 bytes", 3, 0, EFFECT_OPENED, 4, true, false, 1, true},
      {"no synchronous processing", 1, 0, EFFECT_OPENED, 16, true, false, 0, false},
      {"off: plays, no kernel", 3, USER_OFF, EFFECT_OPENED, 16, true, false, 0, true},
      {"bypassed: the kernel decides", 3, USER_BYPASS, EFFECT_OPENED, 16, true, false, 1, true},
      {"in CALC", 3, 0, EFFECT_CALC, 16, true, true, 0, true},
      {"in CALC_ASYNCH", 3, 0, EFFECT_CALC_ASYNCH, 16, true, true, 1, true},
      {"in SUSPENDED", 3, 0, EFFECT_SUSPENDED, 16, true, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Suspended e(c.caps);
    e.Open();
    e.SetUserState(c.user, 0);
    e.SetFormatProperty(4, 7);
    e.SetFormatProperty(5, 7);
    // This must come before the state is set, since LocalPlayStart answers -6 unless the effect is
    // OPENED.
    if (c.started) {
      ASSERT_EQ(e.LocalPlayStart(), 0);
    }
    e.Set(c.state);
    float block[4] = {1, 2, 3, 4};
    e.DoEffect(c.buffer ? block : nullptr, c.bytes);
    EXPECT_EQ(e.calcs, c.calcs);
    // With exactly 4 bytes the call covers one float, block[0], which is why this element is the
    // one checked.
    EXPECT_EQ(block[0], c.calcs ? 2.0f : 1.0f);
    EXPECT_EQ(e.TestStateFlag(EFFECT_LOCAL_PLAYING) != 0, c.playing);
    EXPECT_EQ(e.GetStateByte(), c.state);  // put back after the kernel
    e.Open();
  }
}

TEST(EffectState, FindFirstEffByCategory) {
  // Some categories match a range of types: the rows put 22 and 38 inside category 21 but 39
  // outside, and 118 inside 100 but 119 outside. A range's own number need not match: 40 is not in
  // 40, yet 140 is in 140. Category 0 takes type 7 too. Flag 8 leaves out hidden effects, which
  // are otherwise found.
  struct Case {
    LONG type, category;
    DWORD flags;
    bool hidden, found;
  } cases[] = {
      {101, 20, 0, false, false}, {101, 101, 0, false, true}, {22, 21, 0, false, true}, {81, 80, 0, false, true},
      {171, 170, 0, false, true}, {222, 221, 0, false, true}, {101, 100, 0, false, true}, {118, 100, 0, false, true},
      {119, 100, 0, false, false}, {22, 20, 0, false, true},  {58, 20, 0, false, true},  {39, 21, 0, false, false},
      {38, 21, 0, false, true},   {41, 40, 0, false, true},   {40, 40, 0, false, false},  {61, 60, 0, false, true},
      {98, 80, 0, false, true},   {121, 120, 0, false, true}, {140, 140, 0, false, true}, {169, 140, 0, false, true},
      {188, 170, 0, false, true}, {212, 211, 0, false, true}, {211, 211, 0, false, false}, {229, 221, 0, false, true},
      {7, 0, 0, false, true},     {7, 4, 0, false, true},     {7, 0, 8, true, false},    {7, 0, 0, true, true},
      {7, 4, 8, false, true},
  };
  for (const Case& c : cases) {
    GainEffect e(1.0f, 3, c.type);
    if (c.hidden) e.SetEffectFlags(EFFECT_HIDDEN);
    EXPECT_EQ(e.FindFirstEff(c.category, c.flags) == &e, c.found) << c.type << " in " << c.category;
    // A single effect is its own whole search result, so there is no next one, whether or not the
    // first search matched.
    EXPECT_EQ(e.FindNextEff(c.category, c.flags), nullptr);
  }
  // Pairs of type and expected group. The values near the range ends matter most: 38 is in group
  // 5, 39 in group 0 and 41 in group 5 again.
  const LONG groups[][2] = {{22, 5}, {38, 5}, {39, 0}, {41, 5}, {58, 5}, {61, 3},  {81, 3}, {101, 3},
                            {121, 3}, {171, 3}, {212, 3}, {229, 3}, {203, 10}, {192, 0}, {140, 0}};
  for (const auto& g : groups) EXPECT_EQ(GainEffect(1.0f, 3, g[0]).GetEffectGroup(), g[1]) << g[0];
}

TEST(EffectState, CloseEffectCountsReferencesAndStopsPlaying) {
  auto* e = new GainEffect;
  // Duplicating makes no copy: the same pointer comes back with the count raised to 2, so it takes
  // two closes to let go of it.
  EXPECT_EQ(e->DuplicateEffect(0), e);
  EXPECT_EQ(e->GetReferenceCount(), 2);
  e->SetFormatProperty(4, 7);
  e->SetFormatProperty(5, 7);
  ASSERT_EQ(e->LocalPlayStart(), 0);
  EXPECT_EQ(e->CloseEffect(), 1);
  EXPECT_TRUE(e->TestStateFlag(EFFECT_LOCAL_PLAYING));  // still held once
  // The last close stops local and global playing before the effect goes.
  struct Watch : GainEffect {
    // The counter lives outside the effect because it is read after the last close, when the
    // effect itself may no longer be touched.
    explicit Watch(int* s) : stops(s) {}
    int OnLocalPlayStop() override { return ++*stops, 0; }
    int OnGlobalPlayStop() override { return ++*stops, 0; }
    int* stops;
  };
  int watched = 0;
  auto* w = new Watch(&watched);
  w->SetFormatProperty(4, 7);
  w->SetFormatProperty(5, 7);
  ASSERT_EQ(w->LocalPlayStart(), 0);
  EXPECT_EQ(w->CloseEffect(), 0);
  // One local stop and one global stop make 2. The test started just local playing, which had
  // brought global playing with it.
  EXPECT_EQ(watched, 2);
  EXPECT_EQ(e->CloseEffect(), 0);
  // An effect that is not OPENED is not closed.
  Suspended s;
  s.Set(EFFECT_CALC);
  EXPECT_EQ(s.CloseEffect(), -1);
  s.Open();
}

TEST(EffectState, EffectInfo) {
  // Capability 0x7 sets the three bits reported as asynchronous, synchronous and editor. No format
  // has been set, yet two channels are reported, even without the stereo bit 0x08.
  GainEffect e(1.0f, 0x7, 192, 0x1);
  EffectInfo info{};
  EXPECT_EQ(e.GetEffectInfo(nullptr), -3);
  ASSERT_EQ(e.GetEffectInfo(&info), 0);
  EXPECT_STREQ(info.ei_TypeName, "unknown Effect ID");
  EXPECT_EQ(info.ei_TypeId, 192);
  EXPECT_TRUE(info.ei_Asynch && info.ei_Synch && info.ei_Editor);
  EXPECT_EQ(info.ei_UserState, 1);
  EXPECT_EQ(info.ei_State, EFFECT_OPENED);
  EXPECT_EQ(info.ei_SampleRate, 44100);
  EXPECT_EQ(info.ei_Channels, 2);
  EXPECT_EQ(info.ei_Zero, 0);
}

TEST(EffectState, AChangedUserStateUpdatesTheCoefficients) {
  GainEffect e;
  e.SetUserState(USER_BYPASS, 1);
  // An update needs both a changed word and a notification. The repeated word fails the first
  // condition and the silent change to 0 the second, so the count stays at 1. Setting and clearing
  // the bit afterwards each add one, giving 3.
  EXPECT_EQ(e.updates, 1);
  EXPECT_EQ(e.lastUpdate, -1);
  e.SetUserState(USER_BYPASS, 1);  // the same word
  e.SetUserState(0, 0);            // without notification
  EXPECT_EQ(e.updates, 1);
  e.SetUserStateBits(USER_BYPASS);
  e.ClearUserStateBits(USER_BYPASS);
  EXPECT_EQ(e.updates, 3);
}

TEST(EffectState, LocalPlayRestartsWithFreshCountersAndStopsWithoutFormats) {
  GainEffect e;
  fxtest::RampSource src;
  float block[16];
  // The asynchronous fill starts local playing by itself, using the formats 7 and 7 passed in; no
  // property was set before.
  ASSERT_EQ(e.FillAudioBufferAsynchron(block, sizeof block, &src.pull, PULL_OBJECT_SOURCE, 0, 7, 7, &fxtest::RampSource::Fill), 0);
  e.LocalPlayStop();
  LONG v = -1;
  e.GetFormatProperty(PROPERTY_INPUT_FORMAT, &v);
  EXPECT_EQ(v, 0);
  e.GetFormatProperty(PROPERTY_OUTPUT_FORMAT, &v);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(e.PlayedPosition(), -1);
  // Stopping has reset both formats to 0, so a restart is refused with -8 until they are set
  // again.
  EXPECT_EQ(e.LocalPlayStart(), -8);
  e.SetFormatProperty(4, 7);
  e.SetFormatProperty(5, 7);
  ASSERT_EQ(e.LocalPlayStart(), 0);
  // Bytes left over from the first run must not leak into the second, or it would begin with old
  // samples.
  EXPECT_EQ(e.PendingBytes(), 0);
}

}  // namespace
