// Where the screen's renderers send their bytes: a terminal, a pipe or a
// log file in the programs (each backend has its own), a string in tests.
#pragma once

#include <string_view>

namespace qz {

class ByteOutput {
 public:
  virtual ~ByteOutput() = default;
  // Writes everything it can and ignores failures: a closed terminal or a
  // broken pipe must not end the program.
  virtual void Write(std::string_view bytes) = 0;
  // The size of the terminal behind the output (columns and rows), when it
  // can tell; false otherwise.
  virtual bool TerminalSize(int& columns, int& rows) {
    (void)columns;
    (void)rows;
    return false;
  }
};

}  // namespace qz
