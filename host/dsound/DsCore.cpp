/*
 * Turns wave formats into checked sample layouts, converts single samples between their stored
 * form and float, and sets the events of position notifications. CheckLayout has to come first:
 * the sample functions pick their branch by the byte size it worked out and check nothing again.
 * Notifications take no lock of their own, so the owner must keep Set apart from the calls that
 * walk the list.
 */
#include "host/dsound/DsCore.h"

#include <cmath>
#include <cstring>

#include "host/kernel/Sync.h"

namespace host::dsound {

HRESULT CheckLayout(const WAVEFORMATEX* format, SampleLayout* out) {
  if (!format) return DSERR_INVALIDPARAM;
  SampleLayout l;
  l.channels = format->nChannels;
  l.bits = format->wBitsPerSample;
  // Capped so that the cast cannot turn a huge rate negative; the range check below then refuses
  // it.
  l.rate = static_cast<int>(std::min<DWORD>(format->nSamplesPerSec, 0x7FFFFFFF));
  l.blockAlign = format->nBlockAlign;
  if (format->wFormatTag == WAVE_FORMAT_PCM) {
    if (l.bits < 1 || l.bits > 32) return DSERR_BADFORMAT;
    // Rounds up to whole bytes: 12 bits take 2 bytes, 20 bits take 3.
    l.bytes = (l.bits + 7) / 8;
  } else if (format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
    if (l.bits != 32 && l.bits != 64) return DSERR_BADFORMAT;
    l.isFloat = true;
    l.bytes = l.bits / 8;
  } else {
    return DSERR_BADFORMAT;
  }
  // The exact match also means that blockAlign is never zero in an accepted layout, and buffer
  // code divides by it.
  if (l.channels < 1 || l.channels > 8 || l.rate < DSBFREQUENCY_MIN || l.rate > DSBFREQUENCY_MAX ||
      l.blockAlign != l.channels * l.bytes)
    return DSERR_BADFORMAT;
  *out = l;
  return DS_OK;
}

WAVEFORMATEX LayoutFormat(const SampleLayout& l) {
  // Zero-filled first, so cbSize is 0 and two results can be compared byte by byte.
  WAVEFORMATEX f{};
  f.wFormatTag = l.isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(l.channels);
  f.nSamplesPerSec = static_cast<DWORD>(l.rate);
  f.nBlockAlign = static_cast<WORD>(l.blockAlign);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.wBitsPerSample = static_cast<WORD>(l.bits);
  return f;
}

float ReadSample(const SampleLayout& l, const BYTE* p) {
  if (l.isFloat) {
    if (l.bytes == 8) {
      double d;
      std::memcpy(&d, p, 8);
      return static_cast<float>(d);
    }
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  switch (l.bytes) {
    case 1:
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 2:
      return static_cast<int16_t>(p[0] | p[1] << 8) / 32768.0f;
    case 3: {
      int32_t v = p[0] | p[1] << 8 | p[2] << 16;
      // Extends the sign of the 24-bit value: 0xFFFFFF becomes -1.
      if (v & 0x800000) v -= 0x1000000;
      return static_cast<float>(v / 8388608.0);
    }
    default: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return static_cast<float>(v / 2147483648.0);
    }
  }
}

void WriteSample(const SampleLayout& l, float value, BYTE* p) {
  if (l.isFloat) {  // primary buffers hold 32-bit float only
    std::memcpy(p, &value, 4);
    return;
  }
  const double full = std::ldexp(1.0, l.bytes * 8 - 1);
  double v = std::nearbyint(static_cast<double>(value) * full);
  if (!(v >= -full)) v = -full;  // NaN too
  // 1.0 in 16 bits scales to 32768, one more than fits, and becomes 32767.
  if (v > full - 1) v = full - 1;
  const int32_t s = static_cast<int32_t>(v);
  switch (l.bytes) {
    case 1:
      p[0] = static_cast<BYTE>(s + 128);
      break;
    case 2:
      p[0] = static_cast<BYTE>(s);
      p[1] = static_cast<BYTE>(s >> 8);
      break;
    case 3:
      p[0] = static_cast<BYTE>(s);
      p[1] = static_cast<BYTE>(s >> 8);
      p[2] = static_cast<BYTE>(s >> 16);
      break;
    default:
      std::memcpy(p, &s, 4);
      break;
  }
}

HRESULT Notifications::Set(DWORD count, LPCDSBPOSITIONNOTIFY positions, DWORD bufferBytes) {
  if (count && !positions) return DSERR_INVALIDPARAM;
  // Every offset is checked before the list is replaced, so a refused call leaves the old
  // positions in force. A count of 0 clears them.
  for (DWORD i = 0; i < count; ++i)
    if (positions[i].dwOffset != DSBPN_OFFSETSTOP && positions[i].dwOffset >= bufferBytes) return DSERR_INVALIDPARAM;
  list_.assign(positions, positions + count);
  return DS_OK;
}

void Notifications::Crossed(DWORD from, DWORD advance, DWORD size) const {
  if (!advance || !size) return;
  for (const DSBPOSITIONNOTIFY& n : list_) {
    if (n.dwOffset == DSBPN_OFFSETSTOP) continue;
    // With size 1000, from 900 and advance 200, offset 50 lies 150 ahead and is set. Offset 900
    // itself counts as a full round away.
    DWORD distance = (n.dwOffset + size - from % size) % size;
    if (distance == 0) distance = size;
    if (distance <= advance) SetEvent(n.hEventNotify);
  }
}

void Notifications::At(DWORD offset) const {
  for (const DSBPOSITIONNOTIFY& n : list_)
    if (n.dwOffset == offset) SetEvent(n.hEventNotify);
}

void Notifications::Stopped() const {
  for (const DSBPOSITIONNOTIFY& n : list_)
    if (n.dwOffset == DSBPN_OFFSETSTOP) SetEvent(n.hEventNotify);
}

void Pacer::Start(int rate, int periodFrames) {
  anchor_ = std::chrono::steady_clock::now();
  // Wait divides by the rate, so it must not be zero.
  rate_ = rate > 0 ? rate : 44100;
  frames_ = periodFrames;
  step_ = 0;
}

}  // namespace host::dsound
