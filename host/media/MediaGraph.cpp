/*
 * Plays a movie by computing a clock position and bringing picture and sound to it. Render opens
 * the file twice, one demuxer for video and one for sound, so that either side can seek without
 * moving the other. From then on the window timer, or Step, takes the position from Now, has
 * VideoTo decode and show the frame due there, and lets FeedAudio refill the wave out buffers that
 * have played. Run, Pause, Stop and SetPosition rebase the clock and start or stop the sound to
 * match. All of this shares one Impl without a lock, so the calls belong on one thread.
 */
#include "host/media/MediaGraph.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "host/gdi/Bitmaps.h"
#include "host/gdi/RasterOps.h"
#include "host/kernel/Paths.h"
#include "host/mm/Timer.h"
#include "host/mm/WaveOut.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"

namespace media {

namespace {

constexpr const char* kVideoClass = "HostMediaVideo";
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFramePeriodMs = 10;
constexpr int kAudioRate = 44100;
// Four buffers of 50 ms keep 200 ms of sound queued, which is how late a refill may come before
// the output runs dry.
constexpr int kAudioBuffers = 4;
constexpr int kAudioBufferFrames = 2205;  // 50 ms
// A target further ahead than this from the frame shown is reached by a
// seek instead of decoding every frame between.
constexpr int64_t kDecodeAheadLimit = 20000000;  // 2 s
constexpr size_t kMaxPath = 520;

LRESULT CALLBACK VideoWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void RegisterVideoClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASS wc{};
  wc.lpfnWndProc = VideoWndProc;
  wc.lpszClassName = kVideoClass;
  RegisterClass(&wc);
  registered = true;
}

// av_rescale_q does not overflow between its multiplication and division, and rounds to the
// nearest unit: ts 50 in a base of 1/25 gives 20000000, which is 2 s.
int64_t To100ns(int64_t ts, AVRational base) {
  return av_rescale_q(ts, base, AVRational{1, 10000000});
}

}  // namespace

// Owns the FFmpeg objects, the wave out device and the video window. Window messages reach it
// through a raw pointer in the window's user data, so its address must stay fixed while the window
// lives.
struct MediaGraph::Impl {
  ~Impl() { Close(); }

  // Source.
  AVFormatContext* vfmt = nullptr;
  AVFormatContext* afmt = nullptr;
  AVCodecContext* vdec = nullptr;
  AVCodecContext* adec = nullptr;
  int vstream = -1, astream = -1;
  // Subtracted from stream timestamps and added back before a seek, so that positions count from 0
  // even when the timestamps do not. A start time of 1.4 s is held as 14000000.
  int64_t start100 = 0;  // the file's start time
  int64_t duration = 0;
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  // The video and audio decode loops use this packet and frame in turn, and leave them
  // unreferenced for each other.
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* pending = nullptr;  // decoded, not yet due
  bool pendingValid = false;
  bool videoEnd = false;

  // Clock.
  GraphState state = GraphState::Stopped;
  double rate = 1.0;
  int64_t position = 0;  // while not running: the position; running: at the run
  DWORD runStart = 0;

  // Video window.
  LONG width = 0, height = 0;
  LONG style = 0;
  HWND owner = nullptr;
  HWND video = nullptr;
  bool visible = false;
  RECT place{0, 0, 0, 0};
  std::vector<uint32_t> pixels;
  int64_t shown = -1;

  // Audio.
  bool audioRemoved = false;
  bool audioPlaying = false;
  HWAVEOUT wave = nullptr;
  WAVEHDR headers[kAudioBuffers]{};
  std::vector<int16_t> buffers[kAudioBuffers];
  std::vector<int16_t> fifo;  // resampled, not yet queued
  int64_t audioFrom = 0;      // samples before this position are dropped
  bool audioEnd = false;

