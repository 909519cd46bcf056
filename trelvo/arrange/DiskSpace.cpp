#include "trelvo/arrange/DiskSpace.h"

#include <string>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "trelvo/app/NumberFormat.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

int CheckDiskSpace(ProjektInfo* project, ProjectParams* params, int, int ask) {
  if (!params) return 0;
  LONGLONG channels = params->pp_Channels > 0 ? params->pp_Channels : 1;
  LONGLONG bytes = static_cast<LONGLONG>(params->pp_Sample.sp_Length) * channels *
                   FileBytesForBitResolution(params->pp_Sample.sp_Bits);
  if (params->pp_Sample.sp_CreationFlags & SI_STEREO) bytes *= 2;
  const char* folder = params->pp_Folder[0] ? params->pp_Folder : (project ? project->pi_Folder : "");
  LONGLONG free = GetFreeDiskSpace(folder);
  if (free >= bytes) return 1;
  // Short without the question: the caller decides what to do.
  if (!ask) return 2;
  char freeText[64], needText[64], format[kResStringSize];
  FormatSampleCount64(free, freeText);
  FormatSampleCount64(bytes, needText);
  char drive = folder[0] && folder[1] == ':' ? host::UpperChar(folder[0]) : 'C';
  std::string text = host::Format(LoadResString(21407, format, sizeof format), drive, freeText, needText);
  // "Other Directory" lets the caller choose another place.
  return TwoReq(text.c_str(), 120, 21368, nullptr) ? 2 : 0;
}
