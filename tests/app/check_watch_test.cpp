// diskmag check --watch as a process: the check once, then again on each change of the disk with
// the name that changed, until SIGTERM; the status is the last check's.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/demo_disk_source.h"
#include "support/diskmag_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Waits (a generous minute at most) until the file holds `text` after `from`.
bool WaitForText(const fs::path& file, const std::string& text, std::size_t from = 0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    if (support::ReadText(file).find(text, from) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(CheckWatch, ChecksAgainOnEachChangeUntilTerminated) {
  const std::string binary = support::DiskmagBinary();
  if (binary.empty()) GTEST_SKIP() << "runs under ctest, which names the binary";
  const support::TempFolder folder("check-watch");
  const fs::path disk = folder.path() / "disk";
  testing::internal::CaptureStdout();
  ASSERT_TRUE(app::WriteBuiltInDemoDisk(disk));
  testing::internal::GetCapturedStdout();
  const fs::path out = folder.path() / "out.txt";
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::execl(binary.c_str(), binary.c_str(), "check", "--watch", disk.c_str(), nullptr);
    ::_exit(127);
  }
  ASSERT_TRUE(WaitForText(out, "watching")) << support::ReadText(out);
  const std::size_t first = support::ReadText(out).size();
  support::WriteText(disk / "menu.dat",
                     support::ReadText(disk / "menu.dat") + "aNEU         Neu\r\n");
  EXPECT_TRUE(WaitForText(out, "1 problem found", first)) << support::ReadText(out);
  const std::string output = support::ReadText(out);
  EXPECT_NE(output.find("changed: menu.dat", first), std::string::npos) << output;
  EXPECT_NE(output.find("menu.dat line 22 (a NEU): no article", first), std::string::npos);
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