  // May be called repeatedly, since every handle is null afterwards; Render relies on this at its
  // start and on its failure paths. The sound stops first because waveOutClose refuses a device
  // that still has buffers queued.
  void Close() {
    StopAudio();
    if (wave) waveOutClose(wave);
    wave = nullptr;
    if (video && IsWindow(video)) {
      // With the user data cleared, VideoWndProc finds no Impl during WM_DESTROY, so the messages
      // of the dying window cannot reach a graph that is being closed.
      SetWindowLongPtr(video, GWLP_USERDATA, 0);
      DestroyWindow(video);
    }
    video = nullptr;
    sws_freeContext(sws);
    sws = nullptr;
    swr_free(&swr);
    av_frame_free(&pending);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&vdec);
    avcodec_free_context(&adec);
    avformat_close_input(&vfmt);
    avformat_close_input(&afmt);
  }

  // The result is not limited to the duration; Pause, Stop and GetCurrentPosition clamp it
  // themselves.
  int64_t Now() const {
    if (state != GraphState::Running) return position;
    // The unsigned subtraction stays right when timeGetTime wraps around during a run. With 100 ms
    // elapsed at rate 2.0, the line below adds 100 * 10000 * 2 = 2000000 units, or 0.2 s of the
    // movie.
    const DWORD elapsed = timeGetTime() - runStart;
    return position + static_cast<int64_t>(std::llround(static_cast<double>(elapsed) * 10000.0 * rate));
  }

  // Opens one stream's decoder in its own demuxer; false when there is none.
  static bool OpenStream(const std::string& file, AVMediaType type, AVFormatContext** fmt, AVCodecContext** dec,
                         int* index, bool* present) {
    *present = false;
    // The present flag turns true once a stream of the type is found, even if its decoder then
    // fails. Render needs the difference: a file without sound gives S_OK, one whose sound cannot
    // be decoded gives kPartialRender. After a failure the demuxer may still be open, and the
    // caller closes it.
    if (avformat_open_input(fmt, file.c_str(), nullptr, nullptr) < 0) return false;
    if (avformat_find_stream_info(*fmt, nullptr) < 0) return false;
    int found = -1;
    for (unsigned i = 0; i < (*fmt)->nb_streams; ++i)
      if ((*fmt)->streams[i]->codecpar->codec_type == type) {
        found = static_cast<int>(i);
        break;
      }
    if (found < 0) return false;
    *present = true;
    AVStream* s = (*fmt)->streams[found];
    const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
    if (!codec) return false;
    *dec = avcodec_alloc_context3(codec);
    if (!*dec || avcodec_parameters_to_context(*dec, s->codecpar) < 0 || avcodec_open2(*dec, codec, nullptr) < 0) {
      avcodec_free_context(dec);
      return false;
    }
    // Bounds the picture memory: 8192 by 8192 pixels of 4 bytes take 256 MiB, and a row's stride
    // still fits an int.
    if (type == AVMEDIA_TYPE_VIDEO && ((*dec)->width <= 0 || (*dec)->height <= 0 || (*dec)->width > 8192 ||
                                       (*dec)->height > 8192)) {
      avcodec_free_context(dec);
      return false;
    }
    *index = found;
    for (unsigned i = 0; i < (*fmt)->nb_streams; ++i)
      if (static_cast<int>(i) != found) (*fmt)->streams[i]->discard = AVDISCARD_ALL;
    return true;
  }

  // The two streams fail independently: one that cannot be decoded or output is closed again, and
  // the other carries the graph alone. Afterwards a null vdec or adec marks the missing side, and
  // the other methods test for that.
  HRESULT Render(const char* path) {
    Close();
    // The libraries' notes on files they cannot read stay out of the
    // program's output: the result says it.
    av_log_set_level(AV_LOG_ERROR);
    if (!path || std::strlen(path) > kMaxPath) return kCannotRender;
    const std::string file = host::ToHostPath(path, host::PathUse::Read);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return kNotFound;
    if (!S_ISREG(st.st_mode)) return kCannotRender;
    bool videoPresent = false, audioPresent = false;
    const bool videoOk = OpenStream(file, AVMEDIA_TYPE_VIDEO, &vfmt, &vdec, &vstream, &videoPresent);
    const bool audioOk = OpenStream(file, AVMEDIA_TYPE_AUDIO, &afmt, &adec, &astream, &audioPresent);
    if (!videoOk) {
      avformat_close_input(&vfmt);
      vstream = -1;
    }
    bool audioPlayable = audioOk;
    if (audioOk) {
      // The sound needs its resampler and an output that takes the format.
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &adec->ch_layout, adec->sample_fmt,
                              adec->sample_rate, 0, nullptr) < 0 ||
          swr_init(swr) < 0) {
        audioPlayable = false;
      } else {
        WAVEFORMATEX f = WaveFormat();
        // WAVE_FORMAT_QUERY only asks whether the format is accepted; the device itself is opened
        // by StartAudio on the first run.
        audioPlayable = waveOutOpen(nullptr, 0, &f, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
      }
    }
    if (!audioPlayable) {
      swr_free(&swr);
      avcodec_free_context(&adec);
      avformat_close_input(&afmt);
      astream = -1;
    }
    if (!videoOk && !audioPlayable) {
      Close();
      return kCannotRender;
    }
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    pending = av_frame_alloc();
    if (!packet || !frame || !pending) {
      Close();
      return E_OUTOFMEMORY;
    }
    AVFormatContext* any = vfmt ? vfmt : afmt;
    // Container times are in microseconds, hence the factor 10: a duration of 5000000 becomes
    // 50000000. One start time, the video demuxer's if there is one, serves both streams, so that
    // picture and sound share the same zero.
    if (any->start_time != AV_NOPTS_VALUE) start100 = any->start_time * 10;
    if (any->duration != AV_NOPTS_VALUE && any->duration > 0) {
      duration = any->duration * 10;
    } else {
      const int s = vfmt ? vstream : astream;
      AVStream* st2 = any->streams[s];
      if (st2->duration != AV_NOPTS_VALUE) duration = To100ns(st2->duration, st2->time_base);
    }
    if (vdec) {
      width = vdec->width;
      height = vdec->height;
      pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    }
    state = GraphState::Stopped;
    position = 0;
    rate = 1.0;
    shown = -1;
    const bool partial = (videoPresent && !videoOk) || (audioPresent && !audioPlayable);
    return partial ? kPartialRender : S_OK;
  }

  static WAVEFORMATEX WaveFormat() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = kAudioRate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = kAudioRate * 4;
    return f;
  }

  // ---- Video ----

  int64_t FramePosition(const AVFrame* f) const {
    int64_t ts = f->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = f->pts;
    if (ts == AV_NOPTS_VALUE) return 0;
    return To100ns(ts, vfmt->streams[vstream]->time_base) - start100;
  }

  // The next decoded frame into `out`; false at the end of the stream.
  bool DecodeVideo(AVFrame* out) {
    // Takes frames out before putting packets in: a packet is sent only after EAGAIN, when the
    // decoder has nothing left to give and wants input. Any other error ends the call as the end
    // of the stream does.
    for (;;) {
      const int r = avcodec_receive_frame(vdec, out);
      if (r == 0) return true;
      if (r == AVERROR_EOF) return false;
      if (r != AVERROR(EAGAIN)) return false;
      if (videoEnd) return false;
      const int got = av_read_frame(vfmt, packet);
      if (got < 0) {
        videoEnd = true;
        // A null packet starts draining, so that frames the decoder still holds back for
        // reordering come out before it reports AVERROR_EOF.
        avcodec_send_packet(vdec, nullptr);
        continue;
      }
      if (packet->stream_index == vstream) avcodec_send_packet(vdec, packet);
      av_packet_unref(packet);
    }
  }

  void ShowFrame(const AVFrame* f) {
    // The pixel buffer is sized once, in Render, so a frame of another size is skipped and the
    // picture before it stays.
    if (f->width != width || f->height != height) return;
    sws = sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), width, height,
                               AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) return;
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(pixels.data())};
    int stride[1] = {static_cast<int>(width * 4)};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
    shown = FramePosition(f);
    if (video && visible) InvalidateRect(video, nullptr, FALSE);
  }

  void SeekVideo(int64_t target) {
    const AVStream* s = vfmt->streams[vstream];
    const int64_t ts = av_rescale_q(target + start100, AVRational{1, 10000000}, s->time_base);
    av_seek_frame(vfmt, vstream, ts, AVSEEK_FLAG_BACKWARD);
    // The decoder still holds frames from the old place, and once drained it would go on reporting
    // AVERROR_EOF until it is flushed.
    avcodec_flush_buffers(vdec);
    pendingValid = false;
    videoEnd = false;
    shown = -1;
  }

  // Shows the last frame at or before the target (the first frame when
  // the target lies before it).
  void VideoTo(int64_t target) {
    // At 25 frames a second, a first call with target 450000 seeks, shows the frames at 0 and
    // 400000, then decodes the one at 800000 and keeps it in pending. Calls for 550000 to 750000
    // change nothing. At 850000 the pending frame is shown and the one at 1200000 takes its place.
    if (!vdec) return;
    // With the frame at 10000000 shown, target 30000000 lies exactly at the limit and is reached
    // by decoding, 30000001 by a seek. A target before the shown frame needs a seek, since
    // decoding only runs forward.
    const bool seek = shown < 0 ? !pendingValid : (target < shown || target - shown > kDecodeAheadLimit);
    if (seek) {
      SeekVideo(target);
    } else if (pendingValid && FramePosition(pending) <= target) {
      ShowFrame(pending);
      pendingValid = false;
    }
    // Frames on the way to the target are converted as well, because a frame proves to be the last
    // one due only when its successor has been decoded.
    while (!pendingValid && DecodeVideo(frame)) {
      if (FramePosition(frame) <= target) {
        ShowFrame(frame);
        av_frame_unref(frame);
        continue;
      }
      if (shown < 0) {
        ShowFrame(frame);
        av_frame_unref(frame);
        break;
      }
      av_frame_unref(pending);
      av_frame_move_ref(pending, frame);
      pendingValid = true;
    }
  }

  // ---- Audio ----

  void StartAudio() {
    // Starts from the stored position, not from Now, so callers set position and runStart to the
    // same moment first. If the device or resampler cannot be set up, audioPlaying stays false and
    // the video goes on without sound.
    if (!adec || audioRemoved) return;
    if (!wave) {
      WAVEFORMATEX f = WaveFormat();
      if (waveOutOpen(&wave, 0, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        wave = nullptr;
        return;
      }
      for (int i = 0; i < kAudioBuffers; ++i) {
        buffers[i].assign(kAudioBufferFrames * 2, 0);
        headers[i] = WAVEHDR{};
        headers[i].lpData = reinterpret_cast<LPSTR>(buffers[i].data());
        headers[i].dwBufferLength = kAudioBufferFrames * 4;
        waveOutPrepareHeader(wave, &headers[i], sizeof(WAVEHDR));
        // A new buffer counts as already played, because FeedAudio fills only those marked
        // WHDR_DONE. Adding the bit keeps the flags set by waveOutPrepareHeader.
        headers[i].dwFlags |= WHDR_DONE;
      }
    }
    const AVStream* s = afmt->streams[astream];
    av_seek_frame(afmt, astream, av_rescale_q(position + start100, AVRational{1, 10000000}, s->time_base),
                  AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(adec);
    // The sound follows the rate by being resampled to the rate's share of
    // the output rate.
    const int outRate = std::clamp(static_cast<int>(std::lround(kAudioRate / rate)), 8000, 192000);
    swr_free(&swr);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, outRate, &adec->ch_layout, adec->sample_fmt,
                            adec->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
      swr_free(&swr);
      return;
    }
    fifo.clear();
    audioFrom = position;
    audioEnd = false;
    audioPlaying = true;
    FeedAudio();
  }

  void StopAudio() {
    if (!audioPlaying) return;
    audioPlaying = false;
    // The reset hands the queued buffers back marked WHDR_DONE, so the next StartAudio can fill
    // them all again.
    if (wave) waveOutReset(wave);
    fifo.clear();
  }

  bool DecodeAudioFrame() {
    for (;;) {
      const int r = avcodec_receive_frame(adec, frame);
      if (r == 0) break;
      if (r != AVERROR(EAGAIN) || audioEnd) return false;
      if (av_read_frame(afmt, packet) < 0) {
        audioEnd = true;
        avcodec_send_packet(adec, nullptr);
        continue;
      }
      if (packet->stream_index == astream) avcodec_send_packet(adec, packet);
      av_packet_unref(packet);
    }
    int64_t ts = frame->best_effort_timestamp;
    const AVStream* s = afmt->streams[astream];
    const int64_t at = ts == AV_NOPTS_VALUE ? audioFrom : To100ns(ts, s->time_base) - start100;
    const int64_t length = frame->sample_rate > 0 ? int64_t{frame->nb_samples} * 10000000 / frame->sample_rate : 0;
    // Dropping works on whole frames. With audioFrom at 10000000, a frame of 1024 samples at 44100
    // Hz lasts 232199 units: starting at 9900000 it ends past the mark and is kept in full,
    // starting at 9700000 it ends at 9932199 and is dropped.
    if (at + length > audioFrom) {
      const int room = swr_get_out_samples(swr, frame->nb_samples);
      if (room > 0) {
        std::vector<int16_t> out(static_cast<size_t>(room) * 2);
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
        const int n = swr_convert(swr, dst, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (n > 0) fifo.insert(fifo.end(), out.begin(), out.begin() + n * 2);
      }
    }
    av_frame_unref(frame);
    return true;
  }

  void FeedAudio() {
    if (!audioPlaying || !wave) return;
    for (int i = 0; i < kAudioBuffers; ++i) {
      WAVEHDR& h = headers[i];
      if (!(h.dwFlags & WHDR_DONE)) continue;
      while (fifo.size() < static_cast<size_t>(kAudioBufferFrames) * 2 && DecodeAudioFrame()) {
      }
      if (fifo.empty()) return;
      const size_t n = std::min(fifo.size(), static_cast<size_t>(kAudioBufferFrames) * 2);
      std::memcpy(buffers[i].data(), fifo.data(), n * sizeof(int16_t));
      fifo.erase(fifo.begin(), fifo.begin() + static_cast<long>(n));
      h.dwBufferLength = static_cast<DWORD>(n * sizeof(int16_t));
      // Cleared before the write, because the device sets the flag again once the buffer has
      // played. Clearing it afterwards could wipe out that mark, and the buffer would then not be
      // refilled.
      h.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
      if (waveOutWrite(wave, &h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) h.dwFlags |= WHDR_DONE;
    }
  }

  // ---- Window ----

  void MakeWindow() {
    if (video && IsWindow(video)) return;
    RegisterVideoClass();
    video = CreateWindowEx(0, kVideoClass, "", static_cast<DWORD>(style) & ~static_cast<DWORD>(WS_VISIBLE),
                           place.left, place.top, place.right - place.left, place.bottom - place.top, owner, nullptr,
                           nullptr, nullptr);
    if (!video) return;
    // Messages sent during CreateWindowEx arrive before this point and find no Impl, which
    // VideoWndProc allows for.
    SetWindowLongPtr(video, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(video, kFrameTimer, kFramePeriodMs, nullptr);
  }

  void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    if (width > 0 && height > 0) {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = width;
      info.bmiHeader.biHeight = -height;  // top-down rows
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      StretchDIBits(dc, 0, 0, r.right - r.left, r.bottom - r.top, 0, 0, width, height, pixels.data(), &info,
                    DIB_RGB_COLORS, SRCCOPY);
    }
    EndPaint(hwnd, &ps);
  }
};

namespace {
// Its WM_TIMER is the pulse of playback once a window exists. The user data is null during
// creation and while Close destroys the window, so each use of impl is guarded.
LRESULT CALLBACK VideoWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* impl = reinterpret_cast<MediaGraph::Impl*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_TIMER:
      if (impl && wParam == kFrameTimer) {
        impl->VideoTo(impl->Now());
        impl->FeedAudio();
      }
      return 0;
    case WM_PAINT:
      if (impl) {
        impl->Paint(hwnd);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      KillTimer(hwnd, kFrameTimer);
      // A destroyed owner takes this child window with it without a call to Close. Forgetting the
      // handle here lets a later SetOwner make a new window.
      if (impl && impl->video == hwnd) impl->video = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

MediaGraph::MediaGraph() : impl_(std::make_unique<Impl>()) {}
MediaGraph::~MediaGraph() = default;

HRESULT MediaGraph::RenderFile(const char* path) { return impl_->Render(path); }
bool MediaGraph::HasAudio() const { return impl_->adec && !impl_->audioRemoved; }
void MediaGraph::RemoveAudio() {
  impl_->StopAudio();
  impl_->audioRemoved = true;
}

HRESULT MediaGraph::Run() {
  Impl& m = *impl_;
  if (!m.vdec && !m.adec) return E_UNEXPECTED;
  if (m.state == GraphState::Running) return S_OK;
  m.runStart = timeGetTime();
  m.state = GraphState::Running;
  m.StartAudio();
  return S_OK;
}

HRESULT MediaGraph::Pause() {
  Impl& m = *impl_;
  if (!m.vdec && !m.adec) return E_UNEXPECTED;
  // Read before the state changes, because Now returns the stored position for a graph that is not
  // running. Past the end this yields the duration.
  if (m.state == GraphState::Running) m.position = std::clamp<int64_t>(m.Now(), 0, m.duration);
  m.state = GraphState::Paused;
  m.StopAudio();
  m.VideoTo(m.position);
  return S_OK;
}

// Keeps the position, so a later Run goes on from there; returning to the start takes
// SetPosition(0).
HRESULT MediaGraph::Stop() {
  Impl& m = *impl_;
  if (m.state == GraphState::Running) m.position = std::clamp<int64_t>(m.Now(), 0, m.duration);
  m.state = GraphState::Stopped;
  m.StopAudio();
  return S_OK;
}

GraphState MediaGraph::State() const { return impl_->state; }

HRESULT MediaGraph::GetDuration(int64_t* duration) const {
  if (!duration) return E_POINTER;
  *duration = impl_->duration;
  return S_OK;
}

HRESULT MediaGraph::GetCurrentPosition(int64_t* position) const {
  if (!position) return E_POINTER;
  // A running graph stops its clock at the end of the file.
  *position = std::clamp<int64_t>(impl_->Now(), 0, impl_->duration);
  return S_OK;
}

HRESULT MediaGraph::SetPosition(int64_t position) {
  Impl& m = *impl_;
  if (position < 0) return E_INVALIDARG;
  m.position = std::min(position, m.duration);
  const bool running = m.state == GraphState::Running;
  // Now adds the time since runStart to position, so both must be replaced together, or the time
  // already run would count again.
  if (running) m.runStart = timeGetTime();
  m.VideoTo(m.position);
  if (running && m.audioPlaying) {
    m.StopAudio();
    m.StartAudio();
  }
  return S_OK;
}

HRESULT MediaGraph::SetRate(double rate) {
  Impl& m = *impl_;
  // The negated comparison refuses NaN as well.
  if (!(rate > 0.0) || rate > 8.0) return E_INVALIDARG;
  if (m.state == GraphState::Running) {
    // Banks what has passed at the old rate before the new one applies. From 10000000, 100 ms at
    // rate 1.0 give 11000000, and a further 100 ms at 2.0 give 13000000.
    m.position = m.Now();
    m.runStart = timeGetTime();
  }
  m.rate = rate;
  return S_OK;
}

HRESULT MediaGraph::GetRate(double* rate) const {
  if (!rate) return E_POINTER;
  *rate = impl_->rate;
  return S_OK;
}

HRESULT MediaGraph::GetNativeVideoSize(LONG* width, LONG* height) const {
  if (!width || !height) return E_POINTER;
  if (!impl_->vdec) return kNoVideo;
  *width = impl_->width;
  *height = impl_->height;
  return S_OK;
}

HRESULT MediaGraph::SetWindowStyle(LONG style) {
  if (!impl_->vdec) return kNoVideo;
  impl_->style = style;
  return S_OK;
}

HRESULT MediaGraph::SetOwner(HWND owner) {
  Impl& m = *impl_;
  if (!m.vdec) return kNoVideo;
  if (owner && !IsWindow(owner)) return E_INVALIDARG;
  m.owner = owner;
  if (!owner) {
    if (m.video && IsWindow(m.video)) ShowWindow(m.video, SW_HIDE);
    // The window itself is kept, hidden, for a later owner, but SetVisible has to be called again
    // before it shows.
    m.visible = false;
    return S_OK;
  }
  if (m.video && IsWindow(m.video)) {
    SetParent(m.video, owner);
  } else {
    m.MakeWindow();
  }
  if (m.video && m.visible) ShowWindow(m.video, SW_SHOW);
  return m.video ? S_OK : E_FAIL;
}

HWND MediaGraph::Owner() const { return impl_->owner; }

HRESULT MediaGraph::SetVisible(bool visible) {
  Impl& m = *impl_;
  if (!m.vdec) return kNoVideo;
  m.visible = visible;
  if (m.video && IsWindow(m.video)) {
    ShowWindow(m.video, visible ? SW_SHOW : SW_HIDE);
    if (visible) InvalidateRect(m.video, nullptr, FALSE);
  }
  return S_OK;
}

bool MediaGraph::Visible() const { return impl_->visible; }

HRESULT MediaGraph::SetWindowPosition(LONG x, LONG y, LONG width, LONG height) {
  Impl& m = *impl_;
  if (!m.vdec) return kNoVideo;
  if (width < 0 || height < 0) return E_INVALIDARG;
  m.place = RECT{x, y, x + width, y + height};
  if (m.video && IsWindow(m.video)) MoveWindow(m.video, x, y, width, height, TRUE);
  return S_OK;
}

HWND MediaGraph::VideoWindow() const { return impl_->video; }

int64_t MediaGraph::ShownFramePosition() const { return impl_->shown; }

bool MediaGraph::ShownFrame(std::string* pixels) const {
  if (!pixels || impl_->shown < 0) return false;
  pixels->assign(reinterpret_cast<const char*>(impl_->pixels.data()), impl_->pixels.size() * 4);
  return true;
}

void MediaGraph::Step() {
  impl_->VideoTo(impl_->Now());
  impl_->FeedAudio();
}

}  // namespace media
