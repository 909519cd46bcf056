// Validity tests and lookups over the lists of open projects.
#pragma once

#include "host/base/Types.h"

struct SampleInfo;
struct ProjektInfo;
struct ProjectParams;

// True when the channel belongs to an open wave project.
BOOL IsValidSampleInfo(const SampleInfo* si);
BOOL IsValidWaveProject(const ProjektInfo* project);
BOOL IsValidVip(const ProjektInfo* project);
ProjektInfo* FindProjectOfSampleInfo(const SampleInfo* si);
// An open wave project with the parameters' name and folder (case ignored).
ProjektInfo* FindOpenWaveProject(ProjectParams* params);
