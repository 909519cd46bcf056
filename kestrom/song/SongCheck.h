// Song integrity check and repair: master pointers, the folder walk from the
// top folders with launch repair, unreached sequences, unused blocks, and the
// record-state reset that recovers the end of the used data.
#pragma once

#include <cstdint>
#include <string>

void ValidateMasterPointers();
void SongCheck();
void ScanFolder(int32_t sequence, int depth = 0);
// 1 valid, 0 invalid (after its repair question).
int CheckSequenceHeader(uint8_t* object);
void TryRepairSequence(int32_t sequence);
void CheckObjectBlock(int table, uint8_t* object);
void CheckTableBlocks(int table);
// Resets the record state; false when no record object could be placed
// (the song is damaged beyond repair here).
bool clearrec();
void ClearRecordState();
void ReleaseSeqEntry(int32_t number, bool force);
int32_t MarkAllSequences();
// The variant for any table, which also clears the word at offset 132.
int32_t MarkAllObjects(int table);
int VisitSequence(uint8_t* object);
int CheckDepth(int depth);
void DeleteUnreachedSequences(bool ask);

// An alert about the song file being opened with the file's name, in quotes
// and with the alert's separators replaced, as its second line (unchanged
// without a current document).
std::string WithDocumentName(const char* alert);

// The program-wide answers and counters of the check.
struct SongCheckState {
  int repairMethod = 0;       // 0 not chosen, 1 Capsulate, 2 Repair
  int unusedBlockAnswer = -1;  // -1 not asked, 0 Cancel, 1 Delete
  int questionsLeft = 5;      // sequence-repair questions left in this run of the program
  uint32_t circularAlertTime = 0;
  bool regionAlertArmed = false;
  // While a file is checked: the stored address behind the data it brought
  // (the block's room behind it is empty), which no object of the file
  // reaches past; 0 at other times.
  uint32_t loadedEnd = 0;
};
SongCheckState& CheckState();
