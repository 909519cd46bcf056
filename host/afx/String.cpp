/*
 * Implements CString over a single std::string member, s_, with int positions and C text pointers
 * at its edges. A null text pointer generally counts as empty text, and positions out of range are
 * mostly clamped, though GetAt and SetAt reject them. Left and Right cut through Mid, and
 * FormatRaw formats through FormatV. String-table texts enter through LoadString, which
 * AfxFormatString1 and AfxFormatString2 call before AfxFormatStrings fills in the arguments. After
 * writing text through GetBuffer, a caller needs ReleaseBuffer to make the length match the text
 * again.
 */
#include "host/afx/String.h"

#include <algorithm>
#include <cstring>

#include "host/afx/Exceptions.h"
#include "host/afx/Resources.h"
#include "host/base/Format.h"
#include "host/base/Strings.h"

namespace {

// Null becomes empty text. A MAKEINTRESOURCE value is not resolved here as it is in the LPCSTR
// constructor, so + and += need a real pointer.
std::string FromPointer(LPCSTR psz) { return psz ? std::string(psz) : std::string(); }

// strchr also matches the terminator of the set, so '\0' is ruled out first. A null set contains
// nothing: SpanIncluding then gives empty text and SpanExcluding the whole text.
bool InSet(char c, LPCSTR set) { return set && c != '\0' && std::strchr(set, c) != nullptr; }

// An explicit list, independent of the C locale; a code page 1252 no-break space (0xA0) is not
// trimmed.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

CString::CString(LPCSTR psz) {
  // Null also satisfies IS_INTRESOURCE, so it is excluded first; otherwise it would be loaded as
  // string 0.
  if (psz != nullptr && IS_INTRESOURCE(psz)) {
    LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psz)));
    return;
  }
  s_ = FromPointer(psz);
}

CString::CString(LPCSTR pch, int nLength) {
  if (pch && nLength > 0) s_.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}

CString::CString(char ch, int nRepeat) {
  if (nRepeat > 0) s_.assign(static_cast<size_t>(nRepeat), ch);
}

CString& CString::operator=(LPCSTR psz) {
  // The new text is built before s_ changes, so psz may point into this string's own characters.
  CString t(psz);
  s_ = std::move(t.s_);
  return *this;
}

CString& CString::operator=(char ch) {
  s_.assign(1, ch);
  return *this;
}

CString& CString::operator=(const unsigned char* psz) { return *this = reinterpret_cast<LPCSTR>(psz); }

