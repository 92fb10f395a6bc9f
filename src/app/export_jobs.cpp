/*
 * Runs each job as a child process of this same executable, several at a time, and collects its
 * status and output. RunChildJobs starts children until the limit is reached, waits for one to
 * end, reads what it wrote and fills its place. The map from pid to Running ties an ended child to
 * its job, so outcomes keep the order of the jobs whatever order the children end in.
 */
#include "app/export_jobs.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

struct Running {
  std::size_t job;
  int outputFd;
};

// Starts the job with its output going to an anonymous file; the pid, or -1.
pid_t Start(const ChildJob& job, const std::string& program, int outputFd) {
  // The pointers lead into name and arguments, copies that must not be resized or destroyed before
  // execv.
  std::vector<char*> argv;
  std::string name = program;
  argv.push_back(name.data());
  std::vector<std::string> arguments = job.arguments;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outputFd, STDOUT_FILENO);
    ::dup2(outputFd, STDERR_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// Child and parent share one file offset, which the child's writes have moved to the end, hence
// the seek.
std::string ReadAll(int fd) {
  std::string text;
  char block[4096];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t count; (count = ::read(fd, block, sizeof block)) > 0;)
    text.append(block, std::size_t(count));
  return text;
}

class Progress {
 public:
  explicit Progress(std::size_t total) : total_(total), terminal_(::isatty(STDOUT_FILENO)) {}

  void Finished(const ChildJob& job, const ChildOutcome& outcome) {
    ++done_;
    if (!terminal_) {
      std::printf("diskmag export: [%zu/%zu] %s%s\n", done_, total_, job.name.c_str(),
                  outcome.status == 0 ? "" : " — failed");
    } else {
      constexpr std::size_t kWidth = 30;
      const std::size_t filled = kWidth * done_ / total_;
      const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
      // Average time per finished job times the jobs left: 5 of 20 done after 60 seconds gives
      // 180, shown as 3:00. At least one job is done here, so nothing divides by 0.
      const long left = long(seconds / double(done_) * double(total_ - done_) + 0.5);
      std::printf("\r[%s%s] %zu/%zu disks, %ld:%02ld left ", std::string(filled, '#').c_str(),
                  std::string(kWidth - filled, ' ').c_str(), done_, total_, left / 60, left % 60);
      if (done_ == total_) std::printf("\n");
    }
    std::fflush(stdout);
  }

 private:
  std::size_t total_, done_ = 0;
  bool terminal_;
  Clock::time_point start_ = Clock::now();
};

}  // namespace

unsigned AvailableCores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
  return 1;
}

std::vector<ChildOutcome> RunChildJobs(const std::vector<ChildJob>& jobs, unsigned parallel) {
  std::vector<ChildOutcome> outcomes(jobs.size());
  if (jobs.empty()) return outcomes;
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  Progress progress(jobs.size());
  std::map<pid_t, Running> running;
  std::size_t next = 0;
  const auto finish = [&](std::size_t job, int outputFd, int status) {
    outcomes[job] = {status, ReadAll(outputFd)};
    ::close(outputFd);
    progress.Finished(jobs[job], outcomes[job]);
  };
  while (next < jobs.size() || !running.empty()) {
    // A limit of 0 counts as 1, or no child would start and the outer loop would never end.
    while (next < jobs.size() && running.size() < std::max(1u, parallel)) {
      const int outputFd = ::memfd_create("diskmag-job", MFD_CLOEXEC);
      const pid_t pid = outputFd < 0 ? -1 : Start(jobs[next], program, outputFd);
      // A job that cannot start is settled at once with status -1, and the others go on.
      if (pid < 0) {
        outcomes[next] = {-1, "cannot start a process for this disk"};
        progress.Finished(jobs[next], outcomes[next]);
        if (outputFd >= 0) ::close(outputFd);
      } else {
        running[pid] = {next, outputFd};
      }
      ++next;
    }
    // When the starts have all failed, there is no child to wait for.
    if (running.empty()) continue;
    int raw = 0;
    const pid_t pid = ::waitpid(-1, &raw, 0);
    const auto found = running.find(pid);
    if (found == running.end()) continue;
    // A child ended by a signal has no exit code and gets -1; 127 can mean that execv failed in
    // Start.
    finish(found->second.job, found->second.outputFd, WIFEXITED(raw) ? WEXITSTATUS(raw) : -1);
    running.erase(found);
  }
  return outcomes;
}

}  // namespace app
