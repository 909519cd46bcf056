// The quantize field: its text in the sequence parameter box, typed values,
// stepping through the popup's order and the field callback's codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kestrom/editors/QuantizeField.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/song/ParamBox.h"
#include "kestrom/song/Quantize.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

class QuantizeFieldTest : public kestrom::testing::SongTest {};

TEST_F(QuantizeFieldTest, TheBoxShowsTheTemplatesTitle) {
  BoxRecord box;
  box.quantize = -6;
  // The template's title without the padding it carries in the field.
  std::string title = QuantizeFieldText(-6);
  while (!title.empty() && title.back() == ' ') title.pop_back();
  EXPECT_EQ(ParamRowText(box, 0, false), title);
  EXPECT_EQ(ParamRowText(box, 0, false).substr(0, 9), "1/16-Note");
  box.quantize = -50;  // below the last template
  EXPECT_EQ(ParamRowText(box, 0, false).substr(0, 10), "1/192-Note");
}

TEST_F(QuantizeFieldTest, TypedValuesAndSteps) {
  int32_t value = 0;
  ASSERT_TRUE(QuantizeFieldEntry("16", &value));
  EXPECT_EQ(value, -6);
  EXPECT_FALSE(QuantizeFieldEntry("no such grid", &value));
  EXPECT_EQ(QuantizeStep(-6, 1), -7);
  EXPECT_EQ(QuantizeStep(-6, -1), -5);
  EXPECT_EQ(QuantizeStep(0, -1), 0);  // the first stays
  // Past the last built-in template comes the first sequence by name.
  const int32_t groove = NewSequence();
  std::memcpy(GetSeq(groove) + SeqField::Name, "Groove A", 9);
  EXPECT_EQ(QuantizeStep(-34, 1), groove);
}

TEST_F(QuantizeFieldTest, TheCallbackReadsAndStoresTheValue) {
  uint8_t data[2] = {};
  ParamDesc d;
  d.flags = kFieldCallback;
  d.callback = QuantizeFieldCallback;
  QuantizeFieldCallback(130, -10, 0, &d, data);
  EXPECT_EQ(QuantizeFieldCallback(129, 0, 0, &d, data), -10);
  EXPECT_EQ(QuantizeFieldCallback(133, 0, 0, &d, data), -34);
  EXPECT_EQ(QuantizeFieldCallback(134, 0, 0, &d, data), static_cast<int32_t>(QuantizePopupValues().size()) - 1);
  EXPECT_EQ(QuantizeFieldCallback(139, 0, 0, &d, data), 1);
}

}  // namespace
