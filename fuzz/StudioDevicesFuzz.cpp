// Fuzzes the studio devices parser: the input is the main file and the file
// of device "D"; ports, programs and banks are looked up, every device the
// port lines name is read with its includes, and a port line, a group
// line and a bank-select line are written.
//
// Speed: about 2000 inputs a second, not more. The parser reads its files
// by name for every lookup, as the program does: each of the nearly one
// hundred lookups an input makes here opens and reads the main file or a
// device file with its includes, through the path mapping. The two files
// of the input were once the largest cost: rewriting them by truncation
// made ext4 write them out on each close, so they are made anew instead.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/song/StudioDevices.h"

namespace {

std::string gFolder;

// A new file each time: truncating the last input's file makes ext4 write
// it out on close (its guard for files replaced by truncation), which cost
// more than the parse.
void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  ::unlink(path.c_str());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord&) { return 1; });
    const char* tmp = std::getenv("TMPDIR");
    gFolder = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-studio-" + std::to_string(getpid());
    std::filesystem::create_directories(gFolder + "/Studio Folder");
    std::atexit([] { std::filesystem::remove_all(gFolder); });
    std::snprintf(ProgramFolderSpec().folder, sizeof ProgramFolderSpec().folder, "%s/", gFolder.c_str());
    return true;
  }();
  (void)ready;
  if (size > (1u << 16)) return 0;
  WriteFile(gFolder + "/Studio Folder/Studio Devices.txt", data, size);
  WriteFile(gFolder + "/Studio Folder/D.txt", data, size);
  ResetStudioDevices();
  LoadStudioDevices();
  for (int port = 0; port < 4; ++port) {
    for (int channel : {0, 9, 15}) {
      const std::string device = PortDevice(port, channel, nullptr, nullptr);
      if (!device.empty()) ReadDeviceBlock(device, [](const StudioProgram&) { return true; });
      for (int program : {-1, 0, 5, 6})
        (void)DeviceProgramName(port, channel, 1 + (port & 1), program);
      (void)BankMapOf(port, channel);
      (void)DeviceGroupName(port, channel, 1 + (port & 1), nullptr);
    }
  }
  ReadDeviceBlock("D", [](const StudioProgram&) { return true; });
  uint16_t mask = static_cast<uint16_t>(size ? data[0] | 0x100 : 0xFFFF);
  (void)PortDevice(size ? data[size - 1] % 8 : 1, 0, &mask, "Fuzz");
  if (size && (data[0] & 1)) {
    (void)DeviceGroupName(1, 0, 1 + (data[0] >> 1 & 3), "Group");
    SetBankMapOf(1, data[0] >> 4);
    (void)WriteBankMap(1, 0);
  }
  return 0;
}
