// The test server's object: an aggregatable counter.
#pragma once

#include "host/com/Com.h"

inline constexpr IID IID_ITestCounter = {0x6A1F2C01, 0x1D2E, 0x4B3C, {0x9A, 0x10, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};

struct ITestCounter : IUnknown {
  virtual LONG STDMETHODCALLTYPE Next() = 0;
};
