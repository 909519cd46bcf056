// The dialogs of recording: the record window " Record Parameter" (format,
// input, rate and options; records a take into a wave project or onto the
// armed tracks of a virtual project), the multitrack record dialog shown
// while a take of a virtual project runs, the keep-take dialog at the end of
// a take and the wave-in capabilities dialog. Main thread only.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct AudioInUnit;

// The record window: runs modally for `project` (null: no project).
void OpenRecordWindow(ProjektInfo* project);
bool IsRecordWindowOpen();
HWND GetRecordWindow();
// The window's "&Record" command: stops a running or waiting take, else
// starts one.
void RecordWindowRecordAction();
// The window's stop ("&Stop ").
void RecordWindowStop();
// The window's take waits for the synchronisation start (or runs from it).
bool IsRecordWindowWaitingForSync();
// Closes the window as its "Close" button does.
void CloseRecordWindow();
// Opens and prepares unit 0 for a take armed from the record window that
// the synchronisation start begins; 1 when prepared.
int PrepareWindowRecord();

// The multitrack record dialog for a take of `project` that runs (or, with
// `waiting`, waits for synchronisation); returns when the take has ended.
void ShowRecordMultiDialog(ProjektInfo* project, int waiting);
bool IsRecordMultiDialogOpen();
// Ends the take through the multitrack dialog's OK when it is open.
void CloseRecordDialog();

// The keep question of a take: 1 keep, 0 delete.
int KeepTakeDialog(ProjektInfo* project);
// The capabilities of a wave-in device (negative: [Special] "RecordDevice").
void ShowRecordCapabilities(LONG deviceIndex);
// The same for a device id (as the driver counts them).
void ShowWaveInCaps(LONG device);

// The record displays after each buffer of the leading unit: 1 when a record
// dialog is open (it then decides when the take ends).
int UpdateRecordDialogs(AudioInUnit* unit, double factor);

// ---- The dialogs' arithmetic -------------------------------------------------------

// Rates by index 0..5 (22050 ... 96000); another index gives 44100.
LONG RecordRateOfIndex(LONG index);
// The index of a rate; 2 (44100) for a rate without one.
LONG RecordRateIndex(LONG rate);
// A typed or chosen record rate limited to 5000..48000.
LONG LimitRecordRate(LONG rate);
// The record length of the record window: at least 1000 ms.
LONG LimitRecordLength(LONG ms);
// "%02ld:%02ld:%02ld:%02ld": hours, minutes, seconds and frames at the
// program's frame rate.
char* FormatRecordTime(LONG ms, char* out);
// Milliseconds left for a take: the free space in frames, limited by the
// take-file size cap less the frames already in the file and by the active
// record length, less what was recorded; never below 0.
LONG RemainingRecordMs(LONGLONG freeFrames, LONG rate, LONGLONG framesInFile, LONG recordedMs, LONG lengthMs,
                       bool lengthActive);
