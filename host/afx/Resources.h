// The framework's resource services: the module resources are taken from
// (the current resource module first, then the program), the framework's own
// texts, and the framework's numbers: standard command ids, window ids,
// string ids and private messages.
#pragma once

#include <vector>

#include "host/base/Types.h"
#include "host/user/Resources.h"

// Toolbar resources: WORD version (1), WORD button width, WORD button height,
// WORD count, then the command id of each button (0: a separator).
#define RT_TOOLBAR MAKEINTRESOURCE(241)

// Standard commands.
#define ID_SEPARATOR 0
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_FILE_SAVE_AS 0xE104
#define ID_FILE_PAGE_SETUP 0xE105
#define ID_FILE_PRINT_SETUP 0xE106
#define ID_FILE_PRINT 0xE107
#define ID_FILE_PRINT_DIRECT 0xE108
#define ID_FILE_PRINT_PREVIEW 0xE109
// The buttons of the print preview.
#define AFX_ID_PREVIEW_CLOSE 0xE300
#define AFX_ID_PREVIEW_NUMPAGE 0xE301
#define AFX_ID_PREVIEW_NEXT 0xE302
#define AFX_ID_PREVIEW_PREV 0xE303
#define AFX_ID_PREVIEW_PRINT 0xE304
#define AFX_ID_PREVIEW_ZOOMIN 0xE305
#define AFX_ID_PREVIEW_ZOOMOUT 0xE306
#define ID_FILE_MRU_FIRST 0xE110
#define ID_FILE_MRU_FILE1 0xE110
#define ID_FILE_MRU_FILE16 0xE11F
#define ID_FILE_MRU_LAST 0xE11F
#define ID_EDIT_CLEAR 0xE120
#define ID_EDIT_CLEAR_ALL 0xE121
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_CUT 0xE123
#define ID_EDIT_FIND 0xE124
#define ID_EDIT_PASTE 0xE125
#define ID_EDIT_REPEAT 0xE128
#define ID_EDIT_REPLACE 0xE129
#define ID_EDIT_SELECT_ALL 0xE12A
#define ID_EDIT_UNDO 0xE12B
#define ID_EDIT_REDO 0xE12C
#define ID_WINDOW_NEW 0xE130
#define ID_WINDOW_ARRANGE 0xE131
#define ID_WINDOW_CASCADE 0xE132
#define ID_WINDOW_TILE_HORZ 0xE133
#define ID_WINDOW_TILE_VERT 0xE134
#define ID_WINDOW_SPLIT 0xE135
#define AFX_IDM_WINDOW_FIRST 0xE130
#define AFX_IDM_WINDOW_LAST 0xE13F
#define AFX_IDM_FIRST_MDICHILD 0xFF00
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
#define ID_HELP_INDEX 0xE142
#define ID_HELP_FINDER 0xE143
#define ID_HELP_USING 0xE144
#define ID_CONTEXT_HELP 0xE145
#define ID_HELP 0xE146
#define ID_DEFAULT_HELP 0xE147
#define ID_NEXT_PANE 0xE150
#define ID_PREV_PANE 0xE151
#define ID_INDICATOR_EXT 0xE700
#define ID_INDICATOR_CAPS 0xE701
#define ID_INDICATOR_NUM 0xE702
#define ID_INDICATOR_SCRL 0xE703
#define ID_INDICATOR_OVR 0xE704
#define ID_INDICATOR_REC 0xE705
#define ID_VIEW_TOOLBAR 0xE800
#define ID_VIEW_STATUS_BAR 0xE801

// Window ids of the framework's own windows.
#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST 0xE8FF
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_PANE_LAST 0xE9FF
#define AFX_IDW_PANE_SAVE 0xEA21

