#pragma once
// Port devices for the music tests: a bus of up to six scripted Sound Blaster cards at the
// bases 210h … 260h, and recording stand-ins for the timer, the interrupt controller and
// port 61h. Every access to a claimed port is logged in order.

#include <array>
#include <cstdint>
#include <vector>

namespace musictest {

struct PortAccess {
  bool write;
  std::uint16_t port;
  std::uint8_t value;
  friend bool operator==(const PortAccess&, const PortAccess&) = default;
};

inline PortAccess In(std::uint16_t port, std::uint8_t value) { return {false, port, value}; }
inline PortAccess Out(std::uint16_t port, std::uint8_t value) { return {true, port, value}; }

struct FakeCard {
  bool present = false;
  std::uint8_t answer = 0xAA;   // the byte read after a reset
  int answerAfterPolls = 0;     // read-status polls that find nothing before the answer
  int busyPolls = 0;            // write-status polls that read busy after each reset
  int busyAfterWritePolls = 0;  // write-status polls that read busy after each byte written
  bool busyForever = false;
};

struct FakeBus {
  std::array<FakeCard, 6> cards{};  // 210h, 220h, … 260h
  std::vector<PortAccess> log;
  // Ports 21h and 61h read these until written.
  std::uint8_t interruptMask = 0xB8;
  std::uint8_t systemControl = 0x30;
};

extern FakeBus bus;

// Claims the six card bases' ports for the scripted cards (absent ones read FFh as an empty
// bus does), after resetting the bus to `cards`.
void ClaimCards(const std::array<FakeCard, 6>& cards);
// Claims 20h, 21h, 40h … 43h and 61h with recording stand-ins.
void ClaimSystemPorts();

// The accesses of the log to ports first … last.
std::vector<PortAccess> Accesses(std::uint16_t first, std::uint16_t last);

}  // namespace musictest
