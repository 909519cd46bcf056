// The scriptable built-in driver "Test": what it reports is set here before
// it is created, and its callbacks are fired by the caller (from any
// thread, so that buffer switches may overlap).
#pragma once

#include <vector>

#include "host/asio/Asio.h"

namespace host {

struct TestAsioScript {
  bool initResult = true;
  long inputs = 2;
  long outputs = 2;
  std::vector<double> rates{44100, 48000};  // the rates canSampleRate accepts
  long preferredSize = 512;
  long inputLatency = 512;
  long outputLatency = 1024;
  long clockSources = 1;
  bool canTimeCode = false;      // future(kAsioCanTimeCode)
  bool enableTimeCode = false;   // future(kAsioEnableTimeCodeRead / Disable)
  bool inputMonitor = false;     // future(kAsioSetInputMonitor)
  AsioSampleType inputType = kAsioInt32LSB;
  AsioSampleType outputType = kAsioInt32LSB;
  AsioError createBuffersResult = kAsioOk;
  char channelNamePrefix[16] = "Test";
};
TestAsioScript& TestAsioDriverScript();

// What the last created test driver was asked.
struct TestAsioLog {
  double rate = 44100;
  long clockSource = 0;
  long starts = 0;
  long stops = 0;
  long outputReadies = 0;
  std::vector<AsioInputMonitor> monitors;
};
TestAsioLog& TestAsioDriverLog();

// Runs the host's buffer switch of the last created test driver for a half
// (with the time record when given, else the plain callback). False when it
// has no buffers.
bool TestAsioFireSwitch(long half, AsioTime* time);
// Sends the host a message; its answer (0 without buffers).
long TestAsioSendMessage(long selector, long value);
// Reports a rate change to the host.
void TestAsioRateChanged(double rate);

}  // namespace host
