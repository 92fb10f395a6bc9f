/* Shared by the peer programs of bench/compare.sh: reading a whole file and the process's CPU
 * clock (CPU time, not wall time, so that a loaded machine does not change a verdict).
 * Each peer repeats its work PASSES times in one process and prints "UNITS SECONDS": the units of
 * work done in all passes (samples, pictures) and the seconds they took, so that compare.sh can
 * take one pass's instructions as the difference between two pass counts. */
#ifndef PEER_COMMON_H
#define PEER_COMMON_H

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static unsigned char* ReadWholeFile(const char* path, size_t* size) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) {
    perror(path);
    exit(2);
  }
  fseek(file, 0, SEEK_END);
  *size = (size_t)ftell(file);
  fseek(file, 0, SEEK_SET);
  unsigned char* bytes = malloc(*size);
  if (bytes == NULL || fread(bytes, 1, *size, file) != *size) {
    fprintf(stderr, "%s: cannot read\n", path);
    exit(2);
  }
  fclose(file);
  return bytes;
}

static double Seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

#endif
