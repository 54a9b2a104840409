// A child process whose environment is chosen by the test, for a file that reports size
// 0 but has contents: /proc/PID/environ holds exactly the child's environment strings,
// each ended by a zero byte. The child sleeps until the test ends it.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kw::test {

class TEnvironChild {
  public:
    explicit TEnvironChild(std::vector<std::string> environment)
        : environment_(std::move(environment)) {
        std::vector<char*> envp;
        for (std::string& entry : environment_) envp.push_back(entry.data());
        envp.push_back(nullptr);
        char program[] = "/bin/sleep";
        char seconds[] = "600";
        char* argv[] = {program, seconds, nullptr};
        if (posix_spawn(&pid_, program, nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
        // posix_spawn may return before the new program's environment is in place; until
        // then the file reads as empty.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(EnvironPath(), std::ios::binary);
            if (in.get() != std::ifstream::traits_type::eof()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~TEnvironChild() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    TEnvironChild(const TEnvironChild&) = delete;
    TEnvironChild& operator=(const TEnvironChild&) = delete;

    bool Started() const { return pid_ > 0; }
    std::string Folder() const { return "/proc/" + std::to_string(pid_) + "/"; }
    std::string EnvironPath() const { return Folder() + "environ"; }
    // What EnvironPath holds.
    std::string Environ() const {
        std::string bytes;
        for (const std::string& entry : environment_) bytes += entry + '\0';
        return bytes;
    }

  private:
    std::vector<std::string> environment_;
    pid_t pid_ = -1;
};

}  // namespace kw::test
