#pragma once

// The line that stands in the driver list of an output that offers no driver:
// what was not found for it, and what to try.
const char* noDriverText(int output);
