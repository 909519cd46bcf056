// The room simulator dialog, headless with scripted answers: room types
// and their responses, the mix values kept from the last OK, the question
// for a missing response file, and the projects it opened closed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <vector>
#include <string>

#include "host/kernel/Files.h"
#include "host/kernel/Profile.h"
#include "host/user/Controls.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/dsp/RoomSimulator.h"
#include "trelvo/dsp/RoomSimulatorDialog.h"
#include "trelvo/dsp/WaveProjectOpener.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/dsp/fftfilter/FftFilterFiles.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

constexpr int kDialog = 1560;
constexpr int kRoomType = 483;
constexpr int kCreateCopy = 306;

class RoomSimulatorDialogTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    // The preset folder beside the program is this test's own.
    setenv("HOST_VIRTUAL_STORE", "always", 1);
    ProjectFileFixture::SetUp();
    host::test::TakeMessageBoxRecords();
    g_RoomResponseName = "rev_1.rap";
  }
  void TearDown() override {
    ProjectFileFixture::TearDown();
    unsetenv("HOST_VIRTUAL_STORE");
  }
  static void RoomType(const std::string& name, const std::string& response, int lenght, int diffusdamp) {
    const std::string f = FftPresetFolder() + name + ".rms";
    WritePrivateProfileString("Reverb", "lenght", std::to_string(lenght).c_str(), f.c_str());
    WritePrivateProfileString("Reverb", "diffusdamp", std::to_string(diffusdamp).c_str(), f.c_str());
    WritePrivateProfileString("Reverb", "ImpulseResponseFile", response.c_str(), f.c_str());
  }
  // A project's samples in order (interleaved pairs as they lie).
  static std::vector<float> Samples(ProjektInfo* p) {
    std::vector<float> v;
    SampleInfo* si = p ? FirstEntry<SampleInfo>(&p->pi_Channels) : nullptr;
    if (!si) return v;
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (LONGLONG i = 0; i < si->si_Length; ++i) v.push_back(ReadSample(r));
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  }
  // The largest difference of two sample lists (a large value when their
  // lengths differ).
  static float Apart(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return 1e9f;
    float worst = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
  }
  static int OpenWaveProjects() {
    int n = 0;
    for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p)) ++n;
    return n;
  }
  static void Ok(int original = -1, int db = 100) {
    host::test::DialogAnswer a;
    if (original >= 0) a.texts.push_back({302, std::to_string(original)});
    if (db != 100) a.texts.push_back({248, std::to_string(db)});
    host::test::PushDialogAnswer(kDialog, a);
  }
};

// A room type names a response file: OK returns its project with the
// room values and the typed mix; the project stays open, the next opening
// starts from the values of this OK.
TEST_F(RoomSimulatorDialogTest, TheRoomTypeGivesTheResponseAndTheValues) {
  ProjektInfo* target = MakeRamWave("target", 1000, true);
  const std::string wav = MakeWav("rev_hall.wav", "-r 44100 -c 2 -b 16");
  RoomType("Hall", wav, 60, 20);
  Ok(30, -6);
  ProjektInfo* response = Keep(RunRoomSimulatorDialog(target));
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response, FindProject("rev_hall.wav", FIND_WAVE, 0, nullptr));
  EXPECT_EQ(g_RoomSim.lenght, 60);
  EXPECT_EQ(g_RoomSim.diffusdamp, 20);
  EXPECT_EQ(g_RoomSim.highfreqdamp, 100);
  EXPECT_EQ(g_RoomSim.orig, 30);
  EXPECT_EQ(g_RoomSim.db, -6);
  EXPECT_EQ(g_RoomResponseName, "rev_hall.wav");

  // Cancel after other mix values: the next opening has those of the OK.
  host::test::DialogAnswer cancel;
  cancel.button = IDCANCEL;
  cancel.texts = {{302, "90"}};
  host::test::PushDialogAnswer(kDialog, cancel);
  EXPECT_EQ(RunRoomSimulatorDialog(target), nullptr);
  EXPECT_EQ(OpenWaveProjects(), 2);  // the response was open before this opening
  Ok();
  EXPECT_EQ(RunRoomSimulatorDialog(target), response);
  EXPECT_EQ(g_RoomSim.orig, 30);
}

