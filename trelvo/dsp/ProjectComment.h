// The project comment: a free text kept in a plain text file beside the
// project file (its name with ".ASC"), shown and edited in dialog 124
// "Comment text for %s", with two project flags: the comment is shown when
// the project is opened, and it is write-protected.
#pragma once

#include <string>

#include "host/base/Types.h"

struct ProjektInfo;

// Project flags (pi_Status) of the comment.
enum : DWORD { PS_COMMENT_READ_ONLY = 0x4, PS_SHOW_COMMENT = 0x8 };

// The comment file of a project: its folder and name with ".ASC".
std::string ProjectCommentPath(const ProjektInfo* project);

// Runs the comment dialog for a project. OK stores the two check boxes in
// the project's flags and, when the text was changed and the project is not
// on a CD drive, writes the comment file. IDOK, IDCANCEL or -1.
INT_PTR RunProjectComment(ProjektInfo* project);

// Controls of the dialog.
enum : int {
  IDD_PROJECT_COMMENT = 124,
  IDC_COMMENT_TEXT = 101,
  IDC_COMMENT_CUT = 95,
  IDC_COMMENT_COPY = 3,
  IDC_COMMENT_PASTE = 4,
  IDC_COMMENT_SHOW_ON_START = 261,
  IDC_COMMENT_READ_ONLY = 262,
};
