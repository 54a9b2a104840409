// kwcli without a password file asks for an archive password on its terminal: the
// answer opens the member and is never shown. Runs kwcli on a pseudo-terminal of its
// own, as a person would see it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/KwcliRunner.h"
#include "tests/cli/KwcliTexts.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

// kwcli started with a new session whose terminal is a pseudo-terminal we hold.
class TTerminalRun {
  public:
    explicit TTerminalRun(const std::vector<std::string>& args) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const std::string slave = ptsname(master_);
        std::vector<std::string> all{KwcliPath()};
        all.insert(all.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            const int fd = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
            dup2(fd, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv;
            for (std::string& arg : all) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~TTerminalRun() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    // Reads what the terminal shows until `text` appears or the program ends.
    bool ReadUntil(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Screen.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !ReadSome()) return false;
        }
        return true;
    }
    void Type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
    int Finish() {
        while (ReadSome()) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Screen;

  private:
    bool ReadSome() {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) return waitpid(pid_, nullptr, WNOHANG) == 0;
        char buffer[512];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;  // the program ended and closed the terminal
        Screen.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

class KwcliTerminal : public KwcliTest {};

TEST_F(KwcliTerminal, PasswordIsAskedWithoutEchoAndOpensTheMember) {
    if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip is not installed";
    TempFolder tree;
    std::ofstream(tree.Path() / "a.txt") << "the needle is here\n";
    const std::string make = "cd '" + tree.Folder() +
                             "' && zip -q -P s3cret enc.zip a.txt && rm a.txt && mkdir root && "
                             "mv enc.zip root/";
    ASSERT_EQ(std::system(make.c_str()), 0);

    TTerminalRun run({"-z", "zip", "needle", tree.Folder() + "root"});
    ASSERT_TRUE(run.ReadUntil("password for ")) << run.Screen;
    ASSERT_TRUE(run.ReadUntil(": ")) << run.Screen;
    run.Type("s3cret\n");
    EXPECT_EQ(run.Finish(), 0) << run.Screen;
    EXPECT_NE(run.Screen.find("root/enc.zip!/a.txt\t1"), std::string::npos) << run.Screen;
    EXPECT_EQ(run.Screen.find("s3cret"), std::string::npos) << "the password was shown";
}

// With its input redirected (a script), kwcli asks nobody and names the member it
// could not search.
TEST_F(KwcliTerminal, NoQuestionWithoutATerminal) {
    if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip is not installed";
    TempFolder tree;
    std::ofstream(tree.Path() / "a.txt") << "the needle is here\n";
    const std::string make =
        "cd '" + tree.Folder() + "' && zip -q -P s3cret root.zip a.txt && rm a.txt";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const TKwcliRun run = RunKwcli({"-z", "zip", "needle", tree.Folder()});
    EXPECT_EQ(run.Status, 2) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find(tree.Folder() + "root.zip!/a.txt: " + LangText(25090)),
              std::string::npos)
        << run.Err;
}

}  // namespace
}  // namespace kw::test
