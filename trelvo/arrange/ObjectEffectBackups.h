// Backups of an object's effect settings while its editor is open: the
// editor backs every effect up, and on closing either keeps the changed
// settings or puts the backed-up ones back.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;

// Gives every effect of every filled slot of the object a backup and takes
// the changed-state check as the new start; whether any slot was filled.
bool BackupObjectEffects(PlayListEntry* object);
// Ends the backups: an effect keeps its settings with `keep`, or with
// `keepChanged` when it was changed since the backup; otherwise its
// backed-up settings come back. The number of slots (0 without effects).
LONG ResetObjectEffects(PlayListEntry* object, bool keep, bool keepChanged);
