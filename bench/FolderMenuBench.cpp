// Times building a popup-menu tree from a folder of 10 000 files (in 100
// sub-folders) against `find | wc -l` listing the same folder; a plain C
// listing that stats every entry follows on stderr.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/FolderMenus.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kRounds = 3;

// A plain C walk of the folder and its sub-folders that also asks each
// entry's attributes (fstatat), as a folder listing with sizes and times
// does; the count of files.
int PlainListingWithStat(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return 0;
  int files = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, 0) != 0) continue;
    if (S_ISDIR(st.st_mode))
      files += PlainListingWithStat(folder + "/" + e->d_name);
    else
      ++files;
  }
  closedir(d);
  return files;
}

int CountItems(const MenuNode* n) {
  int count = 0;
  for (const MenuNode* c = n->firstChild; c; c = c->next) count += c->IsSubmenu() ? CountItems(c) : 1;
  return count;
}

}  // namespace

int main() {
  std::string root = bench::TempFolder() + "bench-folder-menu-" + std::to_string(::getpid());
  if (!bench::Sh("mkdir -p '" + root + "'")) return 1;
  for (int f = 0; f < kFolders; ++f) {
    std::string dir = root + "/kit" + std::to_string(f);
    ::mkdir(dir.c_str(), 0755);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      FILE* out = std::fopen((dir + "/sample" + std::to_string(i) + ".wav").c_str(), "wb");
      if (!out) return 1;
      std::fclose(out);
    }
  }
  FileSpec spec{};
  PathToFileSpec((root + "/").c_str(), &spec);
  double ours = 1e30, reference = 1e30, statted = 1e30;
  int items = 0, listed = 0;
  for (int r = 0; r < kRounds; ++r) {
    auto t = bench::Clock::now();
    MenuNode* tree = new MenuNode;
    tree->BuildFromFolder(&spec, "Samples", "*.WAV;*.AIF", 0, 0, nullptr, nullptr, nullptr);
    ours = std::min(ours, bench::Seconds(t));
    items = CountItems(tree);
    MenuNode::Delete(tree);
    t = bench::Clock::now();
    bench::Sh("find '" + root + "' | wc -l");
    reference = std::min(reference, bench::Seconds(t));
    t = bench::Clock::now();
    listed = PlainListingWithStat(root);
    statted = std::min(statted, bench::Seconds(t));
  }
  bench::Sh("rm -rf '" + root + "'");
  if (items != kFolders * kFilesPerFolder) {
    std::fprintf(stderr, "bench_folder_menu: %d items instead of %d\n", items, kFolders * kFilesPerFolder);
    return 1;
  }
  std::printf("bench folder_menu_10000_files: ours %.1f ms, reference %.1f ms, ratio %.2f\n", ours * 1e3,
              reference * 1e3, ours > 0 ? reference / ours : 0.0);
  std::fflush(stdout);
  // Where the time goes: find reads names only; the menu asks every file's
  // attributes, as a plain listing that stats each entry does.
  std::fprintf(stderr, "(a plain C listing of the %d files with a stat of each: %.1f ms)\n", listed, statted * 1e3);
  return 0;
}
