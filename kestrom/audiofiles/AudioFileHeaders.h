// Audio file headers and sample data: AIFF (and AIFC without compression),
// PCM WAVE, Sound Designer I and raw Sound Designer II data files are
// recognised, their headers built, read and brought up to date, and sample
// frames read and written with conversion of byte order, width and channel
// layout. A 2048-byte read cache serves the small reads of the header walks.
#pragma once

#include <cstdint>

constexpr int kAiffHeaderSize = 512;
constexpr int kWaveHeaderSize = 44;
constexpr int kSd1HeaderSize = 1336;
constexpr int kSmplChunkWithLoop = 68;
constexpr int kSmplChunkNoLoop = 44;
constexpr int32_t paramErr = -50;

// Bytes per sample of a width (-32 is 32-bit float).
int BytesPerSample(int bits);

// The sample rate as an 80-bit extended number (10 bytes, big-endian):
// exact for every rate, 0 as all zeros, normalised. `fresh` gives the form
// of a new file's header: rates below 65536 with exponent 16398 and the rate
// as the top 16 bits of the mantissa.
void EncodeExtendedRate(uint8_t* out, uint32_t rate, bool fresh);
// The rate an extended number stands for (truncated to an integer); false
// when it is not a rate of 1 .. 2^31 - 1 (the caller keeps its rate then).
bool DecodeExtendedRate(const uint8_t* in, int32_t* rate);

int32_t InitAudioFileHeader(uint8_t* buffer, uint32_t type, int32_t frames, int32_t rate, int channels, int bits);
int32_t AudioFileBytesFor(uint32_t type, int32_t frames, int32_t rate, int channels, int bits);
constexpr int32_t kQuietHeaderRead = static_cast<int32_t>(0x80000000u);
int32_t ReadAudioFileHeader(uint8_t* record, const void* resourceSpec, int32_t mode);
int32_t UpdateAudioFileHeader(uint8_t* record, int32_t addedBytes);
// Writes the record's channel count into an AIFF file's COMM chunk (the
// header update leaves it alone; a split into mono files needs it).
int32_t RewriteAiffChannels(uint8_t* record);
int32_t AppendSmplChunk(uint8_t* out, int32_t regionStart, int32_t regionLength, int32_t loopStart,
                        int32_t loopLength, int unityNote, int32_t rate, int16_t fileRef);

int32_t ReadFrames(uint8_t* record, void* buffer, int32_t frame, int32_t count, int bits, int channel);
int32_t WriteFrames(uint8_t* record, const void* buffer, int32_t frame, int32_t count, int bits, int channel);
int32_t SampleReadAt(const uint8_t* record, void* buffer, int32_t offset, int32_t bytes);
int32_t SampleWriteAt(const uint8_t* record, const void* buffer, int32_t offset, int32_t bytes);
void CloseAudioFile(uint8_t* record);
int32_t OpenAudioFileForRead(uint8_t* record);
void ExtractChannel16(void* out, const void* interleaved, int32_t frames, int bits, int channel);
void InsertChannel16(void* interleaved, const void* data, int32_t frames, int bits, int channel);
// File form <-> memory form of samples (in place; the same call both ways
// except for 8 bits, where 128 is subtracted each time as in the file format
// of signed bytes).
void SwapSampleBytes(void* buffer, int32_t bytes, int bits);
// Whether samples of the record's file need SwapSampleBytes.
bool FileFormDiffers(const uint8_t* record);
