// Dynamic data exchange through the management library: a program names a
// service, and clients of the user's session connect to it by service and
// topic and send it execute transactions. Within one program a conversation
// is served by the server's callback on the client's thread; a client of
// another program of the user's (one that shares the configuration folder)
// reaches the service over the programs' link, and its conversation is
// served on the thread that initialised the server's instance.
#pragma once

#include "host/base/Types.h"

HOST_DECLARE_HANDLE(HCONV);
HOST_DECLARE_HANDLE(HSZ);
HOST_DECLARE_HANDLE(HDDEDATA);

typedef HDDEDATA(CALLBACK* PFNCALLBACK)(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                        ULONG_PTR data1, ULONG_PTR data2);

#define XCLASS_BOOL 0x1000
#define XCLASS_DATA 0x2000
#define XCLASS_FLAGS 0x4000
#define XCLASS_NOTIFICATION 0x8000
#define XTYPF_NOBLOCK 0x0002
#define XTYP_CONNECT (0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK)
#define XTYP_CONNECT_CONFIRM (0x0070 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_DISCONNECT (0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_EXECUTE (0x0050 | XCLASS_FLAGS)

#define APPCLASS_STANDARD 0x00000000L
#define APPCMD_FILTERINITS 0x00000020L
#define CBF_FAIL_ALLSVRXACTIONS 0x0003f000
#define CBF_SKIP_ALLNOTIFICATIONS 0x003c0000

#define DNS_REGISTER 0x0001
#define DNS_UNREGISTER 0x0002

#define CP_WINANSI 1004

#define DMLERR_NO_ERROR 0
#define DMLERR_DLL_USAGE 0x4004
#define DMLERR_INVALIDPARAMETER 0x4006
#define DMLERR_NO_CONV_ESTABLISHED 0x400a
#define DMLERR_NOTPROCESSED 0x4009

#define DDE_FACK 0x8000
#define DDE_FBUSY 0x4000
#define DDE_FNOTPROCESSED 0x0000

UINT DdeInitialize(LPDWORD instance, PFNCALLBACK callback, DWORD command, DWORD reserved);
BOOL DdeUninitialize(DWORD instance);
UINT DdeGetLastError(DWORD instance);

HSZ DdeCreateStringHandle(DWORD instance, LPCSTR text, int codePage);
BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz);
// The length of the string; with a buffer, the string cut to size - 1.
DWORD DdeQueryString(DWORD instance, HSZ hsz, LPSTR buffer, DWORD size, int codePage);
// 0 when the strings are equal without regard to case, else -1 or 1.
int DdeCmpStringHandles(HSZ a, HSZ b);

// Registers or unregisters a service name of the instance; nonzero when done.
HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ reserved, UINT command);

// Copies up to `size` bytes from `offset` (a null buffer: the size of the
// data); the bytes copied.
DWORD DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD size, DWORD offset);

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, void* context);
BOOL DdeDisconnect(HCONV conv);
// XTYP_EXECUTE: the data goes to the server; nonzero when it acknowledged
// the command (result DDE_FACK), 0 otherwise.
HDDEDATA DdeClientTransaction(LPBYTE data, DWORD size, HCONV conv, HSZ item, UINT format, UINT type, DWORD timeout,
                              LPDWORD result);
