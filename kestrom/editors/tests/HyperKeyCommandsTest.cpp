// The key commands of the hyper editor's definitions.
#include <gtest/gtest.h>

#include <string>

#include "kestrom/editors/HyperWindow.h"
#include "kestrom/shell/KeyCommands.h"

namespace {

TEST(HyperKeyCommands, TheNumbersRunTheDrumMenusCommands) {
  const struct {
    int number;
    KeyCommandHandler handler;
    const char* name;
  } keys[] = {{650, CreateDefinitionCommand, "Create Event Definition"},
              {651, DeleteDefinitionCommand, "Delete Event Definition"},
              {654, CopyDefinitionCommand, "Copy Event Definition"},
              {655, PasteDefinitionCommand, "Paste Event Definition"},
              {656, SelectAllDefinitionsCommand, "Select All Event Definitions"}};
  for (const auto& k : keys) {
    int category = -1;
    const KeyCommand* c = FindKeyCommand(k.number, &category);
    ASSERT_NE(c, nullptr) << k.number;
    EXPECT_EQ(c->handler, k.handler) << k.number;
    EXPECT_EQ(KeyCommandName(*c), k.name);
    // In the category of the sequence editors, which takes the hyper window.
    EXPECT_EQ(KeyCommandCategories()[static_cast<size_t>(category)].classFilter, 126) << k.number;
  }
}

}  // namespace
