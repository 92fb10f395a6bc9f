// The two modules of the demo disk, written as a score with the helpers of song_writing.h.
//
// "Aufbruch" (mod1.mod): A minor, 125 beats a minute (speed 6). Bass, drums, chords of detuned
// saws and a pulse lead; the verse runs Am F C G, the bridge Dm Am F G and Dm Am F E. About 100
// seconds, then it starts again after the intro.
//
// "Abendstimmung" (mod2.mod): F major, 94 beats a minute (speed 8). A round bass, soft drums,
// seventh chords of an electric piano and a flute; Fmaj7 Dm7 Gm7 C7, then Bbmaj7 Am7 Gm7 C7 and a
// bridge Dm7 Am7 Bbmaj7 C7. About 75 seconds, then it starts again.
//
// Channels: 1 bass, 2 drums, 3 chords, 4 melody.

#include <stdexcept>

#include "authoring/synth.h"
#include "demo_disk/demo_disk.h"
#include "demo_disk/song_writing.h"

namespace demo_disk {
namespace {

using authoring::MakeModSample;
using authoring::Module;

constexpr int kBass = 1, kDrums = 2, kChords = 3, kMelody = 4;
constexpr std::size_t kMaxModuleBytes = 120'000;

Bytes Finish(const Module& module) {
  Bytes file = authoring::EncodeMod(module);
  if (file.size() > kMaxModuleBytes) throw std::runtime_error(module.title + " is too large");
  return file;
}

// --- Aufbruch ------------------------------------------------------------------------------

enum FirstSongSample {
  BassS = 1,
  KickS,
  SnareS,
  HatS,
  OpenHatS,
  PadMajorS,
  PadMinorS,
  LeadS,
  BellS
};

const std::vector<DrumHit> kFirstKit = {
    {'K', KickS, 64}, {'S', SnareS, 56}, {'s', SnareS, 28},
    {'H', HatS, 34},  {'h', HatS, 18},   {'O', OpenHatS, 30},
};
const std::vector<int> kPads = {PadMajorS, PadMinorS};
const std::vector<BassStep> kDrivingBass = {{0, 'R'},  {3, 'R'},  {6, 'O'}, {8, 'R'},
                                            {11, 'R'}, {13, 'F'}, {14, 'O'}};
const std::vector<int> kRisingFigure = {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1, 2, 3};

constexpr std::string_view kVerse = "Am F C G";
constexpr std::string_view kBridge = "Dm Am F G";
constexpr std::string_view kBridgeTurn = "Dm Am F E";

constexpr std::string_view kBeat =
    "K.H.S.H.K.HKS.HH"
    "K.H.S.H.K.HKS.HH"
    "K.H.S.H.K.HKS.HH"
    "K.H.S.H.K.S.SsSS";

ModPattern Band(std::string_view chords, std::string_view melody) {
  ModPattern p{};
  WriteBass(p, kBass, BassS, chords, kDrivingBass);
  WriteDrums(p, kDrums, kFirstKit, kBeat);
  WriteChords(p, kChords, kPads, chords, {0});
  WriteMelody(p, kMelody, LeadS, melody);
  return p;
}

std::vector<ModPattern> FirstSongPatterns() {
  std::vector<ModPattern> patterns;
  {  // 0: intro, chords and bells
    ModPattern p{};
    WriteChords(p, kChords, kPads, kVerse, {0});
    WriteArpeggio(p, kMelody, BellS, kVerse, kRisingFigure, 30);
    WriteDrums(p, kDrums, kFirstKit,
               "..h...h...h...h."
               "..h...h...h...h."
               "..h...h...h...h."
               "..h...h...h.h.hO");
    PutEffect(p, 0, kBass, authoring::kSetSpeed, 6);
    patterns.push_back(p);
  }
  {  // 1: the bass and a four-to-the-floor kick join
    ModPattern p{};
    WriteChords(p, kChords, kPads, kVerse, {0});
    WriteArpeggio(p, kMelody, BellS, kVerse, kRisingFigure, 34);
    WriteBass(p, kBass, BassS, kVerse, {{0, 'R'}, {6, 'R'}, {8, 'O'}, {12, 'R'}});
    WriteDrums(p, kDrums, kFirstKit,
               "K.h.K.h.K.h.K.h."
               "K.h.K.h.K.h.K.h."
               "K.h.K.h.K.h.K.h."
               "K.h.K.h.K.S.SSSS");
    patterns.push_back(p);
  }
  // 2, 3: the verse and its answer
  patterns.push_back(Band(kVerse,
                          "A-2:4 C-3:2 E-3:2 D-3:4 C-3:2 B-2:2 "
                          "C-3:6 A-2:2 F-2:4 A-2:4 "
                          "G-2:4 C-3:2 E-3:2 G-3:4 E-3:2 D-3:2 "
                          "D-3:8 B-2:4 G-2:4"));
  patterns.push_back(Band(kVerse,
                          "A-2:2 C-3:2 E-3:4 A-3:4 G-3:2 E-3:2 "
                          "F-3:4 E-3:2 D-3:2 C-3:4 A-2:4 "
                          "G-2:2 A-2:2 C-3:4 E-3:2 D-3:2 C-3:4 "
                          "B-2:4 D-3:4 G-3:8"));
  // 4, 5: the bridge, the second time turning on E towards the verse
  patterns.push_back(Band(kBridge,
                          "F-3:8 E-3:4 D-3:4 "
                          "C-3:8 E-3:8 "
                          "A-3:6 G-3:2 F-3:4 E-3:4 "
                          "D-3:8 B-2:4 D-3:4"));
  patterns.push_back(Band(kBridgeTurn,
                          "F-3:4 A-3:4 G-3:4 F-3:4 "
                          "E-3:8 C-3:4 A-2:4 "
                          "C-3:4 F-3:4 A-3:4 G-3:4 "
                          "G#2:8 B-2:4 E-3:4"));
  {  // 6: break, bells over the chords, hi-hats only
    ModPattern p{};
    WriteChords(p, kChords, kPads, kVerse, {0});
    WriteArpeggio(p, kMelody, BellS, kVerse, {0, 2, 4, 2, 1, 3, 5, 3, 0, 2, 4, 2, 1, 3, 5, 6}, 38);
    WriteBass(p, kBass, BassS, kVerse, {{0, 'R'}, {8, 'R'}, {14, 'F'}});
    WriteDrums(p, kDrums, kFirstKit,
               "h.h.h.h.h.h.h.hO"
               "h.h.h.h.h.h.h.hO"
               "h.h.h.h.h.h.h.hO"
               "K.h.S.h.K.S.SSSS");
    patterns.push_back(p);
  }
  {  // 7: long lead notes over bells on the chord channel
    ModPattern p{};
    WriteBass(p, kBass, BassS, kVerse, kDrivingBass);
    WriteDrums(p, kDrums, kFirstKit, kBeat);
    WriteArpeggio(p, kChords, BellS, kVerse, kRisingFigure, 30);
    WriteMelody(p, kMelody, LeadS, "E-3:12 C-3:4 F-3:12 A-3:4 G-3:12 E-3:4 D-3:8 G-3:8");
    PutEffect(p, 63, kBass, authoring::kPositionJump, 2);
    patterns.push_back(p);
  }
  return patterns;
}

// --- Abendstimmung -------------------------------------------------------------------------

enum SecondSongSample {
  RoundBassS = 1,
  SoftKickS,
  RimS,
  ShakerS,
  PianoMajor7S,
  PianoMinor7S,
  Piano7S,
  FluteS
};

const std::vector<DrumHit> kSecondKit = {
    {'K', SoftKickS, 56}, {'S', RimS, 40}, {'s', RimS, 20}, {'H', ShakerS, 26}, {'h', ShakerS, 14},
};
// Indexed by chord quality: major, minor, dominant 7, major 7, minor 7.
const std::vector<int> kPianos = {PianoMajor7S, PianoMinor7S, Piano7S, PianoMajor7S, PianoMinor7S};
const std::vector<BassStep> kWalkingBass = {{0, 'R'}, {6, 'F'}, {8, 'O'}, {12, 'R'}, {14, 'A'}};
const std::vector<int> kPianoRows = {0, 6, 10};

constexpr std::string_view kHome = "Fmaj7 Dm7 Gm7 C7";
constexpr std::string_view kAway = "Bbmaj7 Am7 Gm7 C7";
constexpr std::string_view kBridgeSecond = "Dm7 Am7 Bbmaj7 C7";
constexpr std::string_view kSoftBeat =
    "K.h.S.hhK.hKS.hh"
    "K.h.S.hhK.hKS.hh"
    "K.h.S.hhK.hKS.hh"
    "K.h.S.hhK.s.SsSs";

ModPattern Lounge(std::string_view chords, std::string_view melody) {
  ModPattern p{};
  WriteBass(p, kBass, RoundBassS, chords, kWalkingBass);
  WriteDrums(p, kDrums, kSecondKit, kSoftBeat);
  WriteChords(p, kChords, kPianos, chords, kPianoRows);
  if (!melody.empty()) WriteMelody(p, kMelody, FluteS, melody);
  return p;
}

std::vector<ModPattern> SecondSongPatterns() {
  std::vector<ModPattern> patterns;
  {  // 0: intro of two bars without the flute
    ModPattern p = Lounge(kHome, "");
    PutEffect(p, 0, kMelody, authoring::kSetSpeed, 8);
    PutEffect(p, 2 * kRowsPerBar - 1, kBass, authoring::kPatternBreak, 0);
    patterns.push_back(p);
  }
  patterns.push_back(Lounge(kHome,
                            "A-2:6 C-3:2 E-3:4 D-3:2 C-3:2 "
                            "D-3:8 F-3:4 A-3:4 "
                            "G-3:6 F-3:2 D-3:4 A#2:4 "
                            "C-3:8 A#2:4 G-2:4"));
  patterns.push_back(Lounge(kAway,
                            "D-3:4 F-3:4 A-3:6 G-3:2 "
                            "E-3:8 C-3:4 E-3:4 "
                            "F-3:4 D-3:4 A#2:4 D-3:4 "
                            "E-3:8 r:4 C-3:4"));
  patterns.push_back(Lounge(kBridgeSecond,
                            "F-3:4 E-3:2 D-3:2 A-2:8 "
                            "C-3:4 E-3:4 G-3:8 "
                            "F-3:6 E-3:2 D-3:4 C-3:4 "
                            "D-3:4 E-3:4 G-3:8"));
  {  // 4: ending on F, the last bars fading, then back to the start
    ModPattern p = Lounge(kHome, "A-3:8 G-3:8 F-3:8 D-3:8 D-3:8 A#2:8 C-3:16");
    PutEffect(p, 63, kBass, authoring::kPositionJump, 0);
    FadeOut(p, 52, 1);
    patterns.push_back(p);
  }
  return patterns;
}

}  // namespace

Bytes FirstSong() {
  Module module;
  module.title = "Aufbruch";
  module.samples = {
      MakeModSample("Zupfbass", authoring::PluckedBass(64, 0.45, 12), 64),
      MakeModSample("Kick", authoring::Kick(160, 48, 0.28), 64),
      MakeModSample("Snare", authoring::Snare(0.22, 0.7), 60),
      MakeModSample("Hi-Hat", authoring::HiHat(0.06), 40),
      MakeModSample("Offene Hi-Hat", authoring::HiHat(0.30), 36),
      MakeModSample("Flaeche Dur", authoring::ChordPad(32, {4, 5, 6}, 0.25, 0.5), 30),
      MakeModSample("Flaeche Moll", authoring::ChordPad(32, {10, 12, 15}, 0.25, 0.5), 30),
      MakeModSample("Puls", authoring::PulseLead(32, 0.25, 7), 46),
      MakeModSample("Glocke", authoring::Bell(32, 0.6), 40),
  };
  module.patterns = FirstSongPatterns();
  module.order = {0, 1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 7};
  return Finish(module);
}

Bytes SecondSong() {
  Module module;
  module.title = "Abendstimmung";
  module.samples = {
      MakeModSample("Rundbass", authoring::PluckedBass(64, 0.6, 4), 64),
      MakeModSample("Kick", authoring::Kick(110, 45, 0.3), 56),
      MakeModSample("Rimshot", authoring::Snare(0.12, 0.45), 40),
      MakeModSample("Shaker", authoring::HiHat(0.08), 26),
      MakeModSample("Piano maj7", authoring::ChordPiano(32, {8, 10, 12, 15}), 34),
      MakeModSample("Piano m7", authoring::ChordPiano(32, {10, 12, 15, 18}), 34),
      MakeModSample("Piano 7", authoring::ChordPiano(32, {20, 25, 30, 36}), 34),
      MakeModSample("Floete", authoring::FluteLead(32), 48),
  };
  module.patterns = SecondSongPatterns();
  module.order = {0, 1, 2, 3, 1, 2, 3, 4};
  return Finish(module);
}

}  // namespace demo_disk
