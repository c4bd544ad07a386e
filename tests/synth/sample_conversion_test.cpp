/*
 * Checks that toSample16 turns a float into a 16-bit sample by dropping the fraction toward zero
 * and then wrapping the integer part modulo 65536 into the signed range, with infinities and NaN
 * giving silence. Each ConversionCase row is one input and its expected sample, and the
 * parameterized test runs once per row.
 */
#include "synth/sample_conversion.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/row_name.h"

namespace {

struct ConversionCase {
  const char* name;
  float value;
  int16_t sample;
};

class SampleConversionTest : public testing::TestWithParam<ConversionCase> {};

// A failure prints the input float. For example, 40000 truncates to 40000, which wraps to 40000 -
// 65536 = -25536.
TEST_P(SampleConversionTest, TruncatesThenWrapsModulo65536) {
  EXPECT_EQ(toSample16(GetParam().value), GetParam().sample) << GetParam().value;
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// Rows are named from their name field by RowName. -0.7 shows that truncation goes toward zero
// rather than down. -32769.5 truncates to -32769, which wraps up to -32769 + 65536 = 32767.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleConversionTest,
    testing::Values(
        ConversionCase{"JustBelow32768Gives32767", 32767.9f, 32767},
        ConversionCase{"MinusPoint7Gives0", -0.7f, 0},
        ConversionCase{"Plus40000WrapsToMinus25536", 40000.0f, -25536},
        ConversionCase{"Minus40000WrapsTo25536", -40000.0f, 25536},
        ConversionCase{"Plus100000WrapsToMinus31072", 100000.0f, -31072},
        ConversionCase{"BelowMinus32769WrapsTo32767", -32769.5f, 32767},
        ConversionCase{"Minus32768Stays", -32768.0f, -32768},
        ConversionCase{"Plus65536WrapsTo0", 65536.0f, 0},
        // Past the 32-bit range the true integer part still wraps:
        // 2^31 + 65536 * 3 + 5 is not a float, so take exact ones.
        ConversionCase{"TwoToThe31WrapsTo0", 2147483648.0f, 0},                // 2^31
        ConversionCase{"MinusTwoToThe31WrapsTo0", -2147483648.0f, 0},          // -2^31
        ConversionCase{"TwoToThe31PlusTwoToThe16WrapsTo0", 2147549184.0f, 0},  // 2^31 + 2^16
        ConversionCase{"ThreeBillionWrapsTo24064", 3000000000.0f, 24064},      // mod 65536 = 24064
        ConversionCase{"MinusThreeBillionWrapsToMinus24064", -3000000000.0f, -24064},
        ConversionCase{"TenToThe30WrapsTo0", 1e30f, 0},  // a multiple of 2^16
        ConversionCase{"TheLargestFloatWrapsTo0", std::numeric_limits<float>::max(), 0},
        // No integer part at all: silence.
        ConversionCase{"InfinityIsSilent", kInf, 0},
        ConversionCase{"MinusInfinityIsSilent", -kInf, 0},
        ConversionCase{"NaNIsSilent", std::numeric_limits<float>::quiet_NaN(), 0}),
    RowName());

}  // namespace
