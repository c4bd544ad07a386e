#pragma once

#include <string>
#include <vector>

// The test's own environment over `defaults` and under `changes`: a later
// NAME=value entry overrides an earlier one of the same name, and a bare NAME
// in `changes` removes the variable.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& defaults,
                                           const std::vector<std::string>& changes);

// Puts NAME=value entries into the test's own environment, for the library
// calls the test makes itself (a server's clients reach that server).
void useEnvironment(const std::vector<std::string>& entries);
