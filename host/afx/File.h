// CFile: a file of the host's file functions that throws CFileException on
// errors; CArchive: the framework's binary stream over a CFile, in the
// platform's byte order (little-endian), for documents that serialise.
#pragma once

#include "host/afx/Exceptions.h"
#include "host/afx/Object.h"
#include "host/afx/String.h"
#include "host/kernel/Files.h"

#include <vector>

class CDocument;

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000
  };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
  static const HANDLE hFileNull;

  CFile() = default;
  explicit CFile(HANDLE hFile) : m_hFile(hFile) {}
  // Throws CFileException when the file cannot be opened.
  CFile(LPCSTR lpszFileName, UINT nOpenFlags);
  ~CFile() override;

  HANDLE m_hFile = nullptr;
  operator HANDLE() const { return m_hFile; }

  // FALSE (and the cause in pError) when the file cannot be opened.
  virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  virtual void Close();
  // Closes without reporting errors.
  virtual void Abort();
  virtual UINT Read(void* lpBuf, UINT nCount);
  // A write that does not complete throws (diskFull for a short write).
  virtual void Write(const void* lpBuf, UINT nCount);
  virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG dwNewLen);
  virtual void Flush();

  CString GetFileName() const;
  CString GetFileTitle() const;
  CString GetFilePath() const { return m_strFileName; }
  void SetFilePath(LPCSTR lpszNewName) { m_strFileName = lpszNewName; }

  static void Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
  static void Remove(LPCSTR lpszFileName);

 protected:
  BOOL m_bCloseOnDelete = FALSE;
  CString m_strFileName;
};

// A file opened for writing with modeCreate is written under a temporary
// name beside it and takes the real name only when it is closed, so the old
// file stays whole until the new one is; Abort drops the new one.
class CMirrorFile : public CFile {
 public:
  BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
  void Close() override;
  void Abort() override;
  ~CMirrorFile() override;

 protected:
  CString m_strMirrorName;
};

class CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };
  CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  CFile* GetFile() const { return m_pFile; }
  // Reads at most nMax bytes (fewer at the end of the file).
  UINT Read(void* lpBuf, UINT nMax);
  void Write(const void* lpBuf, UINT nMax);
  void Flush();
  void Close();
  void Abort();

  CArchive& operator<<(BYTE by);
  CArchive& operator<<(WORD w);
  CArchive& operator<<(LONG l);
  CArchive& operator<<(DWORD dw);
  CArchive& operator<<(short w) { return *this << static_cast<WORD>(w); }
  CArchive& operator<<(char ch) { return *this << static_cast<BYTE>(ch); }
  CArchive& operator<<(float f);
  CArchive& operator<<(double d);
  CArchive& operator<<(LONGLONG n);
  CArchive& operator<<(const CString& s);
  CArchive& operator>>(BYTE& by);
  CArchive& operator>>(WORD& w);
  CArchive& operator>>(LONG& l);
  CArchive& operator>>(DWORD& dw);
  CArchive& operator>>(short& w);
  CArchive& operator>>(char& ch);
  CArchive& operator>>(float& f);
  CArchive& operator>>(double& d);
  CArchive& operator>>(LONGLONG& n);
  // Strings: a length (a byte; 0xFF then a WORD; 0xFFFF then a DWORD) and
  // the characters. A length beyond the file's end throws.
  CArchive& operator>>(CString& s);

  CDocument* m_pDocument = nullptr;
  BOOL m_bForceFlat = TRUE;

 private:
  void FillExactly(void* lpBuf, UINT nCount);
  CFile* m_pFile;
  UINT m_nMode;
  std::vector<BYTE> m_buffer;  // pending bytes of a storing archive
  bool m_closed = false;
};