// A response file that is only in the preset folder is found there; one
// that is nowhere asks whether to load another; "Yes" and a chosen file
// write its path into the room type.
TEST_F(RoomSimulatorDialogTest, MissingResponseFilesAreLookedForAndReplaced) {
  ProjektInfo* target = MakeRamWave("target", 1000, false);
  const std::string inPresets = FftPresetFolder() + "rev_small.wav";
  // Through the host, so that the copy lands in the program's (virtual) folder.
  ASSERT_TRUE(CopyFile(MakeWav("rev_small.wav", "-r 44100 -c 1 -b 16").c_str(), inPresets.c_str(), FALSE));
  RoomType("Small", "/nowhere/rev_small.wav", 100, 100);
  Ok();
  ProjektInfo* small = Keep(RunRoomSimulatorDialog(target));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small, FindProject("rev_small.wav", FIND_WAVE, 0, nullptr));
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  DeleteProjekt(small);

  // Now nowhere at all: the question, "Yes", and another file chosen.
  DeleteFile(inPresets.c_str());
  const std::string other = MakeWav("rev_other.wav", "-r 44100 -c 1 -b 16");
  host::test::TakeDialogRecords();
  host::test::FileDialogAnswer file;
  file.files = {other};
  host::test::PushFileDialogAnswer(file);
  Ok();
  ProjektInfo* chosen = Keep(RunRoomSimulatorDialog(target));
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen, FindProject("rev_other.wav", FIND_WAVE, 0, nullptr));
  // The question is a two-button requester; unanswered, it takes "Yes".
  int asked = 0;
  for (const auto& r : host::test::TakeDialogRecords())
    for (const auto& c : r.controls)
      if (c.text.find("doesn't exist. Do you want to load another sample?") != std::string::npos) ++asked;
  EXPECT_EQ(asked, 1);
  char written[256] = "";
  GetPrivateProfileString("Reverb", "ImpulseResponseFile", "", written, sizeof written,
                          (FftPresetFolder() + "Small.rms").c_str());
  EXPECT_EQ(std::string(written), other);
}

// No response to choose: message 208 at OK and none returned; what the
// dialog opened is closed again, what was open before stays.
TEST_F(RoomSimulatorDialogTest, WithoutAResponseNothingIsReturnedAndOpenedProjectsClose) {
  ProjektInfo* target = MakeRamWave("target", 1000, false);
  Ok();
  EXPECT_EQ(RunRoomSimulatorDialog(target), nullptr);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("There is no impulseresponse sample selectet!"), std::string::npos) << boxes[0].text;

  const std::string wav = MakeWav("rev_a.wav", "-r 44100 -c 1 -b 16");
  RoomType("A", wav, 100, 100);
  const int before = OpenWaveProjects();
  host::test::DialogAnswer cancel;
  cancel.button = IDCANCEL;
  host::test::PushDialogAnswer(kDialog, cancel);
  EXPECT_EQ(RunRoomSimulatorDialog(target), nullptr);
  EXPECT_EQ(OpenWaveProjects(), before);
  EXPECT_EQ(FindProject("rev_a.wav", FIND_WAVE, 0, nullptr), nullptr);
}

