// The accuracy tool's rows are the row catalogue's: the names in order, the
// argument kinds of the call shapes, the regions (the row's rule, then its
// hard regions) and the arguments each of them draws.
#include "accuracy/rows.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/rows.h"

namespace {

// Walks the tool's rows and the catalogue's in step and compares each pair field by field.
// Argument rules are compared by behaviour: both sides draw from equally seeded generators and
// must give the same arguments. KindOf translates a call shape for that comparison, and a shape
// without its own case counts as kX.
accuracy::ArgKind KindOf(catalogue::Shape shape) {
  switch (shape) {
    case catalogue::Shape::kXY: return accuracy::ArgKind::kXY;
    case catalogue::Shape::kLdexp: return accuracy::ArgKind::kXE;
    case catalogue::Shape::kPoly: return accuracy::ArgKind::kPoly;
    default: return accuracy::ArgKind::kX;
  }
}

bool Same(const accuracy::Args& a, const catalogue::Arguments& b) {
  return a.x == b.x && a.y == b.y && a.e == b.e && a.c == b.c;
}

TEST(AccuracyRows, AreTheCatalogues) {
  const std::vector<accuracy::Row>& rows = accuracy::Rows();
  // Fatal, since the loop indexes kRows by this table's size.
  ASSERT_EQ(rows.size(), catalogue::kRowCount);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const catalogue::Row& want = catalogue::kRows[i];
    const accuracy::Row& row = rows[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(row.number, static_cast<int>(i + 1));
    EXPECT_EQ(std::string(row.name), want.name);
    EXPECT_EQ(row.kind, KindOf(want.shape));
    // Region 0 is the row's rule, so region g pairs with hard[g - 1]; a wrong count would index
    // past one of the lists.
    ASSERT_EQ(row.regions.size(), 1 + want.HardCount());
    EXPECT_EQ(std::string(row.regions[0].name), "row");
    for (std::size_t g = 0; g < row.regions.size(); ++g) {
      if (g > 0) {
        EXPECT_EQ(std::string(row.regions[g].name), want.hard[g - 1]->name);
      }
      // The seed depends on the region alone, so region 2 starts both generators at 0x4B53544E in
      // every row.
      accuracy::Lcg ours(0x4B53544Cu + static_cast<std::uint32_t>(g));
      catalogue::Generator theirs(0x4B53544Cu + static_cast<std::uint32_t>(g));
      for (int k = 0; k < 100; ++k) {
        accuracy::Args a;
        row.regions[g].draw(ours, a);
        const catalogue::Arguments b = g == 0 ? catalogue::DrawRuleExtended(*want.rule, theirs)
                                              : catalogue::DrawRegion(*want.hard[g - 1], theirs);
        // Both generators run on through the 100 draws, so consuming a different amount of
        // randomness can also surface in a later draw.
        ASSERT_TRUE(Same(a, b)) << "region " << row.regions[g].name << ", draw " << k;
      }
    }
  }
}

}  // namespace
