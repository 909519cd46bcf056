// What the object editor changed: the edited object against the backup
// taken when the editor opened, and the propagation of exactly those
// changes to the other selected objects of the project.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;

// Flag bits the editor sets, compared and propagated bit by bit.
constexpr DWORD kEditorFlagMask = 0x9E3E0084;
constexpr DWORD kEditorFlags2Mask = 0x3D32;

// True when the object differs from the backup in any setting the editor
// can change (length, fades, volume, curves, offsets, colours, name, EQ,
// dynamics, pitch, stretch, flag bits, plug-in graph, changed effects).
bool ObjectDiffersFromBackup(ProjektInfo* project, const PlayListEntry* object, const PlayListEntry* backup,
                             bool compareGraphs);
// Copies to every selected object (the edited one included) what differs
// between the object and its backup; the project's modification counter
// is raised once when anything was written.
void ApplyObjectChangesToSelected(ProjektInfo* project, PlayListEntry* object, const PlayListEntry* backup,
                                  bool compareGraphs);