// Preview renders the range (shorter than "PreViewTime") into the preview
// project with the values shown; a second Preview with nothing changed
// plays it without a new render; the preview project is closed with the
// dialog.
TEST_F(RoomSimulatorDialogTest, PreviewRendersTheRangeOnceUntilSomethingChanges) {
  g_Settings.PreViewTime = 4.0f;
  ProjektInfo* target = MakeRamWave("target", 3000, true);
  target->pi_RangeInfo.ri_Left = 1000;
  target->pi_RangeInfo.ri_Right = 2000;
  ProjektInfo* copy = MakeRamWave("copy", 1000, true, static_cast<SHORT>(1 + 2 * 1000));
  const std::string wav = MakeWav("rev_p.wav", "-r 44100 -c 2 -b 16");
  RoomType("P", wav, 100, 100);
  ProjektInfo* response = nullptr;
  std::vector<float> rendered, again, expected;
  auto values = [](ProjektInfo* p) {
    std::vector<float> v;
    if (!p) return v;
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (LONGLONG i = 0; i < si->si_Length; ++i) v.push_back(ReadSample(r));
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  };
  host::test::PushDialogScript(kDialog, [&](HWND dialog) {
    SetDlgItemText(dialog, 302, "20");
    host::test::ClickButton(dialog, 3);
    ProjektInfo* preview = FindPreviewProject();
    rendered = values(preview);
    response = g_RoomSimLast.response;
    // Changed in place: a second Preview with the same values, once the
    // first has been stopped, plays it again without a new render.
    if (IsPlaying()) StopPlayback(0);
    if (preview) {
      VPointer* w = CreatePointer(FirstEntry<SampleInfo>(&preview->pi_Channels), 0, VP_WRITE, __FILE__, __LINE__, 0);
      ASSERT_NE(w, nullptr);
      WriteSample(w, 12345.0f);
      FreeVPointer(w, __FILE__, __LINE__);
    }
    host::test::ClickButton(dialog, 3);
    again = values(FindPreviewProject());
    host::test::ClickButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(RunRoomSimulatorDialog(target), nullptr);
  ASSERT_NE(response, nullptr);
  ASSERT_EQ(rendered.size(), 2000u);
  EXPECT_EQ(again.size(), 2000u);
  EXPECT_EQ(again[0], 12345.0f);
  EXPECT_EQ(FindPreviewProject(), nullptr);
  // The same run on a copy of the range.
  ProjektInfo* r2 = Keep(FindOrLoadWaveProject(wav.c_str()));
  ApplyRoomSimulator(copy, r2, 0, copy->pi_Length, 0);
  expected = values(copy);
  ASSERT_EQ(expected.size(), rendered.size());
  // Up to the dither of the 16-bit samples (its noise differs between the
  // two writes by a few steps); the effect itself moves the samples by far
  // more.
  float worst = 0.0f;
  double apart = 0.0, moved = 0.0;
  for (size_t i = 0; i < expected.size(); ++i) {
    worst = std::max(worst, std::fabs(expected[i] - rendered[i]));
    apart += std::fabs(expected[i] - rendered[i]);
    moved += std::fabs(rendered[i] - static_cast<float>(static_cast<SHORT>(2001 + i)));
  }
  const double n = static_cast<double>(expected.size());
  EXPECT_LE(worst, 12.0f);
  EXPECT_LT(apart / n, 2.0);
  EXPECT_GT(moved / n, 100.0);
  // A range longer than "PreViewTime": only its first 689 frames (1/64 s)
  // are rendered, the target keeps its samples.
  g_Settings.PreViewTime = 1.0f / 64;
  const std::vector<float> kept = values(target);
  std::vector<float> shortPreview;
  host::test::PushDialogScript(kDialog, [&](HWND dialog) {
    host::test::ClickButton(dialog, 3);
    shortPreview = values(FindPreviewProject());
    host::test::ClickButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(RunRoomSimulatorDialog(target), nullptr);
  EXPECT_EQ(shortPreview.size(), 2u * 689);
  EXPECT_EQ(values(target), kept);
  EXPECT_EQ(FindPreviewProject(), nullptr);
}


// The room types the program ships: each lists in the dialog, has its
// values in the dialog's ranges and loads its stereo response without a
// question.
TEST_F(RoomSimulatorDialogTest, TheProgramsRoomTypesAreListedAndEachLoadsItsResponse) {
  std::map<std::string, RoomSimSettings> shipped;
  std::map<std::string, std::string> responses;
  for (const auto& e : std::filesystem::directory_iterator(ROOM_TYPES_FOLDER)) {
    if (e.path().extension() != ".rms") continue;
    const std::string name = e.path().stem().string();
    const std::string response = ReadRoomType(e.path().string());
    shipped[name] = g_RoomSim;
    responses[name] = std::filesystem::path(response).filename().string();
    EXPECT_TRUE(std::filesystem::exists(response)) << name << ": " << response;
    const RoomSimSettings& v = g_RoomSim;
    for (LONG x : {v.diffusdamp, v.highfreqdamp, v.lowfreqdamp, v.frefl}) EXPECT_TRUE(x >= 0 && x <= 100) << name;
    EXPECT_TRUE(v.lenght >= 5 && v.lenght <= 100) << name;
    // Into the dialog's preset folder, as the program finds them beside it.
    ASSERT_TRUE(CopyFile(e.path().c_str(), (FftPresetFolder() + name + ".rms").c_str(), FALSE)) << name;
  }
  const std::set<std::string> names = {"Cathedral", "Concert Hall", "Small Room", "Studio"};
  std::set<std::string> found;
  for (const auto& [name, values] : shipped) found.insert(name);
  ASSERT_EQ(found, names);

  ProjektInfo* target = MakeRamWave("target", 1000, true);
  std::vector<std::string> listed;
  host::test::PushDialogScript(kDialog, [&](HWND dialog) {
    HWND types = GetDlgItem(dialog, kRoomType);
    const LRESULT n = SendMessage(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[64] = "";
      SendMessage(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      listed.push_back(text);
      g_RoomSim.lenght = g_RoomSim.frefl = -1;
      SendMessage(types, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kRoomType, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
      const auto it = shipped.find(text);
      if (it == shipped.end()) continue;
      EXPECT_EQ(g_RoomSim.diffusdamp, it->second.diffusdamp) << text;
      EXPECT_EQ(g_RoomSim.highfreqdamp, it->second.highfreqdamp) << text;
      EXPECT_EQ(g_RoomSim.lowfreqdamp, it->second.lowfreqdamp) << text;
      EXPECT_EQ(g_RoomSim.lenght, it->second.lenght) << text;
      EXPECT_EQ(g_RoomSim.frefl, it->second.frefl) << text;
      EXPECT_EQ(g_RoomResponseName, responses[text]) << text;
      ProjektInfo* r = FindProject(responses[text].c_str(), FIND_WAVE, 0, nullptr);
      ASSERT_NE(r, nullptr) << text;
      SampleInfo* si = FirstEntry<SampleInfo>(&r->pi_Channels);
      EXPECT_TRUE(si && (si->si_Channels == 2 || NextEntry(si))) << text << ": the response is not stereo";
      EXPECT_GT(r->pi_Length, 0) << text;
      EXPECT_LE(r->pi_Length, kRoomResponseLimit) << text;
    }
    host::test::ClickButton(dialog, IDCANCEL);
  });
  host::test::TakeDialogRecords();
  EXPECT_EQ(RunRoomSimulatorDialog(target), nullptr);
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), names);
  EXPECT_EQ(listed.size(), names.size());
  // No room type asked for another response.
  for (const auto& r : host::test::TakeDialogRecords())
    for (const auto& c : r.controls) EXPECT_EQ(c.text.find("doesn't exist."), std::string::npos) << c.text;
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

// A stereo room on mono material gives stereo output: the range goes into
// a new stereo project whose left side is the room's left response on the
// material and whose right side its right one, and the mono project stays
// as it was. Mono rooms and stereo material are processed in place.
TEST_F(RoomSimulatorDialogTest, AStereoRoomOnMonoMaterialGivesANewStereoProject) {
  const struct {
    bool stereoTarget, stereoResponse, newProject;
  } kCases[] = {
      {false, true, true},
      {false, false, false},
      {true, true, false},
  };
  int run = 0;
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << "target stereo " << k.stereoTarget << ", response stereo " << k.stereoResponse);
    const std::string stem = "take" + std::to_string(run);
    const std::string wav = MakeWav("rev_s" + std::to_string(run) + ".wav",
                                    std::string("-r 44100 -b 16 -c ") + (k.stereoResponse ? "2" : "1"),
                                    k.stereoResponse ? "synth 0.05 whitenoise pinknoise gain -3" : "synth 0.05 whitenoise gain -3");
    ++run;
    RoomType("S", wav, 100, 100);
    ProjektInfo* target = MakeRamWave((stem + ".RAP").c_str(), 3000, k.stereoTarget, 100);
    ProjektInfo* copy = MakeRamWave("copy.RAP", 3000, k.stereoTarget, 100);
    const std::vector<float> before = Samples(target);
    std::set<ProjektInfo*> open;
    for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p)) open.insert(p);
    Ok(0, 0);
    ASSERT_EQ(RunRoomSimulatorEffect(target), 1);
    ProjektInfo* response = FindProject(std::filesystem::path(wav).filename().c_str(), FIND_WAVE, 0, nullptr);
    ASSERT_NE(response, nullptr);
    ProjektInfo* made = nullptr;
    for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
      if (!open.count(p) && p != response) made = p;
    // The same room on the copy, as the offline run applies it.
    ApplyRoomSimulator(copy, response, 0, copy->pi_Length, 0);
    const std::vector<float> model = Samples(copy);
    if (!k.newProject) {
      EXPECT_EQ(made, nullptr);
      EXPECT_LE(Apart(Samples(target), model), 12.0f);
      EXPECT_GT(Apart(Samples(target), before), 100.0f);
    } else {
      ASSERT_NE(made, nullptr) << "no stereo project was made";
      Keep(made);
      EXPECT_EQ(std::string(made->pi_Name).rfind(stem + "_Stereo", 0), 0u) << made->pi_Name;
      EXPECT_EQ(Samples(target), before) << "the mono project was changed";
      SampleInfo* si = FirstEntry<SampleInfo>(&made->pi_Channels);
      ASSERT_TRUE(si && si->si_Channels == 2);
      ASSERT_EQ(made->pi_Length, 3000);
      const std::vector<float> both = Samples(made);
      std::vector<float> left, right;
      for (size_t i = 0; i + 1 < both.size(); i += 2) {
        left.push_back(both[i]);
        right.push_back(both[i + 1]);
      }
      // The mono pass takes the response's left side.
      EXPECT_LE(Apart(left, model), 12.0f);
      EXPECT_GT(Apart(right, model), 100.0f) << "the right side did not take the right response";
    }
    DeleteProjekt(response);
  }
}

// From the menu on a virtual project's selected object: with "Create Copy"
// checked the object plays a copy of its span holding the room (the same as
// the room on that span of the file), marked "Room Sim.", the file stays as
// it was and the check is kept; Undo gives the object its file back.
// Unchecked, the object's span of the file is changed in place.
TEST_F(RoomSimulatorDialogTest, CreateCopySendsAnObjectsRoomToACopy) {
  struct Restore {
    LONG flags = g_Settings.UndoFunctionFlags;
    DWORD rules = g_Settings.Flags;
    DWORD undo = g_UndoFlags;
    ~Restore() {
      g_Settings.UndoFunctionFlags = flags;
      g_Settings.Flags = rules;
      g_UndoFlags = undo;
    }
  } restore;
  g_UndoFlags = kUndoFlagsDefault;
  g_Settings.UndoFunctionFlags = 0;
  g_Settings.Flags |= 0x80;  // menu rules on
  constexpr UINT kRoomSimulatorCommand = 33277;
  const std::string wav = MakeWav("rev_copy.wav", "-r 44100 -b 16 -c 2", "synth 0.02 whitenoise pinknoise gain -6");
  RoomType("Copy", wav, 100, 100);
  ProjektInfo* take = MakeRamWave("take.RAP", 3000, true, 50);
  ProjektInfo* vip = MakeVip(1, "room.vip", 10000);
  ASSERT_TRUE(take && vip);
  PlayListEntry* object = AddObject(Track(vip, 0), take, 100, 1100, 200);
  ASSERT_NE(object, nullptr);
  object->ple_Flags |= OF_SELECTED;
  SaveUndoSnapshot(vip, 592, 1, 0);  // the arrangement as it was opened
  const std::vector<float> original = Samples(take);
  // The box shows the kept choice; the user sets `copy`, the mix to the
  // room alone, and clicks OK.
  UINT shown = 99;
  auto run = [&](UINT copy) {
    host::test::PushDialogScript(kDialog, [&shown, copy](HWND dialog) {
      shown = IsDlgButtonChecked(dialog, kCreateCopy);
      SetDlgItemText(dialog, 302, "0");
      SetDlgItemText(dialog, 248, "0");
      if (IsDlgButtonChecked(dialog, kCreateCopy) != copy) host::test::ClickButton(dialog, kCreateCopy);
      host::test::ClickButton(dialog, IDOK);
    });
    return RunProjectCommand(vip, kRoomSimulatorCommand);
  };

  // Checked: a copy of the span, processed.
  ASSERT_TRUE(run(BST_CHECKED));
  EXPECT_EQ(shown, static_cast<UINT>(BST_UNCHECKED));
  ProjektInfo* response = FindProject("rev_copy.wav", FIND_WAVE, 0, nullptr);
  ASSERT_NE(response, nullptr);
  Keep(response);
  ProjektInfo* model = MakeRamWave("model.RAP", 3000, true, 50);
  ApplyRoomSimulator(model, response, 200, 1200, 0);
  const std::vector<float> modelled = Samples(model);
  const std::vector<float> room(modelled.begin() + 400, modelled.begin() + 2400);
  ProjektInfo* copy = object->ple_PI;
  ASSERT_NE(copy, take) << "the object still plays the file";
  Keep(copy);
  EXPECT_EQ(Samples(take), original) << "the file was changed";
  EXPECT_EQ(copy->pi_Length, 1000);
  EXPECT_LE(Apart(Samples(copy), room), 12.0f) << "the copy does not hold the room";
  EXPECT_GT(Apart(Samples(copy), std::vector<float>(original.begin() + 400, original.begin() + 2400)), 100.0f);
  ASSERT_EQ(copy->pi_MarkerCount, 1);
  EXPECT_EQ(std::string(FirstEntry<PlayListEntry>(&copy->pi_Markers)->ple_Name).rfind("Room Sim. ", 0), 0u);
  EXPECT_TRUE(EffectCreatesCopy(30)) << "the check was not kept";
  UndoProject(vip, 0);
  EXPECT_EQ(object->ple_PI, take) << "Undo did not give the object its file back";
  EXPECT_EQ(std::min(object->ple_SourceStart, object->ple_SourceEnd), 200);
  EXPECT_EQ(Samples(take), original);

  // Unchecked: the span of the file, in place.
  ASSERT_TRUE(run(BST_UNCHECKED));
  EXPECT_EQ(shown, static_cast<UINT>(BST_CHECKED)) << "the box does not show the kept check";
  EXPECT_FALSE(EffectCreatesCopy(30));
  EXPECT_EQ(object->ple_PI, take);
  const std::vector<float> after = Samples(take);
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + 400, original.begin()));
  EXPECT_TRUE(std::equal(after.begin() + 2400, after.end(), original.begin() + 2400));
  EXPECT_LE(Apart(std::vector<float>(after.begin() + 400, after.begin() + 2400), room), 12.0f);
}

