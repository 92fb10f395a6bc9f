#pragma once
// The one interface between the emulated PC and whatever shows it to a person (the SDL window)
// or drives it (the headless script runner, test hosts). The platform never knows which.

#include <cstdint>
#include <string_view>

#include "platform/pc/machine.h"

namespace platform {

class HostLink {
 public:
  virtual ~HostLink() = default;

  // Called by the machine when machine time reaches the time this returned last (and once after
  // SetHostLink). Delivers due input (PushKey, mouse moves and buttons, Ctrl-Break), presents a
  // frame when one is due, and may end the program through the program stop (window closed,
  // script time limit). Returns the machine time of the next wanted poll.
  virtual Ticks Poll(Ticks machineNow) = 0;

  // Real clock mode only: the host's monotonic clock in PIT ticks since the machine started.
  virtual Ticks HostNow() { return 0; }

  // Real clock mode only: sleep, or wait for host input, until the host clock reaches `hostTime`
  // at the latest. May return early when input arrived.
  virtual void SleepUntil(Ticks hostTime) { (void)hostTime; }

  // The program asks for input and finds none, or waits for a key (an input loop's idle pass).
  // Returns true when the host wants to be polled at once. The answer changes only at a poll:
  // the idle passes the machine runs for a loop (EndIdlePass) ask only once after each poll.
  virtual bool InputIdle(Ticks machineNow) {
    (void)machineNow;
    return false;
  }

  // A byte reached the sound card's converter at `machineTime` (direct output command 10h).
  // Called only when the host takes the bytes (as it says when it is installed), so that a host
  // that records none costs the timer handler no call.
  virtual void ConverterByte(Ticks machineTime, std::uint8_t value);
  bool TakesConverterBytes() const { return takesConverterBytes_; }

  // What the program leaves for the person who started it, as UTF-8 text: at a program stop the
  // console's last lines and the run-time error line. The front end decides where it shows.
  virtual void ProgramOutput(std::string_view utf8) { (void)utf8; }

  // A fault the run-time noticed in the program's use of it (a FreeMem that matches no block):
  // one line of English for the developer, without its line end.
  virtual void Diagnostic(std::string_view line) { (void)line; }

 protected:
  void SetTakesConverterBytes(bool takes) { takesConverterBytes_ = takes; }

 private:
  bool takesConverterBytes_ = true;
};

// Installs the host (nullptr: none; polls then never happen and blocking waits only advance
// time). The host outlives the machine's use of it.
void SetHostLink(HostLink* host);
HostLink* CurrentHostLink();

// Hand text to the installed host link; without one it goes nowhere.
void SendProgramOutput(std::string_view utf8);
void SendDiagnostic(std::string_view line);

}  // namespace platform
