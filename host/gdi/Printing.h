// Printing into files. The host has one printer, "File Printer": a 300 dpi
// colour page printer whose pages are written as 24-bit BMP files. A print job
// (StartDoc .. EndDoc) draws each page (StartPage .. EndPage) into a white
// page image; EndPage writes it. Pages go to DOCINFO's lpszOutput when given
// ("out.prn" gives "out-1.bmp", "out-2.bmp", ...), else to the folder
// "Printed" of the configuration folder, named after the document. A page
// file is written under a temporary name and renamed when complete.
//
// The printer's DEVMODE chooses the paper (letter, legal, A3, A4, A5 or a
// size in tenths of a millimetre), the orientation and the resolution; the
// unprintable margin is 1/6 inch on every side.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/base/Types.h"
#include "host/gdi/Surface.h"

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

#define DM_SPECVERSION 0x0401
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000
#define DM_TTOPTION 0x00004000
#define DM_COLLATE 0x00008000
#define DM_FORMNAME 0x00010000

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMRES_HIGH (-4)
#define DMRES_MEDIUM (-3)
#define DMRES_LOW (-2)
#define DMRES_DRAFT (-1)

#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)

#define ERROR_INVALID_PRINTER_NAME 1801L
#define ERROR_PRINT_CANCELLED 63L

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL;

// The printer settings record, in the platform's layout (156 bytes): records
// of it are stored in files.
struct _devicemodeA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  union {
    struct {
      short dmOrientation;
      short dmPaperSize;
      short dmPaperLength;
      short dmPaperWidth;
      short dmScale;
      short dmCopies;
      short dmDefaultSource;
      short dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
typedef struct _devicemodeA DEVMODEA, DEVMODE, *LPDEVMODE, *PDEVMODE;
static_assert(sizeof(DEVMODE) == 156, "DEVMODE keeps the platform's layout");

typedef BOOL(CALLBACK* ABORTPROC)(HDC, int);

typedef struct _DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
  LPCSTR lpszDatatype;
  DWORD fwType;
} DOCINFOA, DOCINFO, *LPDOCINFO;

namespace host::gdi {

// The name of the host's printer.
extern const char kPrinterName[];

// The printer's default settings (A4 portrait, 300 dpi, colour, one copy).
void DefaultDevMode(DEVMODE* mode);
// The paper a DEVMODE chooses, portrait, in tenths of a millimetre (A4 when
// it chooses none the printer knows).
void PaperSize(const DEVMODE* mode, int* width, int* length);

// A printer's page geometry and its job, kept by its DC.
struct PrintJob {
  bool info = false;  // an information context: no job can start
  int dpiX = 300;
  int dpiY = 300;
  int physicalWidth = 0;  // the paper in device pixels
  int physicalHeight = 0;
  int offsetX = 0;  // the printable area's corner on the paper
  int offsetY = 0;
  int width = 0;  // the printable area (HORZRES, VERTRES)
  int height = 0;
  bool color = true;

  // The document.
  bool inDoc = false;
  bool inPage = false;
  int pages = 0;
  int jobId = 0;
  std::string folder;  // where pages go (host path)
  std::string stem;    // page file names: stem-N.bmp
  ABORTPROC abortProc = nullptr;
  std::shared_ptr<Surface> page;  // the physical page while inPage
  std::vector<std::string> written;
};

// A printer DC (or information context) for the named printer; null with
// ERROR_INVALID_PRINTER_NAME for another name.
HDC CreatePrinterDC(LPCSTR device, const DEVMODE* mode, bool info);
// Drops the pages of a job that never reached EndDoc (its DC is deleted).
void DiscardJob(PrintJob& job);

namespace test {
// The page files written by the jobs of this process, oldest first.
std::vector<std::string> PrintedFiles();
}  // namespace test

}  // namespace host::gdi

int StartDoc(HDC dc, const DOCINFO* info);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int StartPage(HDC dc);
int EndPage(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC proc);
