// The binary under strace on a disk with links to outside files, folders, a pipe and a device,
// and a pipe (and, as root, a device) inside: every such name finds nothing, and no system call
// of the run opens, lists or looks at anything outside the disk, nor opens the pipe or device
// inside for reading.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/diskmag_process.h"

namespace {

namespace fs = std::filesystem;

// The names a menu entry of kind p gives, the link or node each stands for.
struct Hostile {
  const char* dosName;
  const char* hostName;
  const char* target;  // a link's target ("@" stands for the outside folder); nullptr: a node
};

const Hostile kHostile[] = {
    {"ESCAPE.PCX", "escape.pcx", "@/outside.pcx"},
    {"REL.PCX", "rel.pcx", "../outside/outside.pcx"},
    {"UP\\OUT.PCX", "up", "@/outdir"},
    {"RD\\OUT.PCX", "rd", "../outside/outdir"},
    {"ZERO.PCX", "zero.pcx", "/dev/zero"},
    {"OUTPIPE.PCX", "outpipe.pcx", "@/outpipe"},
    {"CHAIN.PCX", "chain.pcx", "escape.pcx"},
    {"SUBUP.PCX", "subup.pcx", "sub/../../outside/outside.pcx"},
    {"PIPE.PCX", "pipe.pcx", nullptr},
    {"DEV.PCX", "dev.pcx", nullptr},
};

class DiskConfinement : public testing::Test {
 protected:
  void SetUp() override {
    binary_ = support::DiskmagBinary();
    if (binary_.empty()) GTEST_SKIP() << "DISKMAG_BINARY is set by ctest";
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    base_ =
        fs::temp_directory_path() / ("diskmag-confinement-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(Disk() / "sub");
    fs::create_directories(Outside() / "outdir");
    std::ofstream(Outside() / "outside.pcx") << "outside";
    std::ofstream(Outside() / "outdir" / "out.pcx") << "outside";
    ::mkfifo((Outside() / "outpipe").c_str(), 0600);
    std::ofstream menu(Disk() / "menu.dat", std::ios::binary);
    for (const Hostile& h : kHostile) {
      const fs::path path = Disk() / h.hostName;
      if (h.target != nullptr) {
        std::string target = h.target;
        if (target.starts_with('@')) target = Outside().string() + target.substr(1);
        fs::create_symlink(target, path);
      } else if (std::string_view(h.hostName) == "pipe.pcx") {
        ::mkfifo(path.c_str(), 0600);
      } else if (::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
        continue;  // a device inside needs root
      }
      std::string line = std::string("p") + h.dosName;
      menu << line << std::string(14 - line.size(), ' ') << h.dosName << "\r\n";
    }
  }
  void TearDown() override {
    if (!base_.empty()) fs::remove_all(base_);
  }
  fs::path Disk() const { return base_ / "disk"; }
  fs::path Outside() const { return base_ / "outside"; }

  // Runs diskmag under strace; returns its status, its output and the trace.
  int Traced(const std::string& arguments, std::string& output, std::string& trace) {
    const support::ProcessOutcome outcome =
        support::RunInFolder(base_, "strace -f -y -qq -o trace.txt '" + binary_ + "' " + arguments);
    output = outcome.out + outcome.err;
    trace = support::ReadText(base_ / "trace.txt");
    return outcome.status;
  }

  // The system calls that touch the outside folder or /dev/zero, or open a node inside for
  // reading. A link's target, which readlinkat returns, is no such touch.
  std::vector<std::string> Trespasses(const std::string& trace) const {
    std::vector<std::string> found;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("readlinkat(") != std::string::npos) continue;
      const bool outside = line.find(Outside().string()) != std::string::npos ||
                           line.find("/dev/zero") != std::string::npos;
      const bool readsNode = (line.find("\"pipe.pcx\"") != std::string::npos ||
                              line.find("\"dev.pcx\"") != std::string::npos) &&
                             line.find("O_PATH") == std::string::npos;
      if (outside || readsNode) found.push_back(line);
    }
    return found;
  }

  std::string binary_;
  fs::path base_;
};

TEST_F(DiskConfinement, CheckFindsNoneOfThemAndTouchesNothingOutside) {
  std::string output, trace;
  EXPECT_EQ(Traced("check disk", output, trace), 1);
  const std::string menu = support::ReadText(Disk() / "menu.dat");
  for (const Hostile& h : kHostile) {
    if (menu.find(h.dosName) == std::string::npos) continue;
    // A link leading out is not there; a node inside is there but no file DOS can read.
    const std::string report = std::string("file ") + h.dosName +
                               (h.target != nullptr ? " is missing" : " cannot be read");
    EXPECT_NE(output.find(report), std::string::npos) << h.dosName << "\n" << output;
  }
  EXPECT_EQ(Trespasses(trace), std::vector<std::string>{});
}

TEST_F(DiskConfinement, TheFullScreenViewerGivesItsReadErrorAndTouchesNothingOutside) {
  for (const Hostile& h : kHostile) {
    if (std::string_view(h.dosName).find('\\') != std::string_view::npos ||
        !fs::exists(fs::symlink_status(Disk() / h.hostName)))
      continue;
    std::string output, trace;
    EXPECT_EQ(Traced(std::string("view --headless --kind p --time-limit 1 disk/") + h.hostName,
                     output, trace),
              1)
        << h.hostName << ": " << output;
    EXPECT_NE(output.find("Lesefehler in Datei"), std::string::npos) << output;
    EXPECT_EQ(Trespasses(trace), std::vector<std::string>{}) << h.hostName;
  }
}

}  // namespace
