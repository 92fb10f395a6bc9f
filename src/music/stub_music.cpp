// Placeholder until the music lands; deleted by it.
#include "music/music_control.h"
#include "music/sound_blaster_access.h"
namespace music {
std::uint16_t DetectSoundBlaster() { return 0; }
void WriteDsp(std::uint8_t) {}
void InitMusic() {}
std::uint8_t PlayModule(const platform::String255&, std::uint16_t, std::uint16_t) { return 1; }
void StopMusic() {}
}  // namespace music
