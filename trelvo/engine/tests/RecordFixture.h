// Set-up of the recording tests: the playback set-up, the record unit table,
// the file device whose wave-in plays a WAV made by sox, a virtual project
// with record tracks and a take folder, and a pump that hands filled record
// buffers to their handler.
#pragma once

#include <cstring>
#include <string>

#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/RecordBuffers.h"
#include "trelvo/engine/RecordCache.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/TakeFiles.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/SampleFiles.h"

class RecordFixture : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    if (HasFatalFailure()) return;
    InitAudioInUnits();
    recDir_ = dir_ + "/rec/";
    std::snprintf(g_Settings.RecordDirectory, sizeof g_Settings.RecordDirectory, "%s", recDir_.c_str());
    g_Settings.Flags &= ~0x1A0020Cu;
    g_Settings.Flags3 &= ~0x80000u;
    SetTakeNameText("");
    ResetTakeCounter();
    SetKeepTakeQuestion([](ProjektInfo*, LONG) { return 1; });
    SetRecordPause(0);
    host::test::TakeMessageBoxRecords();
  }

  void TearDown() override {
    if (IsRecordFlagSet()) StopRecording(nullptr);
    CloseAllUnits();
    // What the mix render of an overdub left behind goes with the projects.
    if (IsPlaying()) StopPlayback(3);
    CloseAllAudioOutUnits();
    TakeMeterEntries(0x7FFFFFFFFFFFFFFFLL);
    SelectMixProject(nullptr);
    SetKeepTakeQuestion(nullptr);
    for (AudioOutUnit& u : g_AudioOutUnits) ReleaseEffect(&u.pu_Resampler);
    for (ProjektInfo* v : vips_) {
      FreeMasterFXChain(v);
      FreeTrackReceiveBuffers(v, nullptr);
      SetProjectMixHeadroom(v, 0);
      DeleteProjekt(v);
    }
    vips_.clear();
    // Take projects are closed before their folder goes.
    for (int n = 0; n < 1000 && g_GlobalInfo && g_GlobalInfo->gi_WaveProjectCount > 0; ++n)
      DeleteProjekt(FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects));
    PlaybackFixture::TearDown();
  }

  // The file device as the input (fast clock); `input` is a WAV.
  void UseFileInput(const std::string& input) {
    SetEnv("HOST_AUDIO", "file");
    SetEnv("HOST_AUDIO_IN", input);
    SetEnv("HOST_AUDIO_OUT", dir_ + "/out.wav");
    SetEnv("HOST_AUDIO_CLOCK", "fast");
    ResetWaveDeviceTables();
    InitAudioInUnits();
  }

  // A virtual project of `tracks` record tracks (stereo input, device 0).
  ProjektInfo* Vip(LONG tracks, const char* name = "song") {
    ProjectParams params{};
    params.pp_Kind = PROJECT_VIP;
    params.pp_Channels = tracks;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = 44100;
    params.pp_Sample.sp_Bits = 16;
    params.pp_TemplateIndex = 6;
    std::snprintf(params.pp_Name, sizeof params.pp_Name, "%s", name);
    std::snprintf(params.pp_Folder, sizeof params.pp_Folder, "%s", dir_.c_str());
    ProjektInfo* v = CreateProjekt(&params);
    EXPECT_NE(v, nullptr);
    if (!v) return nullptr;
    vips_.push_back(v);
    LONG i = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t), ++i) {
      t->si_TrackIndex = i;
      t->si_RecInput = REC_INPUT_STEREO;
      t->si_RecDevice = 0;
      t->si_TrackFlags &= ~static_cast<DWORD>(TF_ARMED);
      std::snprintf(t->si_TakeFile, sizeof t->si_TakeFile, "%s%ld", name, static_cast<long>(i + 1));
    }
    return v;
  }

  static SampleInfo* Track(ProjektInfo* v, LONG n) { return GetVipTrack(v, n); }

  // Pumps messages (filled record buffers to their handler) until `done`.
  static bool PumpRecord(const std::function<bool()>& done, int timeoutMs = 30000) {
    const int64_t end = host::MonotonicMilliseconds() + timeoutMs;
    for (;;) {
      MSG m;
      while (!done() && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        if (!DispatchRecordMessage(m)) DispatchMessage(&m);
      if (done()) return true;
      if (host::MonotonicMilliseconds() >= end) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  // Records until the leading unit has `frames` frames, then stops.
  bool RecordFrames(ProjektInfo* v, LONG frames) {
    if (!StartRecording(v, 44100, 1, 1)) return false;
    AudioInUnit* lead = GetLeadingUnit(v);
    if (!lead) return false;
    bool got = PumpRecord([&] { return !IsRecordFlagSet() || lead->ru_Frames >= frames; });
    if (IsRecordFlagSet()) StopRecording(v);
    return got;
  }

  // The 16-bit samples of the first channel of a take project (its file).
  static std::vector<int16_t> TakeSamples(ProjektInfo* take) {
    SampleInfo* si = FirstEntry<SampleInfo>(&take->pi_Channels);
    if (!si || !si->si_Extension) return {};
    return WavSamples(si->si_Extension->sf_Name);
  }

  std::string recDir_;
  std::vector<ProjektInfo*> vips_;
};
