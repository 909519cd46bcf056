/*
 * Gives the framework's exceptions their message texts, turns Windows error codes into file
 * causes, and throws. The AfxThrow functions create exceptions on the heap and throw them by
 * pointer, so a handler catches a CException pointer and ends with Delete. ReportError asks the
 * virtual GetErrorMessage for a text: simple exceptions load one fixed string, while file and
 * archive exceptions choose a string by cause and insert the file name.
 */
#include "host/afx/Exceptions.h"

#include "host/afx/App.h"
#include "host/afx/Resources.h"
#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/user/MessageBox.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

CMemoryException::CMemoryException() : CSimpleException(AFX_IDS_MEMORY_EXCEPTION) {}
CNotSupportedException::CNotSupportedException() : CSimpleException(AFX_IDS_NOT_SUPPORTED_EXCEPTION) {}
CInvalidArgException::CInvalidArgException() : CSimpleException(AFX_IDS_INVALID_ARG_EXCEPTION) {}
CResourceException::CResourceException() : CSimpleException(AFX_IDS_RESOURCE_EXCEPTION) {}
CUserException::CUserException() : CSimpleException(AFX_IDS_USER_EXCEPTION) {}

// Handlers call this instead of the delete operator, so that an exception with m_bAutoDelete off
// is left to its owner.
void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

// The base class has no text: it answers FALSE with an empty buffer and help context 0, which
// makes ReportError fall back to a message number.
BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError > 0) *lpszError = '\0';
  return FALSE;
}

// The exception's own text wins over nMessageID. Without either, the internal failure message is
// shown.
int CException::ReportError(UINT nType, UINT nMessageID) const {
  char text[512];
  if (GetErrorMessage(text, sizeof text)) return AfxMessageBox(text, nType);
  if (nMessageID == 0) nMessageID = AFX_IDP_INTERNAL_FAILURE;
  return AfxMessageBox(nMessageID, nType);
}

// FALSE also when the string resource cannot be loaded, since a length of 0 counts as no message.
BOOL CSimpleException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (!lpszError || nMaxError == 0) return FALSE;
  return AfxLoadString(m_nResourceID, lpszError, nMaxError) != 0;
}

// Many codes fold into one cause, so the distinction is lost here: ERROR_FILE_EXISTS and
// ERROR_WRITE_PROTECT both become accessDenied. A code that is not listed becomes
// genericException.
int CFileException::OsErrorToException(LONG lOsError) {
  switch (lOsError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_NOT_READY:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
  }
}

// Code 0 is success and returns normally; any other code throws. The original code travels along
// with the cause, so the detail lost in the mapping remains available.
void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName) {
  if (lOsError != 0) AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

namespace {

// Needs a buffer with room for at least one character, else it answers FALSE. An empty name is
// replaced by a resource string for unnamed files, and a text longer than the buffer is cut.
BOOL FormatWithName(LPSTR lpszError, UINT nMaxError, UINT id, const CString& name) {
  if (!lpszError || nMaxError == 0) return FALSE;
  CString display = name;
  if (display.IsEmpty()) display.LoadString(AFX_IDS_UNNAMED_FILE);
  CString text;
  AfxFormatString1(text, id, display);
  host::CopyBounded(lpszError, nMaxError, text.str());
  return TRUE;
}

}  // namespace

// The string number is AFX_IDP_FILE_NONE plus the cause, so the string resources must follow the
// order of the cause values. A cause outside none to endOfFile uses the genericException text,
// while the help context still receives the raw value. A cause added after endOfFile needs this
// range extended.
BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = static_cast<UINT>(m_cause);
  int cause = (m_cause >= none && m_cause <= endOfFile) ? m_cause : genericException;
  return FormatWithName(lpszError, nMaxError, AFX_IDP_FILE_NONE + static_cast<UINT>(cause), m_strFileName);
}

// Same scheme as for files, with its own base number and badSchema as the last cause that has a
// string.
BOOL CArchiveException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = static_cast<UINT>(m_cause);
  int cause = (m_cause >= none && m_cause <= badSchema) ? m_cause : genericException;
  return FormatWithName(lpszError, nMaxError, AFX_IDP_ARCH_NONE + static_cast<UINT>(cause), m_strFileName);
}

void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName) {
  throw new CFileException(cause, lOsError, lpszFileName);
}
void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName) {
  throw new CArchiveException(cause, lpszArchiveName);
}
