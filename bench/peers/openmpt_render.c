/* libopenmpt in-process: renders the first SECONDS seconds of a module PASSES times into memory
 * at 8,000 Hz mono, nearest-neighbour (filter length 1). libopenmpt renders 16 bits at least.
 *   openmpt_render MODULE SECONDS PASSES */
#include <libopenmpt/libopenmpt.h>
#include <stdint.h>

#include "peer_common.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int rate = 8000, seconds = atoi(argv[2]), passes = atoi(argv[3]);
  size_t size;
  unsigned char* bytes = ReadWholeFile(argv[1], &size);
  openmpt_module* module = openmpt_module_create_from_memory2(
      bytes, size, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
  if (module == NULL) return 1;
  openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
  openmpt_module_set_repeat_count(module, -1);
  enum { kChunk = 4096 };
  int16_t out[kChunk];
  const size_t samples = (size_t)rate * seconds;
  const double start = Seconds();
  for (int pass = 0; pass < passes; ++pass) {
    openmpt_module_set_position_seconds(module, 0.0);
    for (size_t done = 0; done < samples;) {
      const size_t want = samples - done < kChunk ? samples - done : kChunk;
      const size_t got = openmpt_module_read_mono(module, rate, want, out);
      if (got == 0) break;
      done += got;
    }
  }
  printf("%zu %.9f\n", samples * passes, Seconds() - start);
  openmpt_module_destroy(module);
  return 0;
}
