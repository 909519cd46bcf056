// The shell's link object: shortcut files read through IPersistFile and
// IShellLinkA, created without a registry entry.
#include "host/com/ShellLink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/base/tests/TestFiles.h"
#include "host/com/tests/ShellLinkBytes.h"

namespace {

class ShellLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = host::test::MakeTempFolder("shelllink");
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    std::filesystem::remove_all(folder_);
  }
  // Loads a link file; the interfaces are released by the caller.
  HRESULT Load(const std::string& path, IShellLinkA** link) {
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(link));
    if (FAILED(hr)) return hr;
    IPersistFile* file = nullptr;
    hr = (*link)->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (FAILED(hr)) return hr;
    std::u16string wide(path.begin(), path.end());
    hr = file->Load(wide.c_str(), STGM_READ);
    file->Release();
    return hr;
  }
  std::string folder_;
};

TEST_F(ShellLinkTest, TargetsFromLinkInformationAndRelativePaths) {
  host::test::WriteWholeFile(folder_ + "/Samples/kick.wav", "RIFF");
  struct Case {
    std::string base, suffix, relative, description;
    bool unicode;
    std::string target;
  };
  const Case cases[] = {
      {folder_ + "/Samples/kick.wav", "", "", "Kick drum", true, folder_ + "/Samples/kick.wav"},
      {folder_ + "/", "Samples/kick.wav", "", "", false, folder_ + "/Samples/kick.wav"},
      {"", "", "Samples/kick.wav", "rel", true, folder_ + "/Samples/kick.wav"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = folder_ + "/link" + std::to_string(n++) + ".lnk";
    host::test::WriteWholeFile(path, host::test::ShellLinkBytes(c.base, c.suffix, c.relative, c.description, c.unicode));
    IShellLinkA* link = nullptr;
    ASSERT_EQ(Load(path, &link), S_OK) << path;
    EXPECT_EQ(link->Resolve(nullptr, SLR_NO_UI | SLR_UPDATE), S_OK);
    char target[MAX_PATH];
    WIN32_FIND_DATA data{};
    EXPECT_EQ(link->GetPath(target, MAX_PATH, &data, SLGP_UNCPRIORITY), S_OK);
    EXPECT_EQ(std::string(target), c.target);
    EXPECT_STREQ(data.cFileName, "kick.wav");
    char description[MAX_PATH];
    EXPECT_EQ(link->GetDescription(description, MAX_PATH), S_OK);
    EXPECT_EQ(std::string(description), c.description);
    link->Release();
  }
}

TEST_F(ShellLinkTest, MissingTargetsAndFilesThatAreNoLinks) {
  const std::string path = folder_ + "/gone.lnk";
  host::test::WriteWholeFile(path, host::test::ShellLinkBytes(folder_ + "/nothing.wav", "", "", ""));
  IShellLinkA* link = nullptr;
  ASSERT_EQ(Load(path, &link), S_OK);
  EXPECT_EQ(link->Resolve(nullptr, SLR_NO_UI), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  link->Release();

  std::string bytes = host::test::ShellLinkBytes(folder_ + "/x", "", "", "");
  const std::string cut = folder_ + "/cut.lnk", text = folder_ + "/text.lnk";
  host::test::WriteWholeFile(cut, bytes.substr(0, 90));
  host::test::WriteWholeFile(text, "not a link at all, just some text that is long enough for a header.........");
  for (const std::string& p : {cut, text}) {
    IShellLinkA* l = nullptr;
    EXPECT_EQ(Load(p, &l), E_FAIL) << p;
    if (l) l->Release();
  }
  IShellLinkA* none = nullptr;
  EXPECT_EQ(Load(folder_ + "/absent.lnk", &none), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  if (none) none->Release();
}

}  // namespace