char CString::GetAt(int nIndex) const {
  // An index equal to the length is refused too, so the terminator cannot be read this way.
  if (nIndex < 0 || nIndex >= GetLength()) AfxThrowInvalidArgException();
  return s_[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, char ch) {
  if (nIndex < 0 || nIndex >= GetLength()) AfxThrowInvalidArgException();
  s_[static_cast<size_t>(nIndex)] = ch;
}

CString& CString::operator+=(const CString& s) {
  s_ += s.s_;
  return *this;
}

CString& CString::operator+=(LPCSTR psz) {
  s_ += FromPointer(psz);
  return *this;
}

CString& CString::operator+=(char ch) {
  s_ += ch;
  return *this;
}

CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
CString operator+(const CString& a, LPCSTR b) { return CString(a.s_ + FromPointer(b)); }
CString operator+(LPCSTR a, const CString& b) { return CString(FromPointer(a) + b.s_); }
CString operator+(const CString& a, char b) { return CString(a.s_ + b); }
CString operator+(char a, const CString& b) { return CString(std::string(1, a) + b.s_); }

int CString::Compare(LPCSTR psz) const {
  int r = std::strcmp(s_.c_str(), psz ? psz : "");
  // Reduces the result of strcmp to exactly -1, 0 or 1, since strcmp promises only the sign.
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CompareNoCase(LPCSTR psz) const {
  int r = host::CompareNoCase(s_, psz ? psz : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength() - nFirst); }

// Clamps instead of failing. nFirst is limited before len - nFirst is taken, so that difference is
// never negative, and no sum of nFirst and nCount can overflow. For "abc", Mid(5) arrives with
// nCount -2, which becomes 0, and nFirst becomes 3: the result is empty.
CString CString::Mid(int nFirst, int nCount) const {
  if (nFirst < 0) nFirst = 0;
  if (nCount < 0) nCount = 0;
  int len = GetLength();
  if (nFirst > len) nFirst = len;
  if (nCount > len - nFirst) nCount = len - nFirst;
  return CString(s_.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const {
  if (nCount < 0) nCount = 0;
  if (nCount > GetLength()) nCount = GetLength();
  // Right(2) of "hello" becomes Mid(3, 2), "lo".
  return Mid(GetLength() - nCount, nCount);
}

CString CString::SpanIncluding(LPCSTR lpszCharSet) const {
  size_t n = 0;
  while (n < s_.size() && InSet(s_[n], lpszCharSet)) ++n;
  return CString(s_.substr(0, n));
}

CString CString::SpanExcluding(LPCSTR lpszCharSet) const {
  size_t n = 0;
  while (n < s_.size() && !InSet(s_[n], lpszCharSet)) ++n;
  return CString(s_.substr(0, n));
}

void CString::MakeUpper() {
  for (char& c : s_) c = host::UpperChar(c);
}

void CString::MakeLower() {
  for (char& c : s_) c = host::LowerChar(c);
}

void CString::MakeReverse() { std::reverse(s_.begin(), s_.end()); }

void CString::TrimLeft() {
  size_t n = 0;
  while (n < s_.size() && IsBlank(s_[n])) ++n;
  s_.erase(0, n);
}

void CString::TrimLeft(char chTarget) {
  size_t n = 0;
  while (n < s_.size() && s_[n] == chTarget) ++n;
  s_.erase(0, n);
}

void CString::TrimLeft(LPCSTR lpszTargets) {
  size_t n = 0;
  while (n < s_.size() && InSet(s_[n], lpszTargets)) ++n;
  s_.erase(0, n);
}

void CString::TrimRight() {
  while (!s_.empty() && IsBlank(s_.back())) s_.pop_back();
}

void CString::TrimRight(char chTarget) {
  while (!s_.empty() && s_.back() == chTarget) s_.pop_back();
}

void CString::TrimRight(LPCSTR lpszTargets) {
  while (!s_.empty() && InSet(s_.back(), lpszTargets)) s_.pop_back();
}

CString& CString::Trim() {
  TrimRight();
  TrimLeft();
  return *this;
}

int CString::Find(char ch, int nStart) const {
  if (nStart < 0) nStart = 0;
  if (nStart >= GetLength()) return -1;
  size_t p = s_.find(ch, static_cast<size_t>(nStart));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(LPCSTR lpszSub, int nStart) const {
  if (!lpszSub) return -1;
  if (nStart < 0) nStart = 0;
  // Unlike the char search, a start equal to the length is allowed: an empty lpszSub is found
  // there.
  if (nStart > GetLength()) return -1;
  size_t p = s_.find(lpszSub, static_cast<size_t>(nStart));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const {
  size_t p = s_.rfind(ch);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(LPCSTR lpszCharSet) const {
  for (size_t i = 0; i < s_.size(); ++i)
    if (InSet(s_[i], lpszCharSet)) return static_cast<int>(i);
  return -1;
}

int CString::Replace(char chOld, char chNew) {
  int n = 0;
  if (chOld == chNew) return 0;
  for (char& c : s_)
    if (c == chOld) {
      c = chNew;
      ++n;
    }
  return n;
}

int CString::Replace(LPCSTR lpszOld, LPCSTR lpszNew) {
  if (!lpszOld || !*lpszOld) return 0;
  // Both texts are copied first, so they may point into this string while it is being changed.
  std::string from(lpszOld), to = FromPointer(lpszNew);
  int n = 0;
  size_t p = 0;
  while ((p = s_.find(from, p)) != std::string::npos) {
    s_.replace(p, from.size(), to);
    // Continues after the inserted text, so replacing "a" with "aa" ends. Replacing "aa" with "a"
    // in "aaa" gives "aa" and returns 1, because the new "a" is not matched again.
    p += to.size();
    ++n;
  }
  return n;
}

int CString::Remove(char ch) {
  size_t before = s_.size();
  s_.erase(std::remove(s_.begin(), s_.end(), ch), s_.end());
  return static_cast<int>(before - s_.size());
}

int CString::Insert(int nIndex, char ch) {
  if (nIndex < 0) nIndex = 0;
  if (nIndex > GetLength()) nIndex = GetLength();
  s_.insert(static_cast<size_t>(nIndex), 1, ch);
  return GetLength();
}

int CString::Insert(int nIndex, LPCSTR psz) {
  if (nIndex < 0) nIndex = 0;
  if (nIndex > GetLength()) nIndex = GetLength();
  s_.insert(static_cast<size_t>(nIndex), FromPointer(psz));
  return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
  if (nIndex < 0) nIndex = 0;
  // A count reaching past the end is cut to the tail by erase; a start at or past the end deletes
  // nothing.
  if (nCount > 0 && nIndex < GetLength()) s_.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
  return GetLength();
}

// The result is formatted before s_ is assigned, so an argument may point to this string's current
// text.
void CString::FormatV(LPCSTR lpszFormat, va_list argList) { s_ = host::FormatV(lpszFormat ? lpszFormat : "", argList); }

void CString::FormatRaw(LPCSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  FormatV(lpszFormat, args);
  va_end(args);
}

BOOL CString::LoadString(UINT nID) {
  const char* text = host::afx::FindResourceString(nID);
  s_ = text ? text : "";
  // An entry that exists but is empty still gives TRUE; only a missing one gives FALSE.
  return text != nullptr;
}

// Grows but never shrinks. The padding counts as length until ReleaseBuffer: GetBuffer(10) on
// "abc" makes GetLength 10, and ReleaseBuffer() brings it back to 3 if the text is unchanged.
LPSTR CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength > GetLength()) s_.resize(static_cast<size_t>(nMinBufLength), '\0');
  return s_.data();
}

LPSTR CString::GetBufferSetLength(int nNewLength) {
  if (nNewLength < 0) nNewLength = 0;
  s_.resize(static_cast<size_t>(nNewLength), '\0');
  return s_.data();
}

// A length beyond the current size is ignored, since those characters were never part of the
// buffer.
void CString::ReleaseBuffer(int nNewLength) {
  if (nNewLength < 0) {
    s_.resize(std::strlen(s_.c_str()));
  } else if (static_cast<size_t>(nNewLength) <= s_.size()) {
    s_.resize(static_cast<size_t>(nNewLength));
  }
}

// Skips iSubString separators, then takes the text up to the next one or the end. In "a\n\nb",
// field 1 is empty but returns TRUE, field 2 is "b" and field 3 returns FALSE. A negative index
// gives the first field.
BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep) {
  rString.Empty();
  if (!lpszFullString) return FALSE;
  const char* p = lpszFullString;
  while (iSubString-- > 0) {
    p = std::strchr(p, chSep);
    if (!p) return FALSE;
    ++p;
  }
  const char* end = std::strchr(p, chSep);
  int n = end ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
  rString = CString(p, n);
  return TRUE;
}

void AfxFormatStrings(CString& rString, LPCSTR lpszFormat, LPCSTR const* rglpsz, int nString) {
  std::string out;
  for (const char* p = lpszFormat ? lpszFormat : ""; *p; ++p) {
    // Only one digit is read, so "%12" is argument 1 followed by '2'. A number above nString or a
    // null argument is dropped; "%0" and "%%" are copied unchanged. Inserted text is not scanned
    // for further markers.
    if (*p == '%' && p[1] >= '1' && p[1] <= '9') {
      int i = p[1] - '1';
      if (i < nString && rglpsz[i]) out += rglpsz[i];
      ++p;
    } else {
      out += *p;
    }
  }
  rString = CString(out);
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1) {
  CString format;
  // If the entry is missing, the format is empty and so is rString.
  format.LoadString(nIDS);
  AfxFormatStrings(rString, format, &lpsz1, 1);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2) {
  CString format;
  format.LoadString(nIDS);
  LPCSTR args[2] = {lpsz1, lpsz2};
  AfxFormatStrings(rString, format, args, 2);
}
