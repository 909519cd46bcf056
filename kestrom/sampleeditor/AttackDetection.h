// Attack detection: the positions where notes or hits start in a block of
// 16-bit mono samples, found from the half-waves of the signal, chosen by a
// recursive subdivision with a minimum spacing and filtered by level rules.
#pragma once

#include <cstdint>

struct AttackSettings {
  int16_t granulation;  // ms: shortest interval split by a further attack
  int16_t attackRange;  // ms: a louder attack within it makes this its rise
  int16_t smoothRelease;  // percent
  int16_t velocityThreshold;  // × 256
  int16_t decayFilter;
  int16_t sixth;
};

struct AttackRecord {
  int32_t position;  // start of the attack's rise
  int16_t level;
  int16_t length;
};

// The sample rate the analysis turns milliseconds into samples with.
int32_t& AttackSampleRate();
int32_t AnalyseAttacks(const int16_t* samples, int32_t count, AttackRecord* attacks, int32_t maximum,
                       const AttackSettings& settings);
