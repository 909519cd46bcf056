// Set-up of the project file tests: the settings defaults, a main frame and
// a fresh folder (from the project tests), a fixed save time, source wave
// projects with known samples, virtual projects, and helpers that read,
// patch and walk the chunks of files.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/base/tests/TestFiles.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectInfoChunk.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/VipChunks.h"
#include "trelvo/store/tests/ProjectFixture.h"

class ProjectFileFixture : public ProjectFixture {
 protected:
  static constexpr DWORD kSaveTime = 1234567890;

  void SetUp() override {
    ProjectFixture::SetUp();
    project_file_test::SetSaveTime(kSaveTime);
    project_file_test::FailWritesAfter(-1);
    g_AcceptedObjectBehindSource = 0;
    g_UndoFlags = 0;
    EnsureProjectFileStrings();
  }

  void TearDown() override {
    project_file_test::FailWritesAfter(-1);
    project_file_test::SetSaveTime(0);
    // Virtual projects first: their objects hold users of the wave channels.
    for (int pass = 0; pass < 2; ++pass)
      for (auto it = projects_.rbegin(); it != projects_.rend(); ++it)
        if (*it && ((*it)->pi_Type == PROJECT_VIP) == (pass == 0) && IsOpen(*it)) DeleteProjekt(*it);
    projects_.clear();
    ProjectFixture::TearDown();
  }

  static bool IsOpen(ProjektInfo* p) {
    for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w))
      if (w == p) return true;
    for (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
      if (v == p) return true;
    return false;
  }

  ProjektInfo* Keep(ProjektInfo* p) {
    if (p) projects_.push_back(p);
    return p;
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // A RAM wave project of one record (interleaved when stereo) whose
  // samples count up from `seed`.
  ProjektInfo* MakeRamWave(const char* name, LONG length, bool stereo, SHORT seed = 1) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    p.pp_Channels = 1;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = length;
    p.pp_Sample.sp_Bits = 16;
    p.pp_Sample.sp_CreationFlags = SI_RAM | (stereo ? SI_STEREO : SI_ONE_CHANNEL);
    host::CopyBounded(p.pp_Name, sizeof p.pp_Name, name);
    host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, dir_);
    ProjektInfo* w = Keep(CreateProjekt(&p));
    if (!w) return nullptr;
    SampleInfo* si = FirstEntry<SampleInfo>(&w->pi_Channels);
    SHORT v = seed;
    for (auto* b = FirstEntry<BlockEntry>(&si->si_Blocks); b; b = NextEntry(b)) {
      auto* s = reinterpret_cast<SHORT*>(b->be_Memory);
      for (LONG i = 0; i < b->be_Bytes / 2; ++i) s[i] = v++;
    }
    return w;
  }

  // A RAM wave of the values (interleaved when stereo) on the 16-bit scale.
  ProjektInfo* RamWaveOf(const char* name, const std::vector<float>& values, bool stereo) {
    ProjektInfo* p = MakeRamWave(name, static_cast<LONG>(stereo ? values.size() / 2 : values.size()), stereo);
    if (!p) return nullptr;
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (float x : values) WriteSample(w, x);
    FreeVPointer(w, __FILE__, __LINE__);
    return p;
  }
  // The samples of a wave's first record as the pointers read them.
  static std::vector<float> RecordValues(ProjektInfo* p) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    std::vector<float> v(static_cast<size_t>(si->si_Length));
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (float& x : v) x = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  }

  // A virtual project as the reader makes them (template 9).
  ProjektInfo* MakeVip(LONG tracks, const char* name = "song.vip", LONG length = 500000) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_VIP;
    p.pp_Channels = tracks;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = length;
    p.pp_Sample.sp_Bits = 16;
    p.pp_TemplateIndex = 9;
    p.pp_Tempo = 120.0;
    p.pp_Resolution = 384;
    host::CopyBounded(p.pp_Name, sizeof p.pp_Name, name);
    host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, dir_);
    return Keep(CreateProjekt(&p));
  }

  static SampleInfo* Track(ProjektInfo* p, LONG i) { return ChannelAt(p, i); }

  // An object [start, end) on the track playing the source from sourceStart.
  PlayListEntry* AddObject(SampleInfo* track, ProjektInfo* source, LONG start, LONG end, LONG sourceStart) {
    PlayListEntry* o =
        PlaceObject(track, source, FirstEntry<SampleInfo>(&source->pi_Channels), start, end, sourceStart);
    if (o) UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
    return o;
  }


  static std::string ReadFile(const std::string& path) { return host::test::ReadWholeFile(path); }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  static DWORD U32(const std::string& s, size_t at) {
    return static_cast<DWORD>(static_cast<BYTE>(s[at])) | (static_cast<DWORD>(static_cast<BYTE>(s[at + 1])) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(s[at + 2])) << 16) |
           (static_cast<DWORD>(static_cast<BYTE>(s[at + 3])) << 24);
  }
  static std::string Le32(DWORD v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
  }
  static std::string Chunk(const std::string& id, const std::string& data) {
    std::string c = id + Le32(static_cast<DWORD>(data.size())) + data;
    if (data.size() & 1) c += '\0';
    return c;
  }
  static std::string List(const std::string& type, const std::string& content) { return Chunk("LIST", type + content); }
  static std::string Form(const std::string& content) { return Chunk("RIFF", "QUIB" + content); }

  // One chunk of a parsed file: its id (or "LIST:type"), where its data
  // starts and its size.
  struct Node {
    std::string id;
    size_t data;
    size_t size;
    std::vector<Node> children;
  };
  // The chunks of a list's content [from, to).
  static std::vector<Node> Parse(const std::string& s, size_t from, size_t to) {
    std::vector<Node> nodes;
    size_t pos = from;
    while (pos + 8 <= to) {
      Node n;
      n.id = s.substr(pos, 4);
      n.size = U32(s, pos + 4);
      n.data = pos + 8;
      if (n.data + n.size > to) break;
      if (n.id == "LIST" || n.id == "RIFF") {
        n.id += ":" + s.substr(n.data, 4);
        n.children = Parse(s, n.data + 4, n.data + n.size);
      }
      nodes.push_back(n);
      pos = n.data + n.size + (n.size & 1);
    }
    return nodes;
  }
  static std::vector<std::string> TopIds(const std::string& file) {
    std::vector<std::string> ids;
    auto root = Parse(file, 0, file.size());
    if (root.empty()) return ids;
    for (const Node& n : root[0].children) ids.push_back(n.id);
    return ids;
  }
  static const Node* Find(const std::vector<Node>& nodes, const std::string& id) {
    for (const Node& n : nodes)
      if (n.id == id) return &n;
    return nullptr;
  }
  static const Node* FindTop(const std::string& file, const std::string& id, std::vector<Node>* keep) {
    *keep = Parse(file, 0, file.size());
    if (keep->empty()) return nullptr;
    return Find((*keep)[0].children, id);
  }

  // Reads a project file as the open command does.
  ProjektInfo* Read(const std::string& path, ProjektInfo* target = nullptr, DWORD flags = 0) {
    char name[MAX_PATH];
    host::CopyBounded(name, sizeof name, path);
    HMMIO file = mmioOpen(name, nullptr, MMIO_READ);
    if (!file) return nullptr;
    ProjektInfo* p = ReadProjectFile(name, file, 1, target, flags);
    mmioClose(file, 0);
    if (p && p != target) Keep(p);
    return p;
  }

  std::vector<ProjektInfo*> projects_;
};
