# Test sources left out of the Windows build: POSIX by nature, every case of
# each. A test file of which only some cases are POSIX by nature keeps those
# cases behind `#ifndef _WIN32` instead (with a comment saying why), and runs
# on both; the built programs run as child processes on both through
# testing/child_process.h.
set(QZ_POSIX_ONLY_TESTS
  # Pseudo-terminals, signals, users and owners, mode bits, rlimits, old
  # modification times set by utimensat
  config/tests/qzconfig_pty_test.cpp
  player/tests/password_pty_test.cpp
  platform/tests/process_test.cpp
  tests/signals_test.cpp
  tests/ownership_test.cpp
  tests/daily_check_test.cpp
  tests/error_lines_test.cpp
  tests/nothing_hangs_test.cpp
  tests/terminal_kinds_test.cpp
  # strace records the programs' system calls
  tests/flush_order_test.cpp
  # Debian's chromium, started headless (as root with --no-sandbox)
  view/tests/chromium_test.cpp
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
