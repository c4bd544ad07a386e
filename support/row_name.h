#pragma once

#include <gtest/gtest.h>

#include <string>

// Names each row of a parameterised test by its `name` field, so that the
// test list reads as sentences: INSTANTIATE_TEST_SUITE_P(..., RowName()).
struct RowName {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return std::string(info.param.name);
  }
};
