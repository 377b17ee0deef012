/*
 * Runs a private CUPS scheduler for a test. The constructor checks that the cupsd binary can be
 * run, then writes a configuration tree under a temporary folder, then spawns cupsd and polls its
 * domain socket until a connect succeeds. The configuration points every scheduler path into that
 * folder and defines each queue as a file device writing to out/<queue>.out through a pass-through
 * PPD. stop() is used by both the destructor and a start-up timeout: it sends SIGTERM, escalates
 * to SIGKILL after five seconds, and reaps the process. log() supplies the text for start-up
 * failures.
 */
#include "support/PrivateCupsd.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

// Declared so that posix_spawn hands cupsd the test process's own environment.
extern char** environ;

namespace qb::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kCupsd = "/usr/sbin/cupsd";
// start() polls every 20 ms, so this allows about 1000 connect attempts.
constexpr auto kStartTimeout = 20s;
constexpr auto kStopTimeout = 5s;

// A queue that passes text through unchanged, so a job's output can be compared with its input.
// gziptoany is CUPS's own pass-through filter.
const char* const kPassThroughPpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "QBTEST.PPD"
*Manufacturer: "Quillbox"
*Product: "(Quillbox test queue)"
*ModelName: "Quillbox test queue"
*ShortNickName: "Quillbox test queue"
*NickName: "Quillbox test queue"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "text/plain application/vnd.cups-raw 0 gziptoany"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)ppd";

}  // namespace

// dir_ may read temp_ here because temp_ is declared first and is therefore constructed first.
PrivateCupsd::PrivateCupsd(const std::vector<std::string>& queues) : dir_(temp_.path()) {
  if (access(kCupsd, X_OK) != 0)
    throw std::runtime_error(
        std::string(kCupsd) +
        " is missing: install the cups-daemon package (scripts/install-deps.sh)");
  // When run as root the scheduler starts its filters as the lp user, who must reach the spool.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  // cupsd reads these files when it launches, so they must exist before start().
  writeConfiguration(queues);
  start();
}

// stop() does nothing once pid_ is -1. A throwing constructor never reaches this destructor, so
// start() stops or reaps the process itself before it throws.
PrivateCupsd::~PrivateCupsd() {
  stop();
}

// For example, queue "office" gives <dir>/out/office.out, which is the same path written as that
// queue's DeviceURI.
fs::path PrivateCupsd::outputOf(const std::string& queue) const {
  return dir_ / "out" / (queue + ".out");
}

// The whole console output comes first, then at most the last 4000 characters of the error log. A
// 10000-character error log contributes characters 6000 to 9999. A missing file reads as empty.
std::string PrivateCupsd::log() const {
  std::string text = readFile(dir_ / "log/error_log");
  std::string console = readFile(dir_ / "log/console");
  constexpr std::size_t kTail = 4000;
  if (text.size() > kTail) text = text.substr(text.size() - kTail);
  return console + text;
}

void PrivateCupsd::writeConfiguration(const std::vector<std::string>& queues) {
  for (const char* sub : {"root/ppd", "spool/tmp", "cache", "state", "log", "out"})
    fs::create_directories(dir_ / sub);
  // This is open to everyone so that whichever user writes the job output can create files in it.
  fs::permissions(dir_ / "out", fs::perms::all);
  std::string d = dir_.string();
  // FileDevice Yes permits the file: device URIs that the queues use.
  writeFile(dir_ / "root/cups-files.conf",
            "ServerRoot " + d + "/root\nRequestRoot " + d + "/spool\nTempDir " + d +
                "/spool/tmp\nCacheDir " + d + "/cache\nStateDir " + d + "/state\nErrorLog " + d +
                "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
                "/log/page_log\nFileDevice Yes\n");
  // The scheduler listens only on the socket in the folder, and lets any client connect without
  // authentication.
  writeFile(dir_ / "root/cupsd.conf",
            "Listen " + socketPath() +
                "\nBrowsing No\nWebInterface No\nLogLevel info\nDefaultAuthType None\n"
                "<Location />\nOrder allow,deny\nAllow all\n</Location>\n");
  std::string printers;
  for (std::size_t i = 0; i < queues.size(); ++i) {
    // For queues {"a","b"} this writes <DefaultPrinter a>…</DefaultPrinter> then <Printer
    // b>…</Printer>.
    const char* tag = i == 0 ? "DefaultPrinter" : "Printer";
    printers += std::string("<") + tag + " " + queues[i] +
                ">\nState Idle\nAccepting Yes\nDeviceURI file:" + outputOf(queues[i]).string() +
                "\n</" + tag + ">\n";
    writeFile(dir_ / "root/ppd" / (queues[i] + ".ppd"), kPassThroughPpd);
  }
  writeFile(dir_ / "root/printers.conf", printers);
}

void PrivateCupsd::start() {
  std::string conf = (dir_ / "root/cupsd.conf").string();
  std::string files = (dir_ / "root/cups-files.conf").string();
  std::string console = (dir_ / "log/console").string();
  // -f keeps cupsd in the foreground, so pid_ is the scheduler itself and waitpid can reap it.
  char* argv[] = {const_cast<char*>(kCupsd),
                  const_cast<char*>("-f"),
                  const_cast<char*>("-c"),
                  conf.data(),
                  const_cast<char*>("-s"),
                  files.data(),
                  nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is opened first and then duplicated onto 2, so stdout and stderr both land in
  // log/console.
  posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // rc is the error number itself; errno is not set by this call.
  int rc = posix_spawn(&pid_, kCupsd, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error(std::string("cannot start cupsd: ") + strerror(rc));
  auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (!accepting()) {
    int status = 0;
    // A non-blocking reap shows an early exit. pid_ is cleared so that nothing later signals the
    // reaped pid.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("cupsd ended at start-up:\n" + log());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // This must stop the process here, since the destructor will not run after the throw.
      stop();
      throw std::runtime_error("cupsd did not open its socket in time:\n" + log());
    }
    std::this_thread::sleep_for(20ms);
  }
}

bool PrivateCupsd::accepting() const {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = socketPath();
  // Copying at most size-1 keeps the final zero from the zeroed struct; a longer path is cut
  // short.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // The connection succeeds only once cupsd is listening, and the probe socket is closed straight
  // away.
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

void PrivateCupsd::stop() {
  // pid_ <= 0 means the process was never started or is already reaped, so repeated calls do
  // nothing.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
  int status = 0;
  // waitpid returns 0 while the child runs. Both reaping it and an error end the loop.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  pid_ = -1;
}

}  // namespace qb::test
