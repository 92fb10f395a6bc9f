/* libmikmod in-process: the software mixer of its raw and no-sound drivers rendering the first
 * SECONDS seconds of a module PASSES times into memory at 8,000 Hz, 8-bit mono, without
 * interpolation or noise reduction.
 *   mikmod_render MODULE SECONDS PASSES */
#include <mikmod.h>

#include "peer_common.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int rate = 8000, seconds = atoi(argv[2]), passes = atoi(argv[3]);
  MikMod_RegisterDriver(&drv_nos);
  MikMod_RegisterAllLoaders();
  md_mixfreq = rate;
  md_mode = DMODE_SOFT_MUSIC;  /* 8 bits, mono, no interpolation */
  if (MikMod_Init("") != 0) return 1;
  size_t size;
  unsigned char* bytes = ReadWholeFile(argv[1], &size);
  MODULE* module = Player_LoadMem((const char*)bytes, (int)size, 4, 0);
  if (module == NULL) return 1;
  module->wrap = 1;
  module->loop = 1;
  enum { kChunk = 4096 };
  static SBYTE out[kChunk];
  const size_t samples = (size_t)rate * seconds;
  const double start = Seconds();
  for (int pass = 0; pass < passes; ++pass) {
    Player_Start(module);
    Player_SetPosition(0);
    for (size_t done = 0; done < samples;) {
      const size_t want = samples - done < kChunk ? samples - done : kChunk;
      done += VC_WriteBytes(out, (ULONG)want);
    }
    Player_Stop();
  }
  printf("%zu %.9f\n", samples * passes, Seconds() - start);
  Player_Free(module);
  MikMod_Exit();
  return 0;
}
