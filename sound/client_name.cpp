/*
 * Holds the client name in a function-local static, taken from the program's short name on first
 * use.
 */
#include "sound/client_name.h"

#include <cerrno>
#include <string>

namespace {

std::string& clientName() {
  static std::string name = program_invocation_short_name;
  return name;
}

}  // namespace

void fsoundSetClientName(const char* name) {
  clientName() = name;
}

const char* fsoundClientName() {
  return clientName().c_str();
}
