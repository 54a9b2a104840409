// Runs the built kwcli as a child process for the end-to-end tests: arguments, an
// optional working folder, and what it wrote to standard output and error with its
// exit status. Fixture trees live in a temporary folder (TempFolder).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSettings.h"

extern char** environ;

namespace kw::test {

struct TKwcliRun {
    std::string Out;
    std::string Err;
    int Status = -1;  // exit status; -1 when it did not exit normally

    // The stdout lines, sorted (for outputs whose order depends on timing).
    std::multiset<std::string> SortedLines() const {
        std::multiset<std::string> lines;
        std::istringstream in(Out);
        for (std::string line; std::getline(in, line);) lines.insert(line);
        return lines;
    }
};

inline std::string KwcliPath() {
    return std::string(KW_BIN_DIR) + "/kwcli";
}

// A started kwcli whose output goes to files in its own temporary folder.
class TKwcliProcess {
  public:
    TKwcliProcess(const std::vector<std::string>& args, const std::string& cwd = "",
                  const std::string& program = KwcliPath()) {
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outputs_.File("out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, outputs_.File("err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TKwcliProcess() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    TKwcliProcess(const TKwcliProcess&) = delete;
    TKwcliProcess& operator=(const TKwcliProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int signal) const { kill(pid_, signal); }

    // Waits at most `limit` until the program has a handler for `signal` (its caught
    // signals in /proc), so that a test's signal reaches the handler and not a program
    // still starting up on a busy machine. False when the time ran out.
    bool WaitUntilCatching(int signal, std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        const std::string statusPath = "/proc/" + std::to_string(pid_) + "/status";
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream status(statusPath);
            for (std::string line; std::getline(status, line);) {
                if (!line.starts_with("SigCgt:")) continue;
                const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
                if ((caught >> (signal - 1)) & 1) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Waits at most `limit` for the program to end; a program still running then is
    // killed and reported with Status -1.
    TKwcliRun Wait(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        TKwcliRun run;
        if (pid_ <= 0) return run;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reaped_ = true;
        if (status != -1 && WIFEXITED(status)) run.Status = WEXITSTATUS(status);
        run.Out = outputs_.Read("out");
        run.Err = outputs_.Read("err");
        return run;
    }

  private:
    TempFolder outputs_;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

inline TKwcliRun RunKwcli(const std::vector<std::string>& args, const std::string& cwd = "",
                          const std::string& program = KwcliPath()) {
    TKwcliProcess process(args, cwd, program);
    return process.Wait();
}

// A copy of kwcli with its language files in a folder of its own, for tests that read
// what kwcli writes beside itself: tests running side by side share the built one. Like
// the build's program folder it is a portable one (its marker file is copied too).
class TPrivateKwcli {
  public:
    TPrivateKwcli() {
        namespace fs = std::filesystem;
        const fs::path built(KW_BIN_DIR);
        fs::copy_file(built / "kwcli", folder_.Path() / "kwcli");
        fs::copy_file(built / "kw.portable", folder_.Path() / "kw.portable");
        fs::copy(built / "lang", folder_.Path() / "lang", fs::copy_options::recursive);
    }
    std::string Program() const { return folder_.File("kwcli"); }
    std::string File(const std::string& name) const { return folder_.File(name); }

  private:
    TempFolder folder_;
};

}  // namespace kw::test
