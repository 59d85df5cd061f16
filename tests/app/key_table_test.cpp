// The key table's colouring row, made from the colouring table.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/KeyTable.h"

TEST(KeyTable, TheColouringRowNamesEveryModeWithItsKey) {
    const std::vector<KeyBinding>& table = KeyTable();
    const auto row = std::find_if(table.begin(), table.end(),
                                  [](const KeyBinding& binding) { return binding.keys == "1 / 2 / 3 / 4 / 5"; });
    // An assertion rather than an expectation, because the row is dereferenced next.
    ASSERT_NE(row, table.end());
    EXPECT_EQ(row->effect, "colour by intensity / camera images / ground plane / height / range");
    // The index counts from zero, so this is the fifth row. Adding a key row anywhere changes the
    // total below, and one added earlier moves this index too.
    EXPECT_EQ(row - table.begin(), 4) << "after the view keys, before G";
    EXPECT_EQ(table.size(), 21u) << "with the inspection camera's rows, the point size, guides and measuring";
}
