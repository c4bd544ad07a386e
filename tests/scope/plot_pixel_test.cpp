/*
 * Checks where plotPixel writes, using guarded surfaces. A 32-bit word lands at row times pitch
 * plus four times column, but only for rows 1 to 799 that lie inside the surface and columns
 * inside it. Nothing is written to a surface of fewer than four bytes per pixel, a null one or one
 * without pixels. Each test plots, then asks the GuardedSurface how many bytes changed and whether
 * its guards hold.
 */
#include "scope/plot_pixel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/row_name.h"
#include "tests/scope/scope_test_support.h"

namespace {

using namespace scope_test;

// Four distinct non-zero bytes, so one written pixel changes exactly four bytes, the count the
// written cases expect.
constexpr uint32_t kWord = 0x12345678;
// The ends of the int32_t range, to show that no extreme row or column gets past the bounds.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct RowCase {
  const char* name;
  int32_t y;
  bool written;
};

class PlotPixelRowTest : public testing::TestWithParam<RowCase> {};

TEST_P(PlotPixelRowTest, WritesOnlyRowsOneTo799) {
  GuardedSurface surface(kWidth, kHeight);
  plotPixel(surface.get(), 17, GetParam().y, kWord);

  if (GetParam().written) {
    EXPECT_EQ(pixelAt(surface.get(), 17, GetParam().y), kWord);
    EXPECT_EQ(surface.changedBytes(), 4u);
  } else {
    EXPECT_EQ(surface.changedBytes(), 0u);
  }
  EXPECT_TRUE(surface.guardsIntact());
}

// The cases sit on both sides of each edge (0 and 1, 799 and 800, and -1), plus the two int32_t
// extremes.
INSTANTIATE_TEST_SUITE_P(Rows, PlotPixelRowTest,
                         testing::Values(RowCase{"Row0IsNotWritten", 0, false},
                                         RowCase{"Row1IsWritten", 1, true},
                                         RowCase{"Row2IsWritten", 2, true},
                                         RowCase{"Row400IsWritten", 400, true},
                                         RowCase{"Row799IsWritten", 799, true},
                                         RowCase{"Row800IsNotWritten", 800, false},
                                         RowCase{"Row801IsNotWritten", 801, false},
                                         RowCase{"RowMinus1IsNotWritten", -1, false},
                                         RowCase{"TheLowestIntRowIsNotWritten", kMin, false},
                                         RowCase{"TheHighestIntRowIsNotWritten", kMax, false}),
                         RowName());

TEST(PlotPixelTest, ARowExpressionOfMinusAHalfTruncatesToRowZeroAndIsNotDrawn) {
  GuardedSurface surface(kWidth, kHeight);
  const double row = -0.5;
  // static_cast truncates toward zero, so a trace half a row above the top maps to row 0, which
  // the plot skips.
  const auto y = static_cast<int32_t>(row);
  EXPECT_EQ(y, 0);
  plotPixel(surface.get(), 3, y, kWord);
  EXPECT_EQ(surface.changedBytes(), 0u);
}

TEST(PlotPixelTest, WritesTheWordUnchangedAtRowTimesPitchPlusFourTimesColumn) {
  GuardedSurface surface(kWidth, kHeight);
  plotPixel(surface.get(), 639, 799, 0xF0F0F0);
  plotPixel(surface.get(), 0, 1, 0xFF00FF);
  const auto* bytes = static_cast<const unsigned char*>(surface.get()->pixels);
  uint32_t last;
  uint32_t first;
  // The offsets take the pitch as 2560, which is 640 columns of four bytes: 799 * 2560 + 2556 for
  // the last pixel, and 2560 for column 0 of row 1.
  std::memcpy(&last, bytes + 799 * 2560 + 4 * 639, 4);
  std::memcpy(&first, bytes + 2560, 4);
  EXPECT_EQ(last, 0xF0F0F0u);
  EXPECT_EQ(first, 0xFF00FFu);
  EXPECT_EQ(surface.changedBytes(), 5u);  // the non-zero bytes of the two words
}

class PlotPixelColumnTest : public testing::TestWithParam<int32_t> {};

