#pragma once

#include <cctype>
#include <string>

// Whether `line` has the shape `shape`: every '#' in the shape stands for a
// number as printf writes one (a '-', digits, then a point and digits, each
// but the digits optional), every other character for itself.
inline bool fitsShape(const std::string& line, const std::string& shape) {
  size_t at = 0;
  const auto digits = [&] {
    const size_t start = at;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
      ++at;
    }
    return at > start;
  };
  for (const char c : shape) {
    if (c != '#') {
      if (at >= line.size() || line[at] != c) {
        return false;
      }
      ++at;
      continue;
    }
    if (at < line.size() && line[at] == '-') {
      ++at;
    }
    if (!digits()) {
      return false;
    }
    if (at < line.size() && line[at] == '.') {
      ++at;
      if (!digits()) {
        return false;
      }
    }
  }
  return at == line.size();
}

// The number at the start of `line`, or -1 when it starts with none.
inline int leadingNumber(const std::string& line) {
  size_t at = 0;
  int value = 0;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) &&
         value < 100000000) {
    value = value * 10 + (line[at++] - '0');
  }
  return at > 0 ? value : -1;
}
