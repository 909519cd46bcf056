// Sections, stored ranges, markers and envelope points after time was
// deleted, inserted, cropped or rescaled.
#include "trelvo/arrange/TimeEdits.h"

#include <string>
#include <vector>

#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"

namespace {

class TimeEditsTest : public ArrangeFixture {};

// Equality lets whole vectors of spans be compared, and PrintTo, which GoogleTest finds by
// argument lookup, makes a failed comparison show the spans as "a-b".
struct Span {
  LONG a, b;
  bool operator==(const Span& o) const { return a == o.a && b == o.b; }
};
void PrintTo(const Span& s, std::ostream* os) { *os << s.a << "-" << s.b; }

// Ranges and sections follow different rules when time is deleted. A range start inside the
// deleted span goes to the span's start, so [150, 300) becomes [100, 200) after deleting [100,
// 200). A section end beyond the span's start just moves back by the span's length and stops at 0,
// so (150, 600) becomes (50, 500). Whatever is left empty or reversed is reset to the whole
// project: section (100, 150) would become (100, 50) and turns into (0, 900).
TEST_F(TimeEditsTest, RangesMarkersAndSectionsFollowEachKindOfEdit) {
  struct Case {
    const char* what;
    // `from` and `to` bound the edited span. Halving and doubling apply to the whole project and
    // pass 0 for both. An old length of 0 means unknown, and then nothing can be mapped, so ranges
    // and the section are set to the whole project and markers to 0.
    LONG oldLength, newLength, from, to, type;
    std::vector<Span> ranges;        // before
    // Keeping a span clips a range to it and then subtracts its start: with [100, 200) kept, [150,
    // 250) becomes [50, 100). Halving rounds down, so 3 and 7 become 1 and 3.
    std::vector<Span> rangesAfter;
    std::vector<LONG> markers;       // before
    std::vector<LONG> markersAfter;  // positions left, in order
    // The section is the stretch of the project that a display shows. On an insert it grows only
    // if it showed the whole project before; a partial one stays as it was.
    Span section, sectionAfter;
  } cases[] = {
      {"delete [100, 200)", 1000, 900, 100, 200, EDIT_DELETED,
       {{150, 300}, {120, 180}, {50, 90}, {250, 400}}, {{100, 200}, {0, 900}, {50, 90}, {150, 300}},
       {150, 250, 50, 100, 200}, {50, 100, 150}, {150, 600}, {50, 500}},
      {"delete: a section inside the span is reset", 1000, 900, 100, 200, EDIT_DELETED, {}, {}, {}, {}, {100, 150},
       {0, 900}},
      {"delete: a section on the span collapses and is reset", 1000, 900, 100, 200, EDIT_DELETED, {}, {}, {}, {},
       {100, 200}, {0, 900}},
      {"delete: a section that ends where the span starts stays", 1000, 900, 100, 200, EDIT_DELETED, {}, {}, {}, {},
       {50, 100}, {50, 100}},
      {"delete: a section's end stops at 0", 1000, 810, 10, 200, EDIT_DELETED, {}, {}, {}, {}, {0, 150}, {0, 810}},
      {"delete: a section's start stops at 0", 1000, 810, 10, 200, EDIT_DELETED, {}, {}, {}, {}, {50, 300}, {0, 110}},
      {"delete with the old length unknown", 0, 900, 100, 200, EDIT_DELETED,
       {{150, 300}}, {{0, 900}}, {150, 250}, {0, 0}, {300, 600}, {0, 900}},
      {"insert [100, 150) when the section shows the whole project", 1000, 1050, 100, 150, EDIT_INSERTED,
       {{0, 1000}, {100, 300}, {0, 50}}, {{0, 1050}, {150, 350}, {0, 50}},
       {100, 99}, {99, 150}, {0, 1000}, {0, 1050}},
      {"insert into an empty project: every marker spans it", 0, 50, 0, 50, EDIT_INSERTED, {}, {}, {7}, {0}, {0, 0},
       {0, 50}},
      {"insert: a partial section stays", 1000, 1050, 100, 150, EDIT_INSERTED, {}, {}, {}, {}, {0, 50}, {0, 50}},
      {"keep [100, 200)", 1000, 100, 100, 200, EDIT_KEPT,
       {{150, 250}, {0, 300}, {120, 180}, {50, 150}}, {{50, 100}, {0, 100}, {20, 80}, {0, 50}},
       {50, 150}, {0, 50}, {300, 400}, {0, 100}},
      {"halve", 1000, 500, 0, 0, EDIT_HALVED, {{3, 7}}, {{1, 3}}, {9}, {4}, {3, 7}, {1, 3}},
      {"double", 1000, 2000, 0, 0, EDIT_DOUBLED, {{3, 7}}, {{6, 14}}, {9}, {18}, {3, 7}, {6, 14}},
  };
  for (const Case& c : cases) {
    ProjektInfo* v = MakeVip(2, c.oldLength);
    for (const Span& r : c.ranges) {
      EntryDesc d{r.a, r.b, 0, 0, "r", 0};
      NewRangeEntry(v, &d);
    }
    for (LONG m : c.markers) {
      EntryDesc d{m, m, 0, 0, "m", 1};
      NewCursorEntry(v, &d);
    }
    // One display: the sections of the others are not the project's.
    v->pi_Displays = 1;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t)) {
      t->si_Displays[0].di_FirstSample = c.section.a;
      t->si_Displays[0].di_LastSample = c.section.b;
      // These odd values act as a sentinel: the second display is beyond pi_Displays, so any
      // change to them means the adjustment touched too much.
      t->si_Displays[1].di_FirstSample = 7;
      t->si_Displays[1].di_LastSample = 9;
    }
    // The call is told only the old length, so the new one has to be in the project first. Resets
    // to the whole project depend on it.
    v->pi_Length = c.newLength;
    AdjustPositionsForEdit(v, c.oldLength, c.from, c.to, c.type, 0, 0, 1);
    std::vector<Span> ranges;
    for (auto* r = FirstEntry<PlayListEntry>(&v->pi_Ranges); r; r = NextEntry(r)) ranges.push_back({r->ple_StartZeit, r->ple_EndZeit});
    std::vector<LONG> markers;
    for (auto* m = FirstEntry<PlayListEntry>(&v->pi_Markers); m; m = NextEntry(m)) markers.push_back(m->ple_StartZeit);
    EXPECT_EQ(ranges, c.rangesAfter) << c.what;
    EXPECT_EQ(markers, c.markersAfter) << c.what;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t)) {
      EXPECT_EQ((Span{t->si_Displays[0].di_FirstSample, t->si_Displays[0].di_LastSample}), c.sectionAfter) << c.what;
      EXPECT_EQ((Span{t->si_Displays[1].di_FirstSample, t->si_Displays[1].di_LastSample}), (Span{7, 9})) << c.what;
    }
  }
}

