// A media graph for one movie file: what the movie player asks of a filter
// graph (render a file, run, pause, stop, positions and duration in 100 ns
// units, rate, and a video window with an owner, visibility and size), on
// the FFmpeg libraries.
//
// The clock is the multimedia timer (timeGetTime) times the rate from the
// position of the last run. Video frames are decoded on the thread that
// owns the video window (a child of the owner window, paced by a window
// timer) and drawn into it; audio, unless removed, is decoded, resampled to
// 16-bit stereo and played through wave out device 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/base/Types.h"
#include "host/com/Com.h"

namespace media {

// Results of RenderFile besides S_OK.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80040216L);       // the file does not exist
constexpr HRESULT kPartialRender = static_cast<HRESULT>(0x00040258L);  // a stream could not be played
constexpr HRESULT kCannotRender = static_cast<HRESULT>(0x80040218L);   // nothing in the file can be played
constexpr HRESULT kNoVideo = E_NOINTERFACE;                             // a video call on a graph without video

enum class GraphState { Stopped, Paused, Running };

class MediaGraph {
 public:
  MediaGraph();
  ~MediaGraph();
  MediaGraph(const MediaGraph&) = delete;
  MediaGraph& operator=(const MediaGraph&) = delete;

  // Opens the file (a path of the system, at most 520 characters) and makes
  // its video and audio streams ready. S_OK, kPartialRender when one of the
  // file's streams has no decoder or no output, kNotFound, kCannotRender.
  HRESULT RenderFile(const char* path);
  // Whether an audio stream is rendered, and dropping it (the graph then
  // plays its video only).
  bool HasAudio() const;
  void RemoveAudio();

  HRESULT Run();
  HRESULT Pause();
  HRESULT Stop();
  GraphState State() const;

  // 100 ns units.
  HRESULT GetDuration(int64_t* duration) const;
  HRESULT GetCurrentPosition(int64_t* position) const;
  HRESULT SetPosition(int64_t position);
  HRESULT SetRate(double rate);
  HRESULT GetRate(double* rate) const;

  // The video window: a child of the owner (none: not shown anywhere).
  HRESULT GetNativeVideoSize(LONG* width, LONG* height) const;
  HRESULT SetWindowStyle(LONG style);
  HRESULT SetOwner(HWND owner);
  HWND Owner() const;
  HRESULT SetVisible(bool visible);
  bool Visible() const;
  HRESULT SetWindowPosition(LONG x, LONG y, LONG width, LONG height);
  HWND VideoWindow() const;

  // The position of the frame now shown (100 ns; -1 before the first), and
  // a copy of it as 32-bit BGRX rows at the native size (for tests).
  int64_t ShownFramePosition() const;
  bool ShownFrame(std::string* pixels) const;

  // Decodes and shows what belongs to the clock now (the window timer calls
  // it; tests may too).
  void Step();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace media
