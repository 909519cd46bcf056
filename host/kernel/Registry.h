// The registry, kept as a file tree in host::ConfigFolder("registry"): one
// folder per key below the root folders HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE and HKEY_USERS, and the values of a key in one text file
// in its folder ("%values"). Key and value names are found ignoring case and
// created with the case given; enumerations are sorted by name, ignoring case.
//
// Every change replaces the values file atomically, under an exclusive lock
// of the tree (flock), so that several processes may write at once. Lines of
// a values file that cannot be read are kept as they are when the file is
// rewritten. Results are the platform's error codes (ERROR_SUCCESS, ...).
#pragma once

#include "host/base/Errors.h"
#include "host/base/Types.h"

struct _SECURITY_ATTRIBUTES;
typedef struct _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

// An empty or null sub-key opens the key itself again.
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// With an empty or null sub-key the result is the key passed in.
LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result);
// Creates every missing key of the path. Creating needs KEY_CREATE_SUB_KEY.
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                    LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCloseKey(HKEY key);
// A null or empty name is the key's default value. With a null data buffer
// the size is returned; a short buffer gives ERROR_MORE_DATA and the size.
LONG RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, LPCSTR name);
// Only a key without sub-keys can be deleted (ERROR_ACCESS_DENIED).
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
// ERROR_NO_MORE_ITEMS past the last entry; ERROR_MORE_DATA for a short name buffer.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                  LPDWORD classLength, LPFILETIME lastWrite);
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameLength);
LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                  LPBYTE data, LPDWORD size);
LONG RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                     LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                     LPDWORD maxValueLength, LPDWORD securityDescriptor, LPFILETIME lastWrite);
// The default value (REG_SZ) of a sub-key; "" when it has none.
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, PLONG size);
// Sets the default value of a sub-key (created when missing); type REG_SZ.
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size);
// Every change is on the disk when its call returns.
LONG RegFlushKey(HKEY key);
