#include "store/RodoRuveItem.h"

#include <gtest/gtest.h>

TEST(RodoRuveItem, Defaults) {
    CRodoRuveItem item;
    EXPECT_TRUE(item.Name.isEmpty());
}
