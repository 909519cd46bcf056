// Dither options and the dither noise table: the two program-wide dither
// settings (kind and depth, kept in the program settings), the table of
// 80,000 precomputed noise values that the float-to-integer converters and
// the sample pointers read, and the dialog that edits the settings.
//
// The table's values are in units of 1/256 of the target format's least
// significant step; a converter adds value/256 steps before rounding. Every
// run of 40,000 values from a start of 0 to 40,000 is valid noise.
#pragma once

#include "host/base/Types.h"

constexpr LONG kDitherNoiseCount = 80000;

// Dither kinds.
enum : LONG { DITHER_NONE = 1, DITHER_RECTANGULAR = 2, DITHER_TRIANGULAR = 3 };

extern float g_DitherNoise[kDitherNoiseCount];

// Fills the table from the current kind and depth: kind 1 zeros, 2
// rectangular and 3 triangular noise (with their mean removed) spanning
// about 2^depth steps peak to peak; any other kind leaves the table as it is.
void BuildDitherNoiseTable();

// Dialog 1675 "Dithering Options": the kind as three radio buttons and the
// depth in bits. OK stores both and rebuilds the table; Cancel changes nothing.
class CDither {
 public:
  explicit CDither(HWND parent = nullptr) : parent_(parent) {}
  // IDOK or IDCANCEL (-1 when the dialog cannot be shown).
  INT_PTR DoModal();

  enum : int {
    IDD = 1675,
    IDC_NO_DITHER = 324,
    IDC_RECTANGULAR = 325,
    IDC_TRIANGULAR = 327,
    IDC_DEPTH = 102,
    IDC_HELP_BUTTON = 57670,
  };

  // The depth a text gives: a decimal number held to 0..16 (0 when it is not one).
  static float ParseDepth(const char* text);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
  void ShowSettings(HWND dialog);
  void OnOK(HWND dialog);

  HWND parent_;
};