// The mix faders: a click beside a fader's thumb moves it a page (10) and
// writes its value into the edit beside it; a typed or stepped value moves
// the fader there, so that the next click steps from it. OK keeps what
// they show.
TEST_F(RoomSimulatorDialogTest, TheMixFadersAndTheirEditsFollowEachOther) {
  ProjektInfo* target = MakeRamWave("target", 1000, true);
  const std::string wav = MakeWav("rev_fader.wav", "-r 44100 -c 2 -b 16");
  RoomType("Fader", wav, 100, 100);
  std::vector<std::string> shown;
  host::test::PushDialogScript(kDialog, [&](HWND dialog) {
    auto text = [&](int id) {
      char t[32] = "";
      GetDlgItemText(dialog, id, t, sizeof t);
      return std::string(t);
    };
    // Beside the thumb at one end of the fader or the other.
    auto click = [&](int id, bool right) {
      HWND fader = GetDlgItem(dialog, id);
      RECT r{};
      GetClientRect(fader, &r);
      const LPARAM at = MAKELPARAM(right ? r.right - 2 : r.left + 2, (r.bottom - r.top) / 2);
      SendMessage(fader, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessage(fader, WM_LBUTTONUP, 0, at);
    };
    SetDlgItemText(dialog, 248, "0");
    SetDlgItemText(dialog, 302, "50");
    click(842, true);
    click(841, false);
    shown.push_back(text(248) + " " + text(302));
    SetDlgItemText(dialog, 248, "-37");
    SetDlgItemText(dialog, 302, "95");
    click(842, false);  // held at -40
    click(841, true);   // held at 100
    shown.push_back(text(248) + " " + text(302));
    SetDlgItemText(dialog, 302, "0");
    click(841, true);
    shown.push_back(text(302));
    // The edits step by 1 (Up, Down) and by 10 (Page Up), held to their
    // ranges, and the fader follows.
    SetDlgItemText(dialog, 248, "19");
    SendMessage(GetDlgItem(dialog, 248), WM_KEYDOWN, VK_UP, 0);
    SendMessage(GetDlgItem(dialog, 248), WM_KEYDOWN, VK_UP, 0);
    SetDlgItemText(dialog, 302, "95");
    SendMessage(GetDlgItem(dialog, 302), WM_KEYDOWN, VK_DOWN, 0);
    SendMessage(GetDlgItem(dialog, 302), WM_KEYDOWN, VK_PRIOR, 0);
    shown.push_back(text(248) + " " + text(302));
    click(842, false);
    shown.push_back(text(248));
    SetDlgItemText(dialog, 302, "100");
    host::test::ClickButton(dialog, IDOK);
  });
  ASSERT_NE(Keep(RunRoomSimulatorDialog(target)), nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"10 40", "-40 100", "10", "20 100", "10"}));
  EXPECT_EQ(g_RoomSim.db, 10);
  EXPECT_EQ(g_RoomSim.orig, 100);
}

