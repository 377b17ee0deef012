/*
 * Splits the command line into words with GLib's shell-style parser and reads the whole message
 * file into memory. It then starts the program directly with those words, writes the bytes to its
 * standard input, discards its standard output and keeps its standard error. Each failure (a
 * command that cannot be parsed, an unreadable file, a failed start or exchange, a killed process,
 * a nonzero exit) is thrown through fail as a PlatformError saying the mail stays in the Outbox.
 */
#include "linux/maildir/Submission.h"

#include <gio/gio.h>

#include <fstream>
#include <iterator>
#include <string>

#include "host/platform/Error.h"
#include "linux/common/GLibHandles.h"

namespace qb::maildir {

namespace {

using linux_::GErrorPtr;
using linux_::GObjectRef;

// Frees the argument vector g_shell_parse_argv hands out.
struct ArgvPtr {
  gchar** argv = nullptr;
  ~ArgvPtr() { g_strfreev(argv); }
};

std::string trimmedText(std::string text) {
  // Only trailing newlines, carriage returns and spaces go: "auth failed\r\n" becomes "auth
  // failed", while leading blanks and tabs stay.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

[[noreturn]] void fail(const std::string& program, const std::string& why) {
  throw PlatformError(ErrAutomation, "The mail stays in the Outbox: the submission program \"" +
                                         program + "\" failed" + (why.empty() ? "." : ": " + why));
}

}  // namespace

void SubmitMessage(const std::string& commandLine, const std::filesystem::path& message) {
  ArgvPtr words;
  GErrorPtr error;
  gint count = 0;
  // A command with no words leaves no program to start, so it counts as a failure too.
  if (!g_shell_parse_argv(commandLine.c_str(), &count, &words.argv, error.out()) || count < 1)
    fail(commandLine, error.message());
  const std::string program = words.argv[0];

  std::ifstream in(message, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading to the end sets eof, so only a stream that stopped short of the end counts as
  // unreadable.
  if (!in.good() && !in.eof()) fail(program, "the message cannot be read");

  auto process = GObjectRef<GSubprocess>::adopt(
      g_subprocess_newv(words.argv,
                        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE |
                                                      G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                      G_SUBPROCESS_FLAGS_STDERR_PIPE),
                        error.out()));
  if (!process) fail(program, error.message());
  GBytes* input = g_bytes_new(bytes.data(), bytes.size());
  GBytes* errors = nullptr;
  // Writes all of input, closes the child's standard input and waits for it to exit, collecting
  // standard error meanwhile.
  const gboolean done =
      g_subprocess_communicate(process.get(), input, nullptr, nullptr, &errors, error.out());
  g_bytes_unref(input);
  std::string errorText;
  if (errors) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(errors, &size));
    // An empty GBytes may give a null data pointer, which must not reach assign.
    errorText.assign(data ? data : "", size);
    g_bytes_unref(errors);
  }
  if (!done) {
    // The child is stopped and reaped before throwing, so no process is left running.
    g_subprocess_force_exit(process.get());
    g_subprocess_wait(process.get(), nullptr, nullptr);
    fail(program, error.message());
  }
  // A process ended by a signal has no exit status to report.
  if (!g_subprocess_get_if_exited(process.get())) fail(program, "it was killed");
  const int status = g_subprocess_get_exit_status(process.get());
  if (status != 0) {
    const std::string said = trimmedText(errorText);
    fail(program, "exit status " + std::to_string(status) + (said.empty() ? "" : ": " + said));
  }
}

}  // namespace qb::maildir
