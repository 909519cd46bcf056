// The program's file dialogs: the system's open dialog extended by a combo
// box of recently used folders (template 2132), opened with a title and a
// filter from the string table or a filter text, a variant that deletes
// hard-disk wave projects, and one for previews. Every dialog starts with
// the filter chosen last in any of them and hands the chosen path back in
// the shared path buffer (g_SharedPath).
#pragma once

#include "host/afx/FileDialog.h"
#include "host/base/Types.h"

enum : UINT {
  IDD_VEX_FILE_DIALOG = 2132,
  IDC_RECENT_FOLDERS = 483,
  IDS_DELETE_WAVE_PROJECT = 21261,
};

// The filter index chosen last (1-based).
extern DWORD g_FileFilterIndex;

class CVexFileDialog : public CFileDialog {
 public:
  CVexFileDialog(BOOL open, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter, UINT titleId);

 protected:
  void OnInitDone() override;
  void OnFolderChange() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  UINT titleId_;
};

// `folder` (MAX_PATH) and `fileName` (MAX_PATH) are in/out and may be null;
// they receive the chosen folder (drive and directory) and name. 1 when a
// file was chosen, 0 when the dialog was cancelled (the buffers unchanged).
int FileOpenDialog(UINT titleId, char* folder, char* fileName, UINT filterId);
int FileOpenDialogFilter(UINT titleId, char* folder, char* fileName, const char* filter);
// Several hard-disk wave projects chosen and, after a question, deleted
// with their files; an open one is refused. 1 when files were deleted.
int DeleteProjectFilesDialog(UINT titleId, char* folder, UINT filterId);
// Stops playback and closes the play units first, so that the dialog's
// preview can play.
int FileOpenDialogPreview(UINT titleId, char* folder, char* fileName, UINT filterId);
