// qz-docgen: a build tool that makes documentation from docs/exit-status.tsv.
//
//   qz-docgen man TABLE VERSION SOURCE.scd OUT.scd
//       writes the manual page source ready for scdoc (its EXIT STATUS
//       section filled in from the table, its title line given the version)
//   qz-docgen markdown TABLE [PROGRAM...]
//       prints the Markdown table
//   qz-docgen refresh TABLE FILE.md...
//       rewrites the exit-status sections of Markdown files in place
//   qz-docgen check TABLE FILE.md...
//       exits 1, naming the file, when a section differs from the table
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "docs/docgen.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
  // Written beside the target and renamed over it: the file is whole or old.
  const std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + temp);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0)
    throw std::runtime_error("cannot rename " + temp);
}

int Usage() {
  std::cerr << "usage: qz-docgen man TABLE VERSION SOURCE.scd OUT.scd\n"
               "       qz-docgen markdown TABLE [PROGRAM...]\n"
               "       qz-docgen refresh TABLE FILE.md...\n"
               "       qz-docgen check TABLE FILE.md...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return Usage();
  try {
    const auto rows = qz::docs::LoadExitStatusTable(args[1]);
    const std::string& command = args[0];
    if (command == "man" && args.size() == 5) {
      WriteText(args[4], qz::docs::PrepareManPage(ReadText(args[3]), rows, args[2]));
      return 0;
    }
    if (command == "markdown") {
      std::cout << qz::docs::MarkdownExitStatus(rows, {args.begin() + 2, args.end()});
      return 0;
    }
    if ((command == "refresh" || command == "check") && args.size() > 2) {
      int status = 0;
      for (size_t i = 2; i < args.size(); ++i) {
        const std::string old = ReadText(args[i]);
        const std::string now = qz::docs::RefreshMarkdownSections(old, rows);
        if (now == old) continue;
        if (command == "refresh") {
          WriteText(args[i], now);
          std::cout << "qz-docgen: refreshed " << args[i] << "\n";
        } else {
          std::cerr << "qz-docgen: the exit-status table in " << args[i] << " differs from "
                    << args[1] << "\n";
          status = 1;
        }
      }
      return status;
    }
    return Usage();
  } catch (const std::exception& e) {
    std::cerr << "qz-docgen: " << e.what() << "\n";
    return 1;
  }
}
