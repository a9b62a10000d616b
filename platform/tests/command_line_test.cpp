/*
 * Checks that UsageRequestOf decides by the first argument alone and matches it whole and case for
 * case: "--help DEBUG" asks for help, while "X --help", "--HELP" and "--help " with a trailing
 * blank do not.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz {
namespace {

TEST(UsageRequestTest, OnlyAnExactFirstArgumentAsksForUsageOrVersion) {
  struct Case {
    std::vector<std::string> args;
    UsageRequest want;
  };
  const Case cases[] = {
      {{}, UsageRequest::None},
      {{"--help"}, UsageRequest::Help},
      {{"-h"}, UsageRequest::Help},
      {{"-?"}, UsageRequest::Help},
      {{"/?"}, UsageRequest::Help},
      {{"--help", "DEBUG"}, UsageRequest::Help},
      {{"--version"}, UsageRequest::Version},
      {{"X"}, UsageRequest::None},
      {{"--HELP"}, UsageRequest::None},
      {{"-help"}, UsageRequest::None},
      {{"--help "}, UsageRequest::None},
      {{"X", "--help"}, UsageRequest::None},
      {{""}, UsageRequest::None},
  };
  for (const Case& c : cases) {
    // An empty list has no front() to print, so the message names it separately.
    EXPECT_EQ(UsageRequestOf(c.args), c.want) << (c.args.empty() ? "(none)" : c.args.front());
  }
}

}  // namespace
}  // namespace qz
