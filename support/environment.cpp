#include "support/environment.h"

#include <algorithm>

extern char** environ;

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& defaults,
                                           const std::vector<std::string>& changes) {
  std::vector<std::string> entries = defaults;
  for (char** e = environ; *e != nullptr; ++e) {
    entries.emplace_back(*e);
  }
  entries.insert(entries.end(), changes.begin(), changes.end());
  // From the last entry back, the first of each name decides.
  std::vector<std::string> seen;
  std::vector<std::string> kept;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const std::string name = it->substr(0, it->find('='));
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
      continue;
    }
    seen.push_back(name);
    if (it->find('=') != std::string::npos) {
      kept.push_back(*it);
    }
  }
  return kept;
}
