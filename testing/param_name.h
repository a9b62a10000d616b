// Names for the cases of a parameterised test, made from what the case's
// PrintTo shows: letters and digits kept, every other run of characters one
// '_' ("age 7 is still lying" gives age_7_is_still_lying). ctest lists the
// cases by these names, and a failure shows the case as PrintTo prints it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace qz {

struct PrintedName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    const std::string shown = ::testing::PrintToString(info.param);
    std::string name;
    for (const char c : shown) {
      if (std::isalnum(static_cast<unsigned char>(c)) != 0)
        name += c;
      else if (c == '-' && name.empty())
        name += "minus_";
      else if (!name.empty() && name.back() != '_')
        name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? std::to_string(info.index) : name;
  }
};

}  // namespace qz
