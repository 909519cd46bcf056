// The cache settings dialog ("Velorin settings"): a modeless dialog of the
// main frame that sets the disk cache size per class of tracks in use, the
// read-ahead share and three cache options, and shows while it is active
// which size class the current virtual project falls into. Also the memory
// defaults of the cache sizes, taken from the machine's physical memory at
// program start.
#pragma once

#include "host/base/Types.h"
#include "host/user/MessageQueue.h"

enum : int {
  IDD_CACHE_SETTINGS = 427,
  IDC_CACHE_SIZE_8 = 580,
  IDC_CACHE_SIZE_16 = 119,
  IDC_CACHE_SIZE_32 = 581,
  IDC_CACHE_SIZE_64 = 121,
  IDC_CACHE_MINUS_8 = 582,
  IDC_CACHE_PLUS_8 = 583,
  IDC_CACHE_MINUS_16 = 129,
  IDC_CACHE_PLUS_16 = 130,
  IDC_CACHE_MINUS_32 = 131,
  IDC_CACHE_PLUS_32 = 132,
  IDC_CACHE_MINUS_64 = 584,
  IDC_CACHE_PLUS_64 = 585,
  IDC_CACHE_MARK_8 = 633,
  IDC_CACHE_MARK_16 = 634,
  IDC_CACHE_MARK_32 = 635,
  IDC_CACHE_MARK_64 = 636,
  IDC_CACHE_READ_SLIDER = 579,
  IDC_CACHE_READ_PERCENT = 586,
  IDC_CACHE_OPTIMISE = 587,
  IDC_CACHE_PRELOAD = 588,
  IDC_CACHE_SHOW_AREA = 589,
};

// Program option bits of the cache.
enum : DWORD {
  CACHE_OPTIMISE_SCRUBBING = 0x8000,
  CACHE_NO_PRELOAD_FILE_CACHE = 0x10000,
  CACHE_SHOW_CACHED_AREA = 0x20000,
};

// The cache defaults for a machine with `physicalBytes` of memory: the
// largest size index it allows and the indices of the four classes (up to
// 8, 16, 32 and over 32 tracks); the read-ahead default is 80 %.
struct CacheDefaults {
  LONG cd_Largest;
  LONG cd_Sizes[4];
};
CacheDefaults ComputeCacheDefaults(ULONGLONG physicalBytes);
// Sets the largest index and the class sizes from this machine's memory
// (the settings-defaults step; the profile may replace the sizes later).
void ApplyCacheMemoryDefaults();
LONG GetLargestCacheIndex();
void SetLargestCacheIndex(LONG index);
// The class of a track count: 0 up to 8, 1 up to 16, 2 up to 32, 3 above.
int CacheClassOf(LONG tracks);

// The toggle command: closes the dialog when it is open, else opens it.
void ToggleCacheDialog();
bool IsCacheDialogOpen();
HWND GetCacheDialog();
// Escape pressed in the dialog closes it (before the main frame's keys see
// it); true when the message was taken.
bool CacheDialogPreTranslate(const MSG* message);
// The remembered position of the dialog (-1 until it was first closed).
void GetCacheDialogPosition(LONG* left, LONG* top);
void SetCacheDialogPosition(LONG left, LONG top);
