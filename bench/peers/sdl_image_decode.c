/* SDL2_image in-process: decodes a picture file held in memory PASSES times into an SDL surface
 * of pixels.
 *   sdl_image_decode PICTURE PASSES */
#include <SDL2/SDL_image.h>

#include "peer_common.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int passes = atoi(argv[2]);
  size_t size;
  unsigned char* bytes = ReadWholeFile(argv[1], &size);
  const double start = Seconds();
  for (int pass = 0; pass < passes; ++pass) {
    SDL_Surface* surface = IMG_Load_RW(SDL_RWFromConstMem(bytes, (int)size), 1);
    if (surface == NULL) {
      fprintf(stderr, "%s: %s\n", argv[1], IMG_GetError());
      return 1;
    }
    SDL_FreeSurface(surface);
  }
  printf("%d %.9f\n", passes, Seconds() - start);
  return 0;
}