// A marker also has a second position. The marker at 50 lies before the kept span, so it can't be
// mapped: it goes to 0 and its second position to the new length, 100. The table above compares
// only the first position.
TEST_F(TimeEditsTest, AMarkerOutsideAKeptSpanGoesToTheStartWithItsSecondPositionAtTheEnd) {
  ProjektInfo* v = MakeVip(1, 1000);
  EntryDesc d{50, 50, 0, 0, "early", 0};
  PlayListEntry* m = NewCursorEntry(v, &d);
  v->pi_Length = 100;
  AdjustPositionsForEdit(v, 1000, 100, 200, EDIT_KEPT, 0, 0, 1);
  EXPECT_EQ(m->ple_StartZeit, 0);
  EXPECT_EQ(m->ple_EndZeit, 100);
}

// The seventh argument decides whether envelope points follow the edit. The same deletion is run
// with it off and then on, so the first run must leave the points exactly as they were.
TEST_F(TimeEditsTest, EnvelopePointsFollowOnlyWhenAsked) {
  ProjektInfo* v = MakeVip(1, 1000);
  SampleInfo* t = Track(v, 0);
  t->si_TrackFlags |= TF_VOLUME_ENVELOPE;
  for (LONG at : {50, 150, 250}) InsertRubberPoint(t, at, 0, 0, ENV_VOLUME, 0);
  auto positions = [&] {
    std::vector<LONG> v_;
    for (auto* p = FirstEntry<RubberListEntry>(&t->si_Envelopes[0].er_Points); p; p = NextEntry(p)) v_.push_back(p->rle_Position);
    return v_;
  };
  v->pi_Length = 900;
  AdjustPositionsForEdit(v, 1000, 100, 200, EDIT_DELETED, 0, 0, 0);
  EXPECT_EQ(positions(), (std::vector<LONG>{50, 150, 250}));
  AdjustPositionsForEdit(v, 1000, 100, 200, EDIT_DELETED, 0, 1, 0);
  // The point at 150 lies inside the deleted span and is kept at the span's start, 100, rather
  // than removed. The one at 250 moves back by 100.
  EXPECT_EQ(positions(), (std::vector<LONG>{50, 100, 150}));
  // Halving leaves a VIP's points to their own halving.
  AdjustPositionsForEdit(v, 900, 0, 0, EDIT_HALVED, 0, 1, 0);
  EXPECT_EQ(positions(), (std::vector<LONG>{50, 100, 150}));
}

}  // namespace