// The response list: each open wave project once, the target left out,
// the remembered response first, then the "rev_" ones, then the others,
// even where a project would belong to more than one of these groups.
TEST_F(RoomSimulatorDialogTest, TheResponseListHoldsEachCandidateOnce) {
  MakeRamWave("other", 100, false);
  ProjektInfo* target = MakeRamWave("rev_target", 100, false);
  MakeRamWave("rev_b", 100, false);
  MakeRamWave("Rev_1.RAP", 100, false);  // the remembered name, in other case
  MakeRamWave("REV_c", 100, false);
  MakeRamWave("zeta", 100, false);
  std::vector<std::string> list;
  LRESULT selected = -1;
  host::test::PushDialogScript(kDialog, [&](HWND dialog) {
    HWND responses = GetDlgItem(dialog, 319);
    for (LRESULT i = 0; i < SendMessage(responses, CB_GETCOUNT, 0, 0); ++i) {
      char name[64] = "";
      SendMessage(responses, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
      list.push_back(name);
    }
    selected = SendMessage(responses, CB_GETCURSEL, 0, 0);
    host::test::ClickButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(RunRoomSimulatorDialog(target), nullptr);
  EXPECT_EQ(list, (std::vector<std::string>{"Rev_1.RAP", "rev_b", "REV_c", "other", "zeta"}));
  EXPECT_EQ(selected, 0);
}

// Choosing another room type takes its five room values and its response
// but keeps the typed mix; a remembered room type beyond the list after
// files were removed selects the last entry.
TEST_F(RoomSimulatorDialogTest, RoomTypesKeepTheMixAndTheirIndexIsHeldToTheList) {
  ProjektInfo* target = MakeRamWave("target", 1000, true);
  const int lengths[3] = {50, 60, 70};
  for (int i = 0; i < 3; ++i) {
    const std::string name = "T" + std::to_string(i);
    RoomType(name, MakeWav("rev_" + name + ".wav", "-r 44100 -c 1 -b 16"), lengths[i], 10 + i);
  }
  auto entries = [](HWND types) {
    std::vector<std::string> v;
    for (LRESULT i = 0; i < SendMessage(types, CB_GETCOUNT, 0, 0); ++i) {
      char name[64] = "";
      SendMessage(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
      v.push_back(name);
    }
    return v;
  };
  std::vector<std::string> names;
  std::string mix;
  host::test::PushDialogScript(kDialog, [&](HWND dialog) {
    HWND types = GetDlgItem(dialog, kRoomType);
    names = entries(types);
    SetDlgItemText(dialog, 302, "80");
    SetDlgItemText(dialog, 248, "-12");
    SendMessage(types, CB_SETCURSEL, 2, 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kRoomType, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
    char a[16] = "", b[16] = "";
    GetDlgItemText(dialog, 302, a, sizeof a);
    GetDlgItemText(dialog, 248, b, sizeof b);
    mix = std::string(a) + " " + b;
    host::test::ClickButton(dialog, IDOK);
  });
  ProjektInfo* response = Keep(RunRoomSimulatorDialog(target));
  ASSERT_EQ(names.size(), 3u);
  const int third = names[2][1] - '0';
  EXPECT_EQ(response, FindProject(("rev_" + names[2] + ".wav").c_str(), FIND_WAVE, 0, nullptr));
  EXPECT_EQ(g_RoomSim.lenght, lengths[third]);
  EXPECT_EQ(g_RoomSim.diffusdamp, 10 + third);
  EXPECT_EQ(mix, "80 -12");
  EXPECT_EQ(g_RoomSim.orig, 80);
  EXPECT_EQ(g_RoomSim.db, -12);

  // One room type fewer: the remembered third entry is beyond the list.
  ASSERT_TRUE(DeleteFile((FftPresetFolder() + names[0] + ".rms").c_str()));
  std::vector<std::string> left;
  LRESULT at = -1;
  host::test::PushDialogScript(kDialog, [&](HWND dialog) {
    HWND types = GetDlgItem(dialog, kRoomType);
    left = entries(types);
    at = SendMessage(types, CB_GETCURSEL, 0, 0);
    host::test::ClickButton(dialog, IDOK);
  });
  Keep(RunRoomSimulatorDialog(target));
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(at, 1);
  EXPECT_EQ(g_RoomSim.lenght, lengths[left[1][1] - '0']);
}

// The dialog's colours and fonts: edits and lists in the edit colours, the
// heading "Mix" in the heading colours and a bold font, the explanation in
// a smaller font, the rest in the dialog colours.
TEST_F(RoomSimulatorDialogTest, TheSkinsColoursAndFonts) {
  ProjektInfo* target = MakeRamWave("target", 1000, true);
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    const DialogColours& c = GetDialogColours();
    HDC dc = CreateCompatibleDC(nullptr);
    const struct {
      UINT message;
      int id;
      COLORREF text, back;
    } cases[] = {{WM_CTLCOLOREDIT, 302, c.editText, c.editBack},
                 {WM_CTLCOLOREDIT, 248, c.editText, c.editBack},
                 {WM_CTLCOLORLISTBOX, kRoomType, c.editText, c.editBack},
                 {WM_CTLCOLORSTATIC, 881, c.captionText, c.captionBack},
                 {WM_CTLCOLORSTATIC, 880, c.dialogText, c.dialogBack},
                 {WM_CTLCOLORBTN, kCreateCopy, c.dialogText, c.dialogBack}};
    for (const auto& k : cases) {
      SetTextColor(dc, RGB(1, 2, 3));
      SetBkColor(dc, RGB(1, 2, 3));
      EXPECT_NE(SendMessage(d, k.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(GetDlgItem(d, k.id))),
                0)
          << k.id;
      EXPECT_EQ(GetTextColor(dc), k.text) << k.id;
      EXPECT_EQ(GetBkColor(dc), k.back) << k.id;
    }
    DeleteDC(dc);
    auto font = [&](int id) {
      LOGFONT f{};
      HFONT h = reinterpret_cast<HFONT>(SendDlgItemMessage(d, id, WM_GETFONT, 0, 0));
      if (h) GetObject(h, sizeof f, &f);
      return f;
    };
    EXPECT_EQ(font(881).lfWeight, FW_BOLD);
    EXPECT_EQ(font(880).lfWeight, FW_NORMAL);
    EXPECT_LT(std::abs(font(880).lfHeight), std::abs(font(881).lfHeight));
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunRoomSimulatorDialog(target), nullptr);
}

}  // namespace
