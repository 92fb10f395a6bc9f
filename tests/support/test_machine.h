#pragma once
// Shared helpers for tests that drive the emulated PC.
//
//   TestMachine (a GoogleTest fixture) and ResetTestMachine(config, files): a freshly reset
//     machine on the virtual clock with an in-memory disk made from name → bytes ("menu.dat",
//     "pics/a.pcx"; names are matched as on DOS, regardless of case).
//   CatchStop(body): runs code that may end the program and tells whether it stopped and with
//     which exit code (the stop hooks have run by then).
//   RunScript (run_script.h): a whole headless run with a script, for end-to-end tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"

namespace support {

using Bytes = std::vector<std::uint8_t>;
using DiskFiles = std::map<std::string, Bytes>;

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Mounts `files` as the disk and resets the machine for `config` (no host link installed).
void ResetTestMachine(const platform::MachineConfig& config = {}, DiskFiles files = {});

// Exit code of the program stop that ended `body`; nullopt when `body` returned normally.
std::optional<int> CatchStop(const std::function<void()>& body);

class TestMachine : public ::testing::Test {
 protected:
  void SetUp() override { ResetTestMachine(); }
  // Starts again with another configuration or disk.
  void Reset(const platform::MachineConfig& config = {}, DiskFiles files = {}) {
    ResetTestMachine(config, std::move(files));
  }
};

}  // namespace support
