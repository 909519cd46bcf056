// CString and the framework's string helpers.
#include <gtest/gtest.h>

#include "TestApp.h"

namespace {

// The CString goes to the variadic call as it stands, without a cast, and %s prints its text.
TEST(CStringTest, FormatTakesStringObjectsAndThePlatformsRules) {
  CString name = "world";
  CString s;
  // %05.1f pads with zeros to width five. 2.25 is an exact tie in binary and goes to the even
  // digit, giving 002.2.
  s.Format("%s %d %ld %05.1f [%-4s] %c", name, -3, static_cast<LONG>(0x7FFFFFFF), 2.25, "ab", 'x');
  EXPECT_EQ(s, "world -3 2147483647 002.2 [ab  ] x");
  s.Format("%I64d %lu", static_cast<LONGLONG>(1) << 40, static_cast<ULONG>(4000000000u));
  EXPECT_EQ(s, "1099511627776 4000000000");
  s.AppendFormat("|%x", 255);
  EXPECT_EQ(s, "1099511627776 4000000000|ff");
}

TEST(CStringTest, PiecesAndSearches) {
  CString s = "Hello, World";
  EXPECT_EQ(s.GetLength(), 12);
  EXPECT_EQ(s.Left(5), "Hello");
  EXPECT_EQ(s.Right(5), "World");
  EXPECT_EQ(s.Mid(7), "World");
  EXPECT_EQ(s.Mid(7, 2), "Wo");
  // Counts beyond the ends are cut, never an error.
  EXPECT_EQ(s.Mid(20), "");
  // A negative start is moved to 0 while the count stays 2, hence "He".
  EXPECT_EQ(s.Mid(-3, 2), "He");
  EXPECT_EQ(s.Left(100), s);
  EXPECT_EQ(s.Right(-1), "");
  EXPECT_EQ(s.Find('o'), 4);
  // The search begins at index 5, but the result still counts from the start of the string.
  EXPECT_EQ(s.Find('o', 5), 8);
  EXPECT_EQ(s.Find("World"), 7);
  EXPECT_EQ(s.Find("xyz"), -1);
  EXPECT_EQ(s.Find('o', 50), -1);
  EXPECT_EQ(s.ReverseFind('o'), 8);
  EXPECT_EQ(s.FindOneOf(",W"), 5);
  EXPECT_EQ(s.SpanIncluding("HeloW"), "Hello");
  EXPECT_EQ(s.SpanExcluding(","), "Hello");
  EXPECT_EQ(s[1], 'e');
  // Index 12 equals the length, so it is just past the last character. The exception arrives as a
  // pointer and is freed with Delete; the int thrown in its place gives EXPECT_THROW a plain type
  // to match.
  EXPECT_THROW(
      {
        try {
          (void)s.GetAt(12);
        } catch (CException* e) {
          e->Delete();
          throw 1;
        }
      },
      int);
}

TEST(CStringTest, ChangesInPlace) {
  CString s = "  \tMixed Case \xE4 text  ";
  s.Trim();
  EXPECT_EQ(s, "Mixed Case \xE4 text");
  CString up = s;
  up.MakeUpper();
  EXPECT_EQ(up, "MIXED CASE \xC4 TEXT");  // code page 1252: a-umlaut to A-umlaut
  up.MakeLower();
  EXPECT_EQ(up, "mixed case \xE4 text");
  EXPECT_EQ(up.CompareNoCase("MIXED CASE \xC4 TEXT"), 0);
  EXPECT_LT(CString("a").Compare("b"), 0);
  CString r = "a-b-c";
  // Two matches are replaced. The inserted "--" is not searched again, although it contains the
  // pattern.
  EXPECT_EQ(r.Replace("-", "--"), 2);
  EXPECT_EQ(r, "a--b--c");
  EXPECT_EQ(r.Remove('-'), 4);
  EXPECT_EQ(r, "abc");
  // "abc" becomes "aXYbc", and Delete with its default count then drops only the "a".
  r.Insert(1, "XY");
  r.Delete(0);
  EXPECT_EQ(r, "XYbc");
  r.MakeReverse();
  EXPECT_EQ(r, "cbYX");
  CString t = "xxabcxx";
  t.TrimLeft('x');
  t.TrimRight("x");
  EXPECT_EQ(t, "abc");
}

TEST(CStringTest, BufferIsLentAndTakenBack) {
  CString s;
  char* p = s.GetBuffer(16);
  std::strcpy(p, "lent");
  // Without an argument the length is measured up to the terminator, so the buffer must hold one
  // by now.
  s.ReleaseBuffer();
  EXPECT_EQ(s, "lent");
  EXPECT_EQ(s.GetLength(), 4);
  p = s.GetBuffer(10);
  // The lent buffer still holds "lent"; a terminator at index 2 cuts it to "le".
  p[2] = '\0';
  s.ReleaseBuffer();
  EXPECT_EQ(s, "le");
  p = s.GetBufferSetLength(3);
  p[2] = 'z';
  // With an explicit length no terminator is looked for; exactly three characters are kept.
  s.ReleaseBuffer(3);
  EXPECT_EQ(s, "lez");
}

TEST(CStringTest, LoadsStringTableEntries) {
  EnsureTestResources();
  CString s;
  EXPECT_TRUE(s.LoadString(ID_TEST_ROUTE));
  EXPECT_EQ(s, "Routes the command\nRoute");
  // A failed load also empties the string, so the text loaded before does not survive.
  EXPECT_FALSE(s.LoadString(60000));
  EXPECT_TRUE(s.IsEmpty());
  // The framework's own texts when the program has none under the number.
  EXPECT_TRUE(s.LoadString(AFX_IDS_IDLEMESSAGE));
  EXPECT_EQ(s, "Ready");
  // A text made from a resource number loads it.
  CString fromId(MAKEINTRESOURCE(IDR_MAINFRAME));
  EXPECT_EQ(fromId, "AfxDemo");
  CString f;
  // The cast picks the overload that reads its format from the string table, here "Text %d of
  // %s\nText".
  f.Format(static_cast<UINT>(ID_TEST_TEXT), 3, CString("x"));
  EXPECT_EQ(f, "Text 3 of x\nText");
}

TEST(CStringTest, SubStringsAndPlaceholders) {
  CString field;
  // Fields count from 0 and the leading newline makes field 0 empty, so ".tst" is field 3.
  EXPECT_TRUE(AfxExtractSubString(field, "\nTest\nTest Files (*.tst)\n.tst", 3));
  EXPECT_EQ(field, ".tst");
  EXPECT_TRUE(AfxExtractSubString(field, "\nTest", 0));
  EXPECT_EQ(field, "");
  // Two fields have indexes 0 and 1; asking for index 2 reports FALSE, whereas an empty field that
  // exists reports TRUE.
  EXPECT_FALSE(AfxExtractSubString(field, "a\nb", 2));
  EXPECT_TRUE(AfxExtractSubString(field, "a;b;c", 1, ';'));
  EXPECT_EQ(field, "b");
  CString text;
  AfxFormatString2(text, AFX_IDP_PARSE_INT_RANGE, "1", "100");
  EXPECT_EQ(text, "Please enter an integer between 1 and 100.");
  LPCSTR args[] = {"one", "two"};
  // %3 has no argument among the two given and vanishes, while %% stays as it is.
  AfxFormatStrings(text, "%2-%1-%3-%%", args, 2);
  EXPECT_EQ(text, "two-one--%%");
}

TEST(CStringTest, ComparesAndJoins) {
  CString a = "abc";
  EXPECT_TRUE(a == "abc");
  EXPECT_TRUE("abc" == a);
  EXPECT_TRUE(a != CString("abd"));
  EXPECT_TRUE(a < CString("abd"));
  EXPECT_EQ(a + "d" + 'e', "abcde");
  EXPECT_EQ('x' + a, "xabc");
  CString rep('-', 3);
  EXPECT_EQ(rep, "---");
  LPCSTR raw = a;
  EXPECT_STREQ(raw, "abc");
}

}  // namespace
