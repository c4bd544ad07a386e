/*
 * Builds environment lists as text: the merge lines up defaults, the process's own entries and
 * changes, then walks them from the end so that each name's last entry decides.
 */
#include "support/environment.h"

#include <stdlib.h>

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
    // A bare NAME has no '=', so the whole entry is the name; it claims the name but is not kept,
    // which drops every earlier entry of it.
    const std::string name = it->substr(0, it->find('='));
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
      continue;
    }
    seen.push_back(name);
    if (it->find('=') != std::string::npos) {
      kept.push_back(*it);
    }
  }
  // Kept entries come out in reverse order.
  return kept;
}

void useEnvironment(const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    const size_t equals = entry.find('=');
    setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
  }
}
