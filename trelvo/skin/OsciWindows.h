// The visualisation windows: floating windows that show the output as an
// oscilloscope, phase correlation, peak meter, spectroscope or spectrogram
// under one settings record each (playback records 1 to 3, the record
// window's record). Their right-button menu ("POPUP_OSZI") sends its picks
// to the main frame, which changes the settings of the window active last.
#pragma once

#include <string>

#include "host/base/Types.h"

struct OsciSettings {
  LONG OsciType = -1;
  LONG OsciFlags = 0x1A;
  LONG OsciPeakDecay = 333;          // the update interval, ms
  LONG OsciPeakMax = 0;
  LONG OsciPeakMin = -60;
  LONG OsciPeakHold = 10000;         // -1: for ever
  LONG OsciPeakHoldDownDecay = 868;  // the peak decay, ms
  LONG OsciAnalyzerBands = 50;
  COLORREF OsciGridColor = 0xB0B0B0;
  COLORREF OsciWaveColor = 0x00FF00;
  COLORREF OsciBackColor = 0x000000;
  COLORREF OsciPeakColor0 = 0x00FF00;
  COLORREF OsciPeakColor1 = 0x00FFFF;
  COLORREF OsciPeakColor2 = 0x0000FF;
  COLORREF OsciRmsColor = 0xFFFFFF;
  LONG Left = 0, Top = 0, Right = 0, Bottom = 0;
};

enum : LONG {
  OSCI_FLAG_OPEN = 0x0001,
  OSCI_FLAG_GRID = 0x0002,
  OSCI_FLAG_BOLD = 0x0004,
  OSCI_FLAG_GRADIENT = 0x0008,
  OSCI_FLAG_LOG_FREQ = 0x0010,
  OSCI_FLAG_AVERAGE = 0x0020,
  OSCI_FLAG_POWER = 0x0040,
  OSCI_CHANNEL_MASK = 0x0300,
  OSCI_FLAG_VALUES = 0x0400,
  OSCI_FLAG_NO_HOLD = 0x0800,
  OSCI_FLAG_RMS = 0x2000,
};

constexpr int kOsciRecords = 4;  // playback 1-3, record 1
// The records with their defaults (playback 1 and the record one open
// with flags 0x1B).
OsciSettings DefaultOsciSettings(int record);
OsciSettings& GetOsciRecord(int record);

// The records in the profile ("Factors_P1", "Colors_P1", "Window_P1", ...,
// "_R1" for the record one) and in a setup file (sections "Factors",
// "Colors", "Window"; a type left out there reads as 2).
void LoadOsciSettings();
void SaveOsciSettings();
bool LoadOsciSetup(const char* path, OsciSettings* settings);
bool SaveOsciSetup(const char* path, const OsciSettings& settings);

// The window active last (activated, or null when none is open).
bool ActivateLastOsci();
// Reopens the windows whose records are marked open (with `reopen`), and
// one when none is open and `openOne` asks; whether any is open.
bool ReopenVisualisationWindows(bool reopen, bool openOne);
// Marks every record open or not as its window is.
void ReopenOsciWindows();
// Closes every visualisation window.
void CloseFloatingWindows();
bool HasActiveOsciWindow();
int CountOsciWindows();
// The settings of the window active last, or null.
OsciSettings* GetLastOsciSettings();
// Redraws every window after a settings change.
void RefreshOsciWindows();
void SetOsciDisplayKind(LONG kind);
void ResetOsciSettings();
// A further window 15 pixels right and below the active one.
bool OpenNewOsciWindow();
// Whether the master output feeds the windows (the "Master" entry).
void SetVisualisationOutput(bool master);
bool IsVisualisationOnMaster();
// The window of the settings active last (for tests and the menus).
HWND GetLastOsciWindow();
// The kind (1 playback, 2 record) of the window active last; 2 when none.
LONG GetLastOsciKind();

struct OsciDisplay;
// The open windows of a kind with their displays, in the order they opened.
int ListOsciWindows(LONG kind, HWND* windows, OsciDisplay** displays, int max);
int CountOsciWindows(LONG kind);
// The record window (replacing one that is open), in peak meter mode.
HWND OpenRecordOsci(HWND parent);
// A playback window owned by a dialog, in `mode` at `place`, drawn from
// what plays like the others; it works on a copy of its record and stores
// nothing back. When it is destroyed it sends kOsciClosedMessage (lParam:
// the window) to the owner. Null when three playback windows are open.
constexpr UINT kOsciClosedMessage = 0x480;
HWND OpenOwnedOsci(HWND owner, LONG mode, const RECT& place);
// The mode a new playback window takes: the first of 2, 3, 1, 0, 4 that no
// playback window shows.
LONG PickOsciMode();
// Switches the window active last to a mode (the popup's mode commands).
bool SetLastOsciMode(LONG mode);
// Whether another window of the active window's kind may open (3 playback,
// 1 record).
bool CanOpenOsciWindow();

// The caption strip above the drawing area: skin bitmap 10 of the skin
// bitmap table, loaded from the bitmap folder on first use (null when the
// skin has none: no strip, and left clicks do nothing). Its left part is
// stretched over the width, its right 15 pixels are the close button; at
// the left "Setup" (to x 32) opens the popup and "Reset" (33 to 64) resets
// the window; anywhere else a left button drags the window.
struct SkinBitmap;
SkinBitmap* OsciCaptionBitmap();
// Its height; 0 without it.
LONG OsciCaptionHeight();
constexpr LONG kOsciCloseWidth = 15;
constexpr LONG kOsciSetupEnd = 32;
constexpr LONG kOsciResetEnd = 64;
// The room the drawing area leaves above it for the strip.
constexpr LONG kOsciCaptionSpace = 14;
enum : LONG { OSCI_CAPTION_NONE, OSCI_CAPTION_CLOSE, OSCI_CAPTION_SETUP, OSCI_CAPTION_RESET, OSCI_CAPTION_DRAG };
// What a left click at (x, y) of a client area `width` wide does: Setup only
// when the width exceeds 46, Reset only when it exceeds 78.
LONG OsciCaptionHit(LONG width, LONG x, LONG y);
// The output devices in the popup: " 1.  name" ..., ids from 34000.
constexpr UINT kOsciDeviceFirst = 34000;
void AppendOsciDeviceItems(HMENU menu);

constexpr const char* kOsciKindNames[5] = {"Oscilloscope", "Phase correlation", "Peakmeter", "Spectroscope",
                                           "Spectrogram"};
