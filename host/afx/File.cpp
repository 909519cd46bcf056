#include "host/afx/File.h"

#include <algorithm>
#include <cstring>

#include "host/base/Format.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = nullptr;

namespace {

void ThrowLastError(LPCSTR name) {
  DWORD error = ::GetLastError();
  AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(error)), static_cast<LONG>(error), name);
}

}  // namespace

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e))
    AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
  if (m_hFile && m_bCloseOnDelete) Abort();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  m_bCloseOnDelete = FALSE;
  m_hFile = nullptr;
  m_strFileName = lpszFileName;
  DWORD access = 0;
  switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
  }
  DWORD share = 0;
  switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: break;
  }
  DWORD disposition = OPEN_EXISTING;
  if (nOpenFlags & modeCreate) disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE h = ::CreateFile(lpszFileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    if (pError) {
      DWORD error = ::GetLastError();
      pError->m_lOsError = static_cast<LONG>(error);
      pError->m_cause = CFileException::OsErrorToException(static_cast<LONG>(error));
      pError->m_strFileName = lpszFileName;
    }
    return FALSE;
  }
  m_hFile = h;
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

void CFile::Close() {
  BOOL ok = TRUE;
  if (m_hFile) ok = ::CloseHandle(m_hFile);
  m_hFile = nullptr;
  m_bCloseOnDelete = FALSE;
  if (!ok) ThrowLastError(m_strFileName);
}

void CFile::Abort() {
  if (m_hFile) ::CloseHandle(m_hFile);
  m_hFile = nullptr;
  m_bCloseOnDelete = FALSE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  DWORD read = 0;
  if (!::ReadFile(m_hFile, lpBuf, nCount, &read, nullptr)) ThrowLastError(m_strFileName);
  return read;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  DWORD written = 0;
  if (!::WriteFile(m_hFile, lpBuf, nCount, &written, nullptr)) ThrowLastError(m_strFileName);
  if (written != nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  LARGE_INTEGER distance, pos;
  distance.QuadPart = lOff;
  if (!::SetFilePointerEx(m_hFile, distance, &pos, nFrom)) ThrowLastError(m_strFileName);
  return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero, pos;
  zero.QuadPart = 0;
  if (!::SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT)) ThrowLastError(m_strFileName);
  return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(m_hFile, &size)) ThrowLastError(m_strFileName);
  return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG dwNewLen) {
  Seek(static_cast<LONGLONG>(dwNewLen), begin);
  if (!::SetEndOfFile(m_hFile)) ThrowLastError(m_strFileName);
}

void CFile::Flush() {
  if (m_hFile && !::FlushFileBuffers(m_hFile)) ThrowLastError(m_strFileName);
}

CString CFile::GetFileName() const {
  int slash = std::max(m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'));
  return m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot >= 0 ? name.Left(dot) : name;
}

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) {
  if (!::MoveFile(lpszOldName, lpszNewName)) ThrowLastError(lpszOldName);
}

void CFile::Remove(LPCSTR lpszFileName) {
  if (!::DeleteFile(lpszFileName)) ThrowLastError(lpszFileName);
}

// ---- CMirrorFile ---------------------------------------------------------------

BOOL CMirrorFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  m_strMirrorName.Empty();
  if ((nOpenFlags & modeCreate) && !(nOpenFlags & modeNoTruncate)) {
    // Write beside the file under a temporary name; the name becomes the
    // file's on Close.
    CString mirror;
    for (int n = 0; n < 100; ++n) {
      mirror.Format("%s.~%d.tmp", lpszFileName, n);
      if (::GetFileAttributes(mirror) == INVALID_FILE_ATTRIBUTES) break;
    }
    if (!CFile::Open(mirror, nOpenFlags, pError)) {
      if (pError) pError->m_strFileName = lpszFileName;
      return FALSE;
    }
    m_strMirrorName = mirror;
    m_strFileName = lpszFileName;
    return TRUE;
  }
  return CFile::Open(lpszFileName, nOpenFlags, pError);
}

void CMirrorFile::Close() {
  CString mirror = m_strMirrorName;
  CString name = m_strFileName;
  m_strMirrorName.Empty();
  try {
    CFile::Close();
  } catch (CException*) {
    if (!mirror.IsEmpty()) ::DeleteFile(mirror);
    m_strFileName = name;
    throw;
  }
  if (!mirror.IsEmpty() && !::MoveFileEx(mirror, name, MOVEFILE_REPLACE_EXISTING)) {
    DWORD error = ::GetLastError();
    ::DeleteFile(mirror);
    AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(error)), static_cast<LONG>(error),
                          name);
  }
}

void CMirrorFile::Abort() {
  CFile::Abort();
  if (!m_strMirrorName.IsEmpty()) ::DeleteFile(m_strMirrorName);
  m_strMirrorName.Empty();
}

CMirrorFile::~CMirrorFile() {
  if (m_hFile) Abort();
}

// ---- CArchive ----------------------------------------------------------------------

CArchive::CArchive(CFile* pFile, UINT nMode, int, void*) : m_pFile(pFile), m_nMode(nMode) {}

