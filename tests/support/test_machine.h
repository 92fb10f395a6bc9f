#pragma once
// The harness of every test that drives the emulated PC.
//
//   TestMachine (a GoogleTest fixture; TestMachineWithParam for parameterised suites) and
//     ResetTestMachine(config, files): a freshly reset machine on the virtual clock with an
//     in-memory disk made from name → bytes ("menu.dat", "pics/a.pcx"; names are matched as on
//     DOS, regardless of case).
//   CatchStop(body): runs code that may end the program and tells whether it stopped, with which
//     exit code, and what the program handed to its host link meanwhile (the stop hooks have run
//     by then).
//   OutputLink: the base of the tests' host links, which keeps what the program and the run-time
//     hand over (ProgramOutputSeen, DiagnosticsSeen); QuietLink is one that never asks for a poll.
//   Probes of ports, registers, screens and text cells: machine_probes.h. Hosts that play input
//     at machine times: script_host.h. Whole headless runs with a script: run_script.h.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/host_link.h"
#include "platform/pc/machine.h"

namespace support {

using Bytes = std::vector<std::uint8_t>;
using DiskFiles = std::map<std::string, Bytes>;

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Lines joined by CR LF, each followed by one (`lastEnded` false leaves the last line open).
Bytes DosText(const std::vector<std::string>& lines, bool lastEnded = true);

// Mounts `files` as the disk and resets the machine for `config` (no host link installed).
void ResetTestMachine(const platform::MachineConfig& config = {}, DiskFiles files = {});

// What the program's output and the run-time's diagnostics (one per line) handed to an
// OutputLink since the last clear.
std::string& ProgramOutputSeen();
std::string& DiagnosticsSeen();

class OutputLink : public platform::HostLink {
 public:
  void ProgramOutput(std::string_view utf8) override { ProgramOutputSeen() += utf8; }
  void Diagnostic(std::string_view line) override {
    DiagnosticsSeen() += line;
    DiagnosticsSeen() += '\n';
  }
};

class QuietLink final : public OutputLink {
 public:
  platform::Ticks Poll(platform::Ticks) override { return ~platform::Ticks(0); }
};

struct Stop {
  bool stopped = false;  // false: the body returned
  int exitCode = -1;     // of the stop; -1 when the body returned
  std::string output;    // the program's output handed over while the body ran
};

// Runs `body`, catching the program stop. Without a host link installed, a QuietLink takes the
// program's output meanwhile; the test's own links derive from OutputLink.
Stop CatchStop(const std::function<void()>& body);

// True when `output` holds the run-time error line for `number` on a line of its own.
bool HasRuntimeErrorLine(const std::string& output, int number);

class TestMachine : public ::testing::Test {
 protected:
  void SetUp() override { ResetTestMachine(); }
  // Starts again with another configuration or disk.
  static void Restart(const platform::MachineConfig& config = {}, DiskFiles files = {}) {
    ResetTestMachine(config, std::move(files));
  }
  static platform::MachineConfig WithAdapter(platform::Adapter adapter) {
    platform::MachineConfig config;
    config.adapter = adapter;
    return config;
  }
};

template <typename Param>
class TestMachineWithParam : public TestMachine, public ::testing::WithParamInterface<Param> {};

}  // namespace support
