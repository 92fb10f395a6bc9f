/* libxmp in-process: renders the first SECONDS seconds of a module PASSES times into memory at
 * 8,000 Hz, 8-bit unsigned mono, nearest-neighbour (no interpolation), no filter.
 *   xmp_render MODULE SECONDS PASSES */
#include <xmp.h>

#include "peer_common.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int rate = 8000, seconds = atoi(argv[2]), passes = atoi(argv[3]);
  size_t size;
  unsigned char* module = ReadWholeFile(argv[1], &size);
  xmp_context context = xmp_create_context();
  if (xmp_load_module_from_memory(context, module, (long)size) != 0) return 1;
  const size_t bytes = (size_t)rate * seconds;
  unsigned char* out = malloc(bytes);
  const double start = Seconds();
  for (int pass = 0; pass < passes; ++pass) {
    xmp_start_player(context, rate, XMP_FORMAT_8BIT | XMP_FORMAT_UNSIGNED | XMP_FORMAT_MONO);
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
    xmp_set_player(context, XMP_PLAYER_DSP, 0);
    xmp_play_buffer(context, out, (int)bytes, 0);
    xmp_end_player(context);
  }
  printf("%zu %.9f\n", bytes * passes, Seconds() - start);
  xmp_release_module(context);
  xmp_free_context(context);
  return 0;
}