// The framework's strings (programs may give their own under these numbers).
#define AFX_IDS_APP_TITLE 0xE000
#define AFX_IDS_IDLEMESSAGE 0xE001
#define AFX_IDS_HELPMODEMESSAGE 0xE002
#define AFX_IDS_OPENFILE 0xF000
#define AFX_IDS_SAVEFILE 0xF001
#define AFX_IDS_ALLFILTER 0xF002
#define AFX_IDS_UNTITLED 0xF003
#define AFX_IDS_SAVEFILECOPY 0xF004
#define AFX_IDS_UNNAMED_FILE 0xF006
#define AFX_IDP_INVALID_FILENAME 0xF100
#define AFX_IDP_FAILED_TO_OPEN_DOC 0xF101
#define AFX_IDP_FAILED_TO_SAVE_DOC 0xF102
#define AFX_IDP_ASK_TO_SAVE 0xF103
#define AFX_IDP_FAILED_TO_CREATE_DOC 0xF104
#define AFX_IDP_FILE_TOO_LARGE 0xF105
#define AFX_IDP_FAILED_TO_START_PRINT 0xF106
#define AFX_IDP_FAILED_TO_LAUNCH_HELP 0xF107
#define AFX_IDP_INTERNAL_FAILURE 0xF108
#define AFX_IDP_COMMAND_FAILURE 0xF109
#define AFX_IDP_FAILED_MEMORY_ALLOC 0xF10A
#define AFX_IDP_PARSE_INT 0xF110
#define AFX_IDP_PARSE_REAL 0xF111
#define AFX_IDP_PARSE_INT_RANGE 0xF112
#define AFX_IDP_PARSE_REAL_RANGE 0xF113
#define AFX_IDP_PARSE_STRING_SIZE 0xF114
#define AFX_IDP_PARSE_RADIO_BUTTON 0xF115
#define AFX_IDP_PARSE_BYTE 0xF116
#define AFX_IDP_PARSE_UINT 0xF117
#define AFX_IDP_FAILED_INVALID_FORMAT 0xF120
#define AFX_IDP_FAILED_INVALID_PATH 0xF121
#define AFX_IDP_FAILED_DISK_FULL 0xF122
#define AFX_IDP_FAILED_ACCESS_READ 0xF123
#define AFX_IDP_FAILED_ACCESS_WRITE 0xF124
#define AFX_IDP_FAILED_IO_ERROR_READ 0xF125
#define AFX_IDP_FAILED_IO_ERROR_WRITE 0xF126
#define AFX_IDS_MEMORY_EXCEPTION 0xF130
#define AFX_IDS_NOT_SUPPORTED_EXCEPTION 0xF131
#define AFX_IDS_RESOURCE_EXCEPTION 0xF132
#define AFX_IDS_USER_EXCEPTION 0xF133
#define AFX_IDS_INVALID_ARG_EXCEPTION 0xF134
#define AFX_IDP_FILE_NONE 0xF140
#define AFX_IDP_FILE_GENERIC 0xF141
#define AFX_IDP_FILE_NOT_FOUND 0xF142
#define AFX_IDP_FILE_BAD_PATH 0xF143
#define AFX_IDP_FILE_TOO_MANY_OPEN 0xF144
#define AFX_IDP_FILE_ACCESS_DENIED 0xF145
#define AFX_IDP_FILE_INVALID_FILE 0xF146
#define AFX_IDP_FILE_REMOVE_CURRENT 0xF147
#define AFX_IDP_FILE_DIR_FULL 0xF148
#define AFX_IDP_FILE_BAD_SEEK 0xF149
#define AFX_IDP_FILE_HARD_IO 0xF14A
#define AFX_IDP_FILE_SHARING 0xF14B
#define AFX_IDP_FILE_LOCKING 0xF14C
#define AFX_IDP_FILE_DISKFULL 0xF14D
#define AFX_IDP_FILE_EOF 0xF14E
#define AFX_IDP_ARCH_NONE 0xF150
#define AFX_IDP_ARCH_GENERIC 0xF151
#define AFX_IDP_ARCH_READONLY 0xF152
#define AFX_IDP_ARCH_ENDOFFILE 0xF153
#define AFX_IDP_ARCH_WRITEONLY 0xF154
#define AFX_IDP_ARCH_BADINDEX 0xF155
#define AFX_IDP_ARCH_BADCLASS 0xF156
#define AFX_IDP_ARCH_BADSCHEMA 0xF157
#define AFX_IDS_RECENT_FILE 0xF160

// The framework's private window messages.
#define WM_SIZEPARENT 0x0361
#define WM_SETMESSAGESTRING 0x0362
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_EXITHELPMODE 0x0367
#define WM_RECALCPARENT 0x0368
#define WM_SIZECHILD 0x0369
#define WM_KICKIDLE 0x036A
#define WM_QUERYCENTERWND 0x036B
#define WM_DISABLEMODAL 0x036C
#define WM_FLOATSTATUS 0x036D
#define WM_ACTIVATETOPLEVEL 0x036E
#define WM_POPMESSAGESTRING 0x0375

// The module resources come from first (AfxSetResourceHandle; at start the
// program itself), and the program's module.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
HINSTANCE AfxGetInstanceHandle();
// The module that has a resource of the type, looked for in the resource
// module and then the program; the resource module when neither has it.
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);
// Copies a string-table text as LoadString does; 0 when no module has it.
int AfxLoadString(UINT nIDS, LPSTR lpszBuf, UINT nMaxBuf = 256);

namespace host::afx {
// The text of a string-table entry: the resource module, the program, then
// the framework's own texts; null when none has it.
const char* FindResourceString(UINT nID);
// A toolbar resource of a module, as a program's resource table declares it.
void RegisterToolBarResource(HINSTANCE module, UINT nID, int buttonWidth, int buttonHeight,
                             const std::vector<WORD>& commands);
}  // namespace host::afx
