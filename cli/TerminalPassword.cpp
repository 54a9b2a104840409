// Reads a password from /dev/tty with echo off, so neither the screen nor a pipe on
// standard input ever carries it.
#include "cli/TerminalPassword.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace kw {

namespace {

// Puts the terminal's echo back however the read ends.
class TEchoOff {
  public:
    explicit TEchoOff(int fd) : fd_(fd) {
        active_ = tcgetattr(fd_, &saved_) == 0;
        if (!active_) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~TEchoOff() {
        if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;
    bool Active() const { return active_; }

  private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

std::string ReadLine(int fd) {
    std::string line;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::string AskPasswordOnTerminal(const std::string& prompt) {
    // Only a person at the terminal answers: a run with its input redirected (a
    // script, a test runner) is never held up by a question.
    if (!isatty(STDIN_FILENO)) return {};
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string answer;
    {
        TEchoOff echoOff(fd);
        // Never read a password that would be shown as it is typed.
        if (echoOff.Active()) {
            (void)!write(fd, prompt.data(), prompt.size());
            answer = ReadLine(fd);
        }
    }
    close(fd);
    return answer;
}

}  // namespace kw
