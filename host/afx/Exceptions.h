// The framework's exceptions. They are thrown as pointers to heap objects
// (catch (CException* e) { ...; e->Delete(); }); TRY/CATCH/END_CATCH delete
// what they catch unless THROW_LAST passes it on.
#pragma once

#include "host/afx/Object.h"
#include "host/afx/String.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
  // Deletes the object when it was made on the heap by the framework.
  void Delete();
  // Copies the message (cut to nMaxError-1 characters); FALSE when there is none.
  virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
  // Shows the message in a message box; nMessageID when there is none.
  virtual int ReportError(UINT nType = 0 /* MB_OK */, UINT nMessageID = 0) const;

  BOOL m_bAutoDelete;
};

class CSimpleException : public CException {
  DECLARE_DYNAMIC(CSimpleException)
 public:
  explicit CSimpleException(UINT nResourceID = 0, BOOL bAutoDelete = TRUE)
      : CException(bAutoDelete), m_nResourceID(nResourceID) {}
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

 protected:
  UINT m_nResourceID;
};

class CMemoryException : public CSimpleException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  CMemoryException();
};

class CNotSupportedException : public CSimpleException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  CNotSupportedException();
};

class CInvalidArgException : public CSimpleException {
  DECLARE_DYNAMIC(CInvalidArgException)
 public:
  CInvalidArgException();
};

class CResourceException : public CSimpleException {
  DECLARE_DYNAMIC(CResourceException)
 public:
  CResourceException();
};

// Thrown after the user was told what is wrong (data exchange, commands).
class CUserException : public CSimpleException {
  DECLARE_DYNAMIC(CUserException)
 public:
  CUserException();
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszArchiveName = nullptr)
      : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

  // The cause of a platform error code (ERROR_FILE_NOT_FOUND, ...).
  static int OsErrorToException(LONG lOsError);
  static void ThrowOsError(LONG lOsError, LPCSTR lpszFileName = nullptr);
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
  explicit CArchiveException(int cause = none, LPCSTR lpszArchiveName = nullptr)
      : m_cause(cause), m_strFileName(lpszArchiveName) {}
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

  int m_cause;
  CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName = nullptr);

namespace host::afx {
// Holds the exception a CATCH block took and deletes it at END_CATCH.
class ExceptionLink {
 public:
  ExceptionLink() = default;
  ~ExceptionLink() {
    if (e_) e_->Delete();
  }
  ExceptionLink(const ExceptionLink&) = delete;
  ExceptionLink& operator=(const ExceptionLink&) = delete;
  void Take(CException* e) { e_ = e; }
  void Release() { e_ = nullptr; }

 private:
  CException* e_ = nullptr;
};
}  // namespace host::afx

#define TRY                                  \
  {                                          \
    host::afx::ExceptionLink _afxExceptionLink; \
    try {
#define CATCH(class_name, e)   \
  }                            \
  catch (class_name * e) {     \
    _afxExceptionLink.Take(e);
#define AND_CATCH(class_name, e) CATCH(class_name, e)
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) CATCH(CException, e)
#define END_CATCH \
  }               \
  }
#define END_CATCH_ALL END_CATCH
#define THROW(e) throw e
#define THROW_LAST()               \
  do {                             \
    _afxExceptionLink.Release();   \
    throw;                         \
  } while (0)
