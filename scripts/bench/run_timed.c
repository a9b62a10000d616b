/* run_timed OUT [--preload LIB] COMMAND [ARG...]
 *
 * Runs COMMAND (standard input and output as given) and writes one line to
 * the file OUT: the wall time from just before the start to just after the
 * end in nanoseconds (monotonic clock), the user and system CPU time of the
 * command in microseconds and its peak resident memory in KiB (the kernel's
 * own accounting of the child, from wait4), and its exit status (128 + the
 * signal when a signal ended it). Exits with the command's status. With
 * --preload, LIB is preloaded into the command only. */
#define _GNU_SOURCE
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static long long ns_of(const struct timespec* t) {
  return (long long)t->tv_sec * 1000000000LL + t->tv_nsec;
}
static long long us_of(const struct timeval* t) {
  return (long long)t->tv_sec * 1000000LL + t->tv_usec;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: run_timed OUT [--preload LIB] COMMAND [ARG...]\n");
    return 2;
  }
  const char* out = argv[1];
  int first = 2;
  char** env = environ;
  if (strcmp(argv[2], "--preload") == 0 && argc >= 5) {
    size_t n = 0;
    while (environ[n]) ++n;
    env = calloc(n + 2, sizeof *env);
    if (!env) return 2;
    size_t k = 0;
    for (size_t i = 0; i < n; ++i)
      if (strncmp(environ[i], "LD_PRELOAD=", 11) != 0) env[k++] = environ[i];
    static char preload[4096];
    snprintf(preload, sizeof preload, "LD_PRELOAD=%s", argv[3]);
    env[k++] = preload;
    env[k] = NULL;
    first = 4;
  }

  struct timespec t0, t1;
  pid_t pid;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  const int rc = posix_spawnp(&pid, argv[first], NULL, NULL, argv + first, env);
  if (rc != 0) {
    fprintf(stderr, "run_timed: %s: %s\n", argv[first], strerror(rc));
    return 127;
  }
  int status = 0;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) < 0) {
    perror("run_timed: wait4");
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &t1);

  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  FILE* f = fopen(out, "w");
  if (!f) {
    perror(out);
    return 2;
  }
  fprintf(f, "%lld %lld %lld %ld %d\n", ns_of(&t1) - ns_of(&t0), us_of(&ru.ru_utime),
          us_of(&ru.ru_stime), ru.ru_maxrss, code);
  if (fclose(f) != 0) {
    perror(out);
    return 2;
  }
  return code;
}
