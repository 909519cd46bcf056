// The fields of trelvo's play and record unit records that the driver
// library reads and writes directly. Both deliverables use this one
// declaration: trelvo's records derive from these heads, so the fields lie
// at the start of each record in the order given here.
//
//   struct AudioOutUnit : AudioOutUnitHead { ...trelvo's own fields... };
//   struct AudioInUnit : AudioInUnitHead { ...trelvo's own fields... };
//
// The library receives the records as the instance of each wave device and
// walks trelvo's unit tables (the first 64 records of each) to start the
// units that wait for a chase; the tables' record sizes are given once with
// DLLSetUnitRecordSizes (Vexio35.h), before a table is handed over.
#pragma once

#include "host/base/Types.h"
#include "host/mm/MmSystem.h"

// Unit states that the library reads and sets.
enum : DWORD {
  UNIT_STATE_WAITING = 512,  // preloaded, waiting for the start or the chase
  UNIT_STATE_RUNNING = 768,
};

// Play unit: the first seven fields of trelvo's AudioOutUnit.
struct AudioOutUnitHead {
  HWAVEOUT pu_Handle;   // the wave-out device, null while closed
  LONG pu_Device;       // the wave-out device id, -1 without a device
  HWND pu_Window;       // where finished buffers are posted (957)
  DWORD pu_State;       // 512 waiting, 768 running, ...
  DWORD pu_Flags;       // bit 0: the device plays at the varied speed itself
  LONG pu_PlayPosition;
  LONG pu_SyncUnit;     // nonzero: this unit drives sync measurement and output
};

// Record unit: the fields of trelvo's AudioInUnit that the library uses, in
// the order of the record.
struct AudioInUnitHead {
  LONG ru_Leading;   // the sync flag of a record unit
  DWORD ru_State;    // 512 buffers given, 768 started
  HWAVEIN ru_Handle;
  HWND ru_Window;    // where filled buffers are posted (960)
  DWORD ru_Flags;    // bit 0: the device records at the varied speed itself
};

enum : DWORD { UNIT_FLAG_HARDWARE_PITCH = 0x1 };
