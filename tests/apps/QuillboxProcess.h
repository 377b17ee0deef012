#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace qb::test {

// Holds the commands started behind it until open(), so that they really start together.
class StartGate {
 public:
  StartGate() {
    if (::pipe(pipe_) != 0) throw std::runtime_error("pipe");
  }
  ~StartGate() {
    open();
    if (pipe_[0] >= 0) ::close(pipe_[0]);
  }
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;

  void open() {
    if (pipe_[1] >= 0) ::close(pipe_[1]);
    pipe_[1] = -1;
  }
  // In a started child: returns when the gate opens.
  void passInChild() const {
    if (pipe_[1] >= 0) ::close(pipe_[1]);
    char byte;
    (void)!::read(pipe_[0], &byte, 1);
  }

 private:
  int pipe_[2] = {-1, -1};
};

// The quillbox program started as a user starts it, with HOME and the XDG folders inside a
// temporary folder and nothing else of the caller's environment but PATH and the locale. Its
// outputs go to files named by `tag` (".out" + tag, ".err" + tag in the home folder), so that a
// large output cannot block it on a full pipe. With a `gate` the program starts when the gate
// opens. `moreEnv` adds variables ("NAME=value") to its environment.
class QuillboxProcess {
 public:
  QuillboxProcess(const TempDir& home, const std::vector<std::string>& args,
                  const std::string& tag = "", const StartGate* gate = nullptr,
                  const std::vector<std::string>& moreEnv = {})
      : QuillboxProcess(home.path(), args, tag, gate, moreEnv) {}
  QuillboxProcess(const std::filesystem::path& home, const std::vector<std::string>& args,
                  const std::string& tag = "", const StartGate* gate = nullptr,
                  const std::vector<std::string>& moreEnv = {})
      : outFile_((home / (".out" + tag)).string()), errFile_((home / (".err" + tag)).string()) {
    const std::string program = std::string(QUILLBOX_BINARY_DIR) + "/apps/quillbox/quillbox";
    std::vector<std::string> env = {"HOME=" + home.string(),
                                    "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                    "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                    "XDG_DOCUMENTS_DIR=" + (home / "Documents").string(),
                                    "PATH=/usr/bin:/bin",
                                    "LANG=C.UTF-8"};
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      int out = open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (gate) gate->passInChild();
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
  }
  ~QuillboxProcess() {
    if (running()) kill(pid_, SIGKILL);
    wait();
  }
  QuillboxProcess(const QuillboxProcess&) = delete;
  QuillboxProcess& operator=(const QuillboxProcess&) = delete;

  // Whether the program has not ended yet.
  bool running() {
    if (done_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    finish(status);
    return false;
  }
  // Sends the signal while the program runs (SIGTERM to stop it, SIGKILL to crash it).
  void signal(int number) {
    if (running()) ::kill(pid_, number);
  }
  // Waits for the end; the exit status (-1 when killed by a signal).
  int wait() {
    if (!done_) {
      int status = 0;
      waitpid(pid_, &status, 0);
      finish(status);
    }
    return status_;
  }
  // The outputs so far, or all of them after wait().
  std::string out() const { return readFile(outFile_); }
  std::string err() const { return readFile(errFile_); }

 private:
  void finish(int status) {
    done_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string outFile_, errFile_;
  pid_t pid_ = -1;
  bool done_ = false;
  int status_ = -1;
};

}  // namespace qb::test
