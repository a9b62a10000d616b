# Test sources left out of the Windows build, each for a reason of its own.
# A test file that only some of whose cases are POSIX by nature keeps those
# cases behind `#ifndef _WIN32` instead, and runs on both.
set(QZ_POSIX_ONLY_TESTS
  # POSIX by nature: pseudo-terminals, signals, users and owners, mode bits,
  # rlimits, old modification times set by utimensat
  config/tests/qzconfig_pty_test.cpp
  platform/tests/process_test.cpp
  tests/signals_test.cpp
  tests/ownership_test.cpp
  tests/daily_check_test.cpp
  tests/error_lines_test.cpp
  # They run the built programs through the child runner
  # (platform/testing/child_process.h), which has no Windows twin yet
  convert/tests/program_test.cpp
  maint/tests/e2e_test.cpp
  tests/bad_input_test.cpp
  tests/many_nodes_test.cpp
  tests/usage_test.cpp
  view/tests/program_test.cpp
)

# Removes the sources named above from the list in `var` in a Windows build.
function(qz_drop_posix_only_tests var)
  if(NOT WIN32)
    return()
  endif()
  set(kept)
  foreach(src ${${var}})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    if(NOT rel IN_LIST QZ_POSIX_ONLY_TESTS)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()
