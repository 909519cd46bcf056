// What the application start asks of the score editor: its work buffers.
#pragma once

#include <cstdint>

constexpr int kScoreBufferCount = 5;

// Allocates the five zero-filled work buffers (512, 768, 100, 160 and 1024
// bytes) once; false when memory is short.
bool AllocScoreBuffers();
uint8_t* ScoreBuffer(int index);
int32_t ScoreBufferSize(int index);

// Reads the time and key signatures of the notation file being imported
// (block 15 of a Kalvid KD file) into the song's imported signatures.
void ImportKalvidSignatures();
