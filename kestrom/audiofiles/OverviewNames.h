// Names of the waveform-overview files that go with audio files.
#pragma once

enum class OverviewChannel { Mono, Left, Right };

// Replaces the extension of a file name (or appends one) by that of its
// overview file: ".ovm" for mono or unknown, ".ovl" left, ".ovr" right. The
// name buffer holds at least 260 characters.
void MakeOverviewName(char* name, OverviewChannel channel = OverviewChannel::Mono);
// MakeOverviewName with the channel the name's split extension gives: the
// left or right file of a split stereo pair, else mono.
void SetOverviewExtension(char* name);
