/* Preloaded into MAINTQZ by scripts/benchmark.sh. The program tells
 * qz_pause_requested the length of every pause it asks for (a weak symbol in
 * platform/posix/clock.cpp, resolved only when a library such as this one defines
 * it). This library adds the lengths up, which costs the program nothing it
 * could measure, and when the program ends writes "COUNT TOTAL_MS" to the
 * file descriptor named by QZ_PAUSE_LOG_FD. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static uint64_t pause_count, pause_total_ms;

void qz_pause_requested(uint32_t ms) {
  ++pause_count;
  pause_total_ms += ms;
}

__attribute__((destructor)) static void report_pauses(void) {
  const char* fd = getenv("QZ_PAUSE_LOG_FD");
  if (!fd) return;
  char line[64];
  const int n = snprintf(line, sizeof line, "%llu %llu\n", (unsigned long long)pause_count,
                         (unsigned long long)pause_total_ms);
  if (n > 0 && write(atoi(fd), line, (size_t)n) < 0) perror("pause_log");
}
