// One plug-in format of a test that runs in both: its name labels the test case, its path is the built plug-in.
#pragma once

#include <ostream>
#include <string>

namespace kvhost {

struct Format {
  const char* name;
  std::string path;
};

// googletest prints the format's name instead of the record's bytes.
inline void PrintTo(const Format& format, std::ostream* os) { *os << format.name; }

}  // namespace kvhost
