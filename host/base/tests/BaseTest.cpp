/*
 * Checks the base layer: formatting widths and limits, code page 1252 case rules and UTF-8
 * conversion, handle validation and the per-thread error code. Each test sets up its own data and
 * needs no order among them. Expected texts with bytes above 0x7F are written as hex escapes, so
 * they do not depend on the encoding of the source.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "host/base/Errors.h"
#include "host/base/Format.h"
#include "host/base/HandleTable.h"
#include "host/base/Strings.h"

namespace {

TEST(Format, FollowsThePlatformsWidths) {
  char buf[1100];
  struct Case {
    std::string got;
    const char* want;
  };
  LONG negative = -5;
  DWORD big = 0xFFFFFFFFu;
  LONGLONG wide = 1234567890123LL;
  // Each comma expression formats into buf and then copies it into a std::string, so the next case
  // may overwrite the buffer. For "%hd" only 16 bits count: 70000 - 65536 = 4464.
  Case cases[] = {
      {(wsprintf(buf, "Line: %ld", negative), buf), "Line: -5"},
      {(wsprintf(buf, "%lu", big), buf), "4294967295"},
      {(wsprintf(buf, "%I64d|%lld", wide, wide), buf), "1234567890123|1234567890123"},
      {(wsprintf(buf, "%02d:%02ld", 7, (LONG)9), buf), "07:09"},
      {(wsprintf(buf, "[%5s|%-3s|%.2s]", "ab", "c", "xyz"), buf), "[   ab|c  |xy]"},
      {(wsprintf(buf, "%s", (const char*)nullptr), buf), "(null)"},
      {(wsprintf(buf, "%c%c", 'o', 'k'), buf), "ok"},
      {(wsprintf(buf, "%hd", 70000), buf), "4464"},
      {(wsprintf(buf, "%08lX", (DWORD)0x2410ac03), buf), "2410AC03"},
      {(wsprintf(buf, "%*d", 4, 3), buf), "   3"},
      {(wsprintf(buf, "%.3f %d%%", 0.5, 10), buf), "0.500 10%"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, BoundsItsOutput) {
  std::string longText(3000, 'x');
  char buf[1100];
  // The filling removes zeros left by chance, so strlen gives 1024 only if the terminator was
  // written.
  memset(buf, 'Z', sizeof buf);
  int n = wsprintf(buf, "%s", longText.c_str());
  EXPECT_EQ(n, 1024);
  EXPECT_EQ(std::strlen(buf), 1024u);

  char small[8];
  // The full text has 12 characters; the result is the 7 written, not the length needed.
  EXPECT_EQ(wnsprintf(small, sizeof small, "%s-%d", "abcdef", 12345), 7);
  EXPECT_STREQ(small, "abcdef-");
  EXPECT_EQ(host::Format("%s=%ld", "k", (LONG)-1), "k=-1");
}

TEST(Strings, CaseRulesOfTheAnsiCodePage) {
  // The literal is split because the 'e' would otherwise be read as another hex digit of the
  // escape.
  char s[] = "Stra\xdf" "e \xe9t\xe9 \xff";
  CharUpper(s);
  EXPECT_STREQ(s, "STRA\xdf" "E \xc9T\xc9 \x9f");
  EXPECT_EQ(lstrcmpi("Clip.HDP", "clip.hdp"), 0);
  EXPECT_LT(lstrcmpi("abc", "ABD"), 0);
  EXPECT_NE(lstrcmp("abc", "ABC"), 0);
  char dst[5];
  lstrcpyn(dst, "overflow", sizeof dst);
  EXPECT_STREQ(dst, "over");
}

TEST(HandleTable, RefusesStaleAndForeignHandles) {
  host::HandleTable<int> a(host::HandleTag::Kernel);
  host::HandleTable<int> b(host::HandleTag::Window);
  uintptr_t h = a.Add(std::make_shared<int>(7));
  ASSERT_NE(h, 0u);
  EXPECT_EQ(h % 4, 0u);
  EXPECT_EQ(*a.Get(h), 7);
  EXPECT_EQ(b.Get(h), nullptr);
  // Adding 4 raises the index by one, to a slot that does not exist yet.
  EXPECT_EQ(a.Get(h + 4), nullptr);
  EXPECT_EQ(a.Get(0), nullptr);
  EXPECT_NE(a.Remove(h), nullptr);
  EXPECT_EQ(a.Get(h), nullptr);
  EXPECT_EQ(a.Remove(h), nullptr);
  // Reusing slots never revives an old handle.
  for (int i = 0; i < 500; ++i) {
    // New slots are used until more than 64 are free; after that the slot of h comes round again,
    // with another generation.
    uintptr_t n = a.Add(std::make_shared<int>(i));
    EXPECT_NE(n, h);
    a.Remove(n);
  }
}

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at 1 so that the 0 expected below must come from the new thread.
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), 5u);
}

}  // namespace

namespace {
TEST(Strings, AnsiAndUtf8RoundTrip) {
  EXPECT_EQ(host::AnsiToUtf8("caf\xe9 \x80"), "caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(host::Utf8ToAnsi("caf\xc3\xa9 \xe2\x82\xac"), "caf\xe9 \x80");
  // No code page 1252 form, and broken sequences.
  EXPECT_EQ(host::Utf8ToAnsi("\xe4\xb8\xad"), "?");
  EXPECT_EQ(host::Utf8ToAnsi("a\xc3"), "a\xc3");
  // 0xE9 announces two more bytes, but 't' is no continuation, so the bytes stay as 1252
  // characters.
  EXPECT_EQ(host::Utf8ToAnsi("\xe9t\xe9"), "\xe9t\xe9");
}
}  // namespace
