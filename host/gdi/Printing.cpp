/*
 * Runs a print job for a printer DC and turns each finished page into a BMP file. CreatePrinterDC
 * fixes the page geometry; StartDoc then picks folder and stem, StartPage gives the DC a white
 * surface to draw on, and EndPage writes that surface under a name ending in ".part". EndDoc
 * renames the parts to their final names, while DiscardJob deletes them when the job is cancelled
 * or a page cannot be written. The job calls change the DC's PrintJob under the DC's mutex, and
 * its inDoc and inPage flags enforce the order of calls.
 */
#include "host/gdi/Printing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/base/Config.h"
#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/gdi/DeviceContext.h"
#include "host/kernel/Paths.h"

namespace host::gdi {

const char kPrinterName[] = "File Printer";

namespace {

// Guards gPrinted. EndDoc takes it while it already holds a DC's mutex, so code that holds this
// one must not go on to lock a DC, or two threads could wait on each other.
std::mutex gPrintedMutex;
std::vector<std::string> gPrinted;
std::atomic<int> gJobs{0};

struct Paper {
  short id;
  int width;   // tenths of a millimetre
  int length;
};
const Paper kPapers[] = {{DMPAPER_LETTER, 2159, 2794}, {DMPAPER_LEGAL, 2159, 3556}, {DMPAPER_A3, 2970, 4200},
                         {DMPAPER_A4, 2100, 2970},     {DMPAPER_A5, 1480, 2100}};

// A positive quality is already a resolution in dpi and is clamped to 72..600, so 1200 gives 600.
// Zero or an unknown negative code gives 300.
int Resolution(short quality) {
  switch (quality) {
    case DMRES_DRAFT: return 75;
    case DMRES_LOW: return 150;
    case DMRES_MEDIUM: return 300;
    case DMRES_HIGH: return 600;
    default: return quality > 0 ? std::clamp<int>(quality, 72, 600) : 300;
  }
}

// Reads the settings that count from a caller's DEVMODE (shorter records and
// unset fields keep the defaults).
void Geometry(const DEVMODE* mode, PrintJob& job) {
  int width = 2100, length = 2970;
  int dpiX = 300, dpiY = 300;
  bool landscape = false;
  PaperSize(mode, &width, &length);
  // The record must reach up to dmFormName, since the fields read below lie before it; a shorter
  // one keeps the defaults as a whole.
  if (mode && mode->dmSize >= offsetof(DEVMODE, dmFormName)) {
    DWORD f = mode->dmFields;
    // Print quality sets both axes first, so that a vertical resolution can then override dpiY
    // alone: quality 600 with dmYResolution 300 gives 600 by 300 dpi.
    if (f & DM_PRINTQUALITY) dpiX = dpiY = Resolution(mode->dmPrintQuality);
    if ((f & DM_YRESOLUTION) && mode->dmYResolution > 0) dpiY = std::clamp<int>(mode->dmYResolution, 72, 600);
    if (f & DM_ORIENTATION) landscape = mode->dmOrientation == DMORIENT_LANDSCAPE;
    if (f & DM_COLOR) job.color = mode->dmColor != DMCOLOR_MONOCHROME;
  }
  // The swap comes before the scaling because dpiX and dpiY belong to the page's final axes and do
  // not turn with the paper.
  if (landscape) std::swap(width, length);
  job.dpiX = dpiX;
  job.dpiY = dpiY;
  // An inch is 254 tenths of a millimetre. A4 at 300 dpi gives 2100 * 300 / 254 = 2480 by 3507
  // pixels, rounded down; with an offset of 50 on each side the printable area is 2380 by 3407.
  job.physicalWidth = static_cast<int>(static_cast<long long>(width) * dpiX / 254);
  job.physicalHeight = static_cast<int>(static_cast<long long>(length) * dpiY / 254);
  job.offsetX = dpiX / 6;
  job.offsetY = dpiY / 6;
  job.width = job.physicalWidth - 2 * job.offsetX;
  job.height = job.physicalHeight - 2 * job.offsetY;
}

// A document name as a file name: no folders, no control characters.
std::string SafeName(const char* name) {
  std::string out;
  for (const char* p = name; p && *p && out.size() < 64; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    out += (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
               ? '_'
               : static_cast<char>(c);
  }
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
  // A name of dots and spaces alone, such as "..", has been trimmed to nothing by now.
  if (out.empty()) out = "Document";
  return out;
}

void Put16(std::vector<BYTE>& b, uint32_t v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}
void Put32(std::vector<BYTE>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

bool WriteAll(int fd, const BYTE* data, size_t size) {
  while (size) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes a page as a 24-bit bottom-up BMP file.
bool WritePage(const Surface& page, const std::string& path, int dpiX, int dpiY) {
  // Rows are padded to a multiple of 4 bytes: 2481 pixels take 7443 bytes and are stored in 7444.
  // The padding stays zero because the row buffer starts as zeros and receives pixel bytes only.
  size_t stride = (static_cast<size_t>(page.width) * 3 + 3) & ~size_t{3};
  size_t image = stride * static_cast<size_t>(page.height);
  std::vector<BYTE> header;
  Put16(header, 0x4D42);
  Put32(header, static_cast<uint32_t>(54 + image));
  Put32(header, 0);
  Put32(header, 54);
  Put32(header, 40);
  Put32(header, static_cast<uint32_t>(page.width));
  Put32(header, static_cast<uint32_t>(page.height));
  Put16(header, 1);
  Put16(header, 24);
  Put32(header, 0);
  Put32(header, static_cast<uint32_t>(image));
  // The header wants pixels per metre: 300 dpi becomes 300 * 10000 / 254 = 11811.
  Put32(header, static_cast<uint32_t>(dpiX * 10000 / 254));
  Put32(header, static_cast<uint32_t>(dpiY * 10000 / 254));
  Put32(header, 0);
  Put32(header, 0);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, header.data(), header.size());
  std::vector<BYTE> row(stride, 0);
  // A positive height in the header means that the bottom row comes first, so the page is walked
  // upwards. Each 4-byte pixel gives its first three bytes and loses the fourth.
  for (int y = page.height - 1; ok && y >= 0; --y) {
    const BYTE* p = page.Row(y);
    for (int x = 0; x < page.width; ++x) {
      row[3 * x] = p[4 * x];
      row[3 * x + 1] = p[4 * x + 1];
      row[3 * x + 2] = p[4 * x + 2];
    }
    ok = WriteAll(fd, row.data(), stride);
  }
  // close can report a write error that was held back until now, so its failure also counts and
  // removes the file.
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

std::string PagePath(const PrintJob& job, int page) {
  return job.folder + "/" + job.stem + "-" + std::to_string(page) + ".bmp";
}

// An information context has another kind and is refused here, so the job functions need not look
// at PrintJob::info. The shared pointer keeps the record alive for the caller even if the DC is
// deleted meanwhile.
std::shared_ptr<DeviceContext> PrinterRecord(HDC dc) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return nullptr;
  if (record->kind != DeviceContext::Kind::Printer || !record->job) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return record;
}

}  // namespace

// Takes no lock itself; the job calls below hold the DC's mutex around it. A page that failed is
// not in the list, as WritePage has already removed its file.
void DiscardJob(PrintJob& job) {
  for (const std::string& part : job.written) ::unlink((part + ".part").c_str());
  job.written.clear();
  job.inDoc = job.inPage = false;
  job.page.reset();
}

void PaperSize(const DEVMODE* mode, int* width, int* length) {
  *width = 2100;
  *length = 2970;
  if (!mode || mode->dmSize < offsetof(DEVMODE, dmFormName)) return;
  DWORD f = mode->dmFields;
  if (f & DM_PAPERSIZE) {
    for (const Paper& p : kPapers) {
      if (p.id == mode->dmPaperSize) {
        *width = p.width;
        *length = p.length;
      }
    }
  }
  // Explicit dimensions come after the paper lookup so that they override it, each on its own, and
  // are held to 1 cm to 1 m.
  if ((f & DM_PAPERWIDTH) && mode->dmPaperWidth > 0) *width = std::clamp<int>(mode->dmPaperWidth, 100, 10000);
  if ((f & DM_PAPERLENGTH) && mode->dmPaperLength > 0) *length = std::clamp<int>(mode->dmPaperLength, 100, 10000);
}

void DefaultDevMode(DEVMODE* mode) {
  std::memset(mode, 0, sizeof *mode);
  CopyBounded(reinterpret_cast<char*>(mode->dmDeviceName), CCHDEVICENAME, kPrinterName);
  mode->dmSpecVersion = DM_SPECVERSION;
  mode->dmSize = sizeof(DEVMODE);
  // PaperSize and Geometry ignore a value whose flag is missing here, so a new default needs its
  // flag as well.
  mode->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_COLOR | DM_YRESOLUTION |
                   DM_COLLATE;
  mode->dmOrientation = DMORIENT_PORTRAIT;
  mode->dmPaperSize = DMPAPER_A4;
  mode->dmCopies = 1;
  mode->dmPrintQuality = 300;
  mode->dmYResolution = 300;
  mode->dmColor = DMCOLOR_COLOR;
  mode->dmCollate = 0;
}

HDC CreatePrinterDC(LPCSTR device, const DEVMODE* mode, bool info) {
  if (!device || !EqualNoCase(device, kPrinterName)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  auto record = std::make_shared<DeviceContext>(info ? DeviceContext::Kind::Info : DeviceContext::Kind::Printer,
                                                nullptr);
  record->job = std::make_shared<PrintJob>();
  record->job->info = info;
  Geometry(mode, *record->job);
  return AddDeviceContext(std::move(record));
}

namespace test {
std::vector<std::string> PrintedFiles() {
  std::lock_guard<std::mutex> lock(gPrintedMutex);
  return gPrinted;
}
}  // namespace test

}  // namespace host::gdi

using namespace host::gdi;

int StartDoc(HDC dc, const DOCINFO* info) {
  std::shared_ptr<DeviceContext> record = PrinterRecord(dc);
  if (!record) return SP_ERROR;
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  std::lock_guard<std::mutex> lock(record->mutex);
  PrintJob& job = *record->job;
  if (job.inDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (info->lpszOutput && *info->lpszOutput) {
    std::string path = host::ToHostPath(info->lpszOutput, host::PathUse::Write);
    size_t slash = path.rfind('/');
    job.folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last extension is cut, so "a.b.prn" gives the stem "a.b"; a dot in first place does
    // not count as one.
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    job.stem = SafeName(name.c_str());
  } else {
    job.folder = host::ConfigFolder("Printed");
    job.stem = SafeName(info->lpszDocName);
  }
  struct stat st;
  // Checked before inDoc is set, so after a failure here StartDoc can be called again with another
  // name.
  if (::stat(job.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return SP_ERROR;
  }
  job.inDoc = true;
  job.inPage = false;
  job.pages = 0;
  job.written.clear();
  job.jobId = ++gJobs;
  return job.jobId;
}

int StartPage(HDC dc) {
  std::shared_ptr<DeviceContext> record = PrinterRecord(dc);
  if (!record) return SP_ERROR;
  std::lock_guard<std::mutex> lock(record->mutex);
  PrintJob& job = *record->job;
  if (!job.inDoc || job.inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  job.page = CreateSurface(job.physicalWidth, job.physicalHeight);
  if (!job.page) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return SP_ERROR;
  }
  std::fill(job.page->pixels.begin(), job.page->pixels.end(), BYTE{0xFF});
  job.inPage = true;
  record->ClipChanged();
  return 1;
}

int EndPage(HDC dc) {
  std::shared_ptr<DeviceContext> record = PrinterRecord(dc);
  if (!record) return SP_ERROR;
  ABORTPROC abort;
  {
    std::lock_guard<std::mutex> lock(record->mutex);
    PrintJob& job = *record->job;
    if (!job.inDoc || !job.inPage) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    std::string path = PagePath(job, job.pages + 1);
    bool ok = WritePage(*job.page, path + ".part", job.dpiX, job.dpiY);
    job.page.reset();
    job.inPage = false;
    record->ClipChanged();
    if (!ok) {
      DiscardJob(job);
      SetLastError(ERROR_DISK_FULL);
      return SP_OUTOFDISK;
    }
    ++job.pages;
    job.written.push_back(path);
    // Copied under the lock, because the call below runs without it and SetAbortProc could change
    // the field.
    abort = job.abortProc;
  }
  // The abort procedure runs with no lock held: it usually pumps messages.
  if (abort && !abort(dc, 0)) {
    // The procedure may have called AbortDoc itself; the list is then empty and discarding again
    // deletes nothing.
    std::lock_guard<std::mutex> lock(record->mutex);
    DiscardJob(*record->job);
    SetLastError(ERROR_PRINT_CANCELLED);
    return SP_APPABORT;
  }
  return 1;
}

int EndDoc(HDC dc) {
  std::shared_ptr<DeviceContext> record = PrinterRecord(dc);
  if (!record) return SP_ERROR;
  bool pending;
  {
    std::lock_guard<std::mutex> lock(record->mutex);
    if (!record->job->inDoc) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    // Only the flag is read here. The lock must be released before EndPage, which takes the same
    // non-recursive mutex.
    pending = record->job->inPage;
  }
  if (pending) {
    int r = EndPage(dc);
    if (r <= 0) return r;
  }
  std::lock_guard<std::mutex> lock(record->mutex);
  PrintJob& job = *record->job;
  // The lock was given up in between, and the abort procedure run by EndPage may have ended the
  // job, so inDoc is tested again.
  if (!job.inDoc) return SP_APPABORT;
  bool ok = true;
  for (const std::string& path : job.written) {
    // A rename that fails does not stop the remaining pages, but the call as a whole then returns
    // SP_ERROR.
    if (::rename((path + ".part").c_str(), path.c_str()) != 0) {
      ok = false;
      continue;
    }
    std::lock_guard<std::mutex> printed(gPrintedMutex);
    gPrinted.push_back(path);
  }
  job.written.clear();
  job.inDoc = false;
  if (!ok) {
    SetLastError(ERROR_WRITE_FAULT);
    return SP_ERROR;
  }
  return 1;
}

int AbortDoc(HDC dc) {
  std::shared_ptr<DeviceContext> record = PrinterRecord(dc);
  if (!record) return SP_ERROR;
  std::lock_guard<std::mutex> lock(record->mutex);
  if (!record->job->inDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  DiscardJob(*record->job);
  record->ClipChanged();
  return 1;
}

int SetAbortProc(HDC dc, ABORTPROC proc) {
  std::shared_ptr<DeviceContext> record = PrinterRecord(dc);
  if (!record) return SP_ERROR;
  std::lock_guard<std::mutex> lock(record->mutex);
  // Neither StartDoc nor EndDoc clears this, so it can be set before the document starts and stays
  // for later ones.
  record->job->abortProc = proc;
  return 1;
}