TEST_P(PlotPixelColumnTest, AColumnOutsideTheSurfaceIsNeverWritten) {
  GuardedSurface surface(kWidth, kHeight);
  for (const int32_t y : {1, 120, 799}) {
    plotPixel(surface.get(), GetParam(), y, kWord);
  }
  EXPECT_EQ(surface.changedBytes(), 0u);
  EXPECT_TRUE(surface.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Columns, PlotPixelColumnTest,
                         testing::Values(-1, -640, 640, 641, 1000, kMin, kMax),
                         [](const testing::TestParamInfo<int32_t>& info) -> std::string {
                           const int32_t x = info.param;
                           // Negating kMin overflows int32_t, so both extremes get names of their
                           // own. The other names spell the minus sign as a word, since test names
                           // take only letters, digits and underscores.
                           if (x == kMin || x == kMax) {
                             return x == kMin ? "TheLowestIntColumn" : "TheHighestIntColumn";
                           }
                           return x < 0 ? "ColumnMinus" + std::to_string(-x)
                                        : "Column" + std::to_string(x);
                         });

TEST(PlotPixelTest, RowsBelowTheSurfaceAreNeverWrittenOnASmallSurface) {
  GuardedSurface surface(10, 20);
  // Column 9, row 19 is the last pixel of a 10 x 20 surface and is written. Rows from 20 and
  // columns from 10 then add nothing, so the surface's own size bounds the plot besides the row
  // limit.
  plotPixel(surface.get(), 9, 19, kWord);
  EXPECT_EQ(surface.changedBytes(), 4u);
  for (const int32_t y : {20, 21, 400, 799}) {
    plotPixel(surface.get(), 0, y, kWord);
  }
  for (const int32_t x : {10, 11, 639}) {
    plotPixel(surface.get(), x, 5, kWord);
  }
  EXPECT_EQ(surface.changedBytes(), 4u);
  EXPECT_TRUE(surface.guardsIntact());
}

TEST(PlotPixelTest, TheRowBoundIs800EvenOnATallerSurface) {
  // Rows 800 and 850 exist on this 900-row surface yet stay untouched.
  GuardedSurface surface(4, 900);
  plotPixel(surface.get(), 0, 799, kWord);
  plotPixel(surface.get(), 0, 800, kWord);
  plotPixel(surface.get(), 0, 850, kWord);
  EXPECT_EQ(surface.changedBytes(), 4u);
  EXPECT_EQ(pixelAt(surface.get(), 0, 799), kWord);
}

TEST(PlotPixelTest, ASurfaceOfFewerThanFourBytesPerPixelIsNeverWritten) {
  GuardedSurface surface(kWidth, kHeight, 16);
  ASSERT_EQ(surface.get()->format->BytesPerPixel, 2);
  plotPixel(surface.get(), 0, 1, kWord);
  plotPixel(surface.get(), 639, 799, kWord);
  EXPECT_EQ(surface.changedBytes(), 0u);
  EXPECT_TRUE(surface.guardsIntact());
}

// A null surface, or one without pixels, takes no point: every plot tells
// row 0 (none written), and plotPixel returns without touching memory.
TEST(PlotPixelTest, ANullSurfaceIsIgnored) {
  GuardedSurface surface(kWidth, kHeight);
  // A copy of the surface's header with only pixels set to null. Size and format stay valid, so
  // only the missing pixels can make the plot refuse.
  SDL_Surface withoutPixels = *surface.get();
  withoutPixels.pixels = nullptr;
  for (SDL_Surface* target : {static_cast<SDL_Surface*>(nullptr), &withoutPixels}) {
    for (const int32_t y : {1, 400, 799}) {
      EXPECT_EQ(PlotColumn(target, 17).plot(y, kWord), 0) << "row " << y;
      EXPECT_EQ(PlotColumn(target, 17).plot(static_cast<double>(y), kWord), 0) << "row " << y;
      plotPixel(target, 17, y, kWord);
    }
  }
  EXPECT_EQ(surface.changedBytes(), 0u);
  EXPECT_TRUE(surface.guardsIntact());
}

}  // namespace