CArchive::~CArchive() {
  if (!m_closed) {
    if (IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
      try {
        Flush();
      } catch (CException* e) {
        e->Delete();
      }
    }
  }
}

void CArchive::Flush() {
  if (IsStoring() && !m_buffer.empty()) {
    std::vector<BYTE> pending;
    pending.swap(m_buffer);
    m_pFile->Write(pending.data(), static_cast<UINT>(pending.size()));
  }
}

void CArchive::Close() {
  Flush();
  m_closed = true;
}

void CArchive::Abort() {
  m_buffer.clear();
  m_closed = true;
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
  if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_pFile->GetFilePath());
  UINT total = 0;
  auto* p = static_cast<BYTE*>(lpBuf);
  while (total < nMax) {
    UINT n = m_pFile->Read(p + total, nMax - total);
    if (n == 0) break;
    total += n;
  }
  return total;
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
  if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_pFile->GetFilePath());
  const auto* p = static_cast<const BYTE*>(lpBuf);
  m_buffer.insert(m_buffer.end(), p, p + nMax);
  if (m_buffer.size() >= 4096) Flush();
}

void CArchive::FillExactly(void* lpBuf, UINT nCount) {
  if (Read(lpBuf, nCount) != nCount) AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
}

namespace {
template <typename T>
void PutLittle(CArchive& ar, T value) {
  BYTE bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<BYTE>(static_cast<ULONGLONG>(value) >> (8 * i));
  ar.Write(bytes, sizeof(T));
}
template <typename T>
T FromLittle(const BYTE* bytes) {
  ULONGLONG v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<ULONGLONG>(bytes[i]) << (8 * i);
  return static_cast<T>(v);
}
}  // namespace

CArchive& CArchive::operator<<(BYTE by) {
  Write(&by, 1);
  return *this;
}
CArchive& CArchive::operator<<(WORD w) {
  PutLittle(*this, w);
  return *this;
}
CArchive& CArchive::operator<<(LONG l) {
  PutLittle(*this, static_cast<DWORD>(l));
  return *this;
}
CArchive& CArchive::operator<<(DWORD dw) {
  PutLittle(*this, dw);
  return *this;
}
CArchive& CArchive::operator<<(LONGLONG n) {
  PutLittle(*this, static_cast<ULONGLONG>(n));
  return *this;
}
CArchive& CArchive::operator<<(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, sizeof bits);
  return *this << bits;
}
CArchive& CArchive::operator<<(double d) {
  ULONGLONG bits;
  std::memcpy(&bits, &d, sizeof bits);
  PutLittle(*this, bits);
  return *this;
}
CArchive& CArchive::operator<<(const CString& s) {
  UINT len = static_cast<UINT>(s.GetLength());
  if (len < 0xFF) {
    *this << static_cast<BYTE>(len);
  } else if (len < 0xFFFF) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(len);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(len);
  }
  Write(s.GetString(), len);
  return *this;
}

CArchive& CArchive::operator>>(BYTE& by) {
  FillExactly(&by, 1);
  return *this;
}
CArchive& CArchive::operator>>(WORD& w) {
  BYTE b[2];
  FillExactly(b, 2);
  w = FromLittle<WORD>(b);
  return *this;
}
CArchive& CArchive::operator>>(DWORD& dw) {
  BYTE b[4];
  FillExactly(b, 4);
  dw = FromLittle<DWORD>(b);
  return *this;
}
CArchive& CArchive::operator>>(LONG& l) {
  DWORD dw;
  *this >> dw;
  l = static_cast<LONG>(dw);
  return *this;
}
CArchive& CArchive::operator>>(short& w) {
  WORD v;
  *this >> v;
  w = static_cast<short>(v);
  return *this;
}
CArchive& CArchive::operator>>(char& ch) {
  BYTE b;
  *this >> b;
  ch = static_cast<char>(b);
  return *this;
}
CArchive& CArchive::operator>>(LONGLONG& n) {
  BYTE b[8];
  FillExactly(b, 8);
  n = static_cast<LONGLONG>(FromLittle<ULONGLONG>(b));
  return *this;
}
CArchive& CArchive::operator>>(float& f) {
  DWORD bits;
  *this >> bits;
  std::memcpy(&f, &bits, sizeof f);
  return *this;
}
CArchive& CArchive::operator>>(double& d) {
  BYTE b[8];
  FillExactly(b, 8);
  ULONGLONG bits = FromLittle<ULONGLONG>(b);
  std::memcpy(&d, &bits, sizeof d);
  return *this;
}
CArchive& CArchive::operator>>(CString& s) {
  BYTE b;
  *this >> b;
  ULONGLONG len = b;
  if (b == 0xFF) {
    WORD w;
    *this >> w;
    len = w;
    if (w == 0xFFFF) {
      DWORD dw;
      *this >> dw;
      len = dw;
    }
  }
  // A length the file cannot hold is a bad file, not an allocation.
  ULONGLONG left = m_pFile->GetLength() - m_pFile->GetPosition();
  if (len > left) AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
  CString value;
  FillExactly(value.GetBufferSetLength(static_cast<int>(len)), static_cast<UINT>(len));
  value.ReleaseBuffer(static_cast<int>(len));
  s = value;
  return *this;
}
