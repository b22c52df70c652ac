#include "tests/e2e/session_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "tests/support/descriptor.h"
#include "tests/support/posix_fixtures.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Size of one read from the program's output pipes.
constexpr std::size_t READ_CHUNK = 4096;
// Status of a child whose exec failed.
constexpr int EXEC_FAILED_STATUS = 127;
// Pause between two polls for the end of a child that has closed its output.
constexpr int REAP_POLL_MILLISECONDS = 1;
// What separates the words of DOLLAR_EURO_WRAPPER.
constexpr std::string_view WORD_SEPARATORS = " \t";
constexpr int DECIMAL = 10;

using test_support::Descriptor;
using test_support::duplicate;
using test_support::make_pipe;
using test_support::make_temporary_file;
using test_support::make_terminal;
using test_support::open_lifted;
using test_support::Pipe;
using test_support::TemporaryFile;
using test_support::Terminal;
using test_support::write_all;

// Removes the file at `path`, if any, when it goes out of scope.
struct RemovedAtEnd {
  explicit RemovedAtEnd(std::string file_path) : path(std::move(file_path)) {}
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
  ~RemovedAtEnd() {
    if (!path.empty()) {
      ::unlink(path.c_str());
    }
  }
  std::string path;
};

// Reads what is there; false at the end (0, or EIO from a master whose slave is gone).
bool read_some(int descriptor, std::string& into) {
  std::array<char, READ_CHUNK> chunk{};
  for (;;) {
    const ssize_t count = ::read(descriptor, chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0 && errno == EAGAIN) {
      return true;
    }
    if (count <= 0) {
      return false;
    }
    into.append(chunk.data(), static_cast<std::size_t>(count));
    return true;
  }
}

std::string read_whole_file(int descriptor) {
  std::string contents;
  std::array<char, READ_CHUNK> chunk{};
  off_t offset = 0;
  for (;;) {
    const ssize_t count = ::pread(descriptor, chunk.data(), chunk.size(), offset);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return contents;
    }
    contents.append(chunk.data(), static_cast<std::size_t>(count));
    offset += count;
  }
}

void ignore_broken_pipes_once() {
  static const bool done = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

int milliseconds_until(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// Descriptors prepared for the child (placed on 0, 1 and 2) and for the runner.
struct Plumbing {
  Descriptor child_input;   // invalid: descriptor 0 stays closed
  Descriptor child_output;  // invalid: descriptor 1 stays closed
  Descriptor child_error;
  Descriptor terminal_slave;  // the controlling terminal, when there is one
  Descriptor input_writer;    // PIPE input: the runner's end
  Descriptor key_writer;      // TERMINAL input: the master
  Descriptor output_reader;   // PIPE or TERMINAL output
  Descriptor error_reader;
  Descriptor output_file;  // FILE output: read back after the exit
};

// The socket of a packet input kind, sent the input in the packets of the setup's pieces: the
// program's end, at its end after the packets; invalid when any of it fails.
Descriptor send_packets(const SessionSetup& setup) {
  std::array<int, 2> ends{-1, -1};
  const int type = setup.input == InputKind::DATAGRAM_SOCKET ? SOCK_DGRAM : SOCK_SEQPACKET;
  if (::socketpair(AF_UNIX, type, 0, ends.data()) != 0) {
    return {};
  }
  Descriptor reader = test_support::lifted(ends[0]);
  const Descriptor writer = test_support::lifted(ends[1]);
  std::string_view rest = setup.input_bytes;
  std::size_t piece = 0;
  while (!rest.empty()) {
    const std::size_t size = piece < setup.input_pieces.size()
                                 ? std::min(setup.input_pieces[piece], rest.size())
                                 : rest.size();
    ++piece;
    // All the packets fit the socket's buffer: no send may wait for a reader.
    if (::send(writer.get(), rest.data(), size, MSG_DONTWAIT) != static_cast<ssize_t>(size)) {
      return {};
    }
    rest.remove_prefix(size);
  }
  // A datagram socket has no end that its peer's close makes: the program's end is shut for
  // reading, past the packets already there.
  if (setup.input == InputKind::DATAGRAM_SOCKET && ::shutdown(reader.get(), SHUT_RD) != 0) {
    return {};
  }
  return reader;
}

// The pseudo-terminal of a session, its input in the setup's mode.
std::optional<Terminal> make_session_terminal(const SessionSetup& setup) {
  std::optional<Terminal> terminal = make_terminal();
  if (terminal && !test_support::set_terminal_mode(terminal->slave.get(), setup.terminal_mode)) {
    return std::nullopt;
  }
  return terminal;
}

std::string plumb(const SessionSetup& setup, Plumbing& plumbing) {
  std::optional<Terminal> terminal;
  if (setup.input == InputKind::TERMINAL || setup.output == OutputKind::TERMINAL) {
    terminal = make_session_terminal(setup);
    if (!terminal) {
      return "cannot open a pseudo-terminal";
    }
  }

  switch (setup.input) {
    case InputKind::FILE: {
      std::optional<TemporaryFile> file = make_temporary_file();
      if (!file || !write_all(file->descriptor.get(), setup.input_bytes)) {
        return "cannot write the input file";
      }
      plumbing.child_input = open_lifted(file->path.c_str(), O_RDONLY);
      ::unlink(file->path.c_str());
      break;
    }
    case InputKind::PIPE: {
      std::optional<Pipe> pipe = make_pipe();
      if (!pipe) {
        return "cannot make the input pipe";
      }
      plumbing.child_input = std::move(pipe->read_end);
      plumbing.input_writer = std::move(pipe->write_end);
      ::fcntl(plumbing.input_writer.get(), F_SETFL, O_NONBLOCK);
      break;
    }
    case InputKind::TERMINAL:
      plumbing.child_input = duplicate(terminal->slave);
      break;
    case InputKind::CLOSED:
      break;
    case InputKind::DIRECTORY:
      plumbing.child_input =
          open_lifted(std::filesystem::temp_directory_path().c_str(), O_RDONLY | O_DIRECTORY);
      break;
    case InputKind::NULL_DEVICE:
      plumbing.child_input = open_lifted("/dev/null", O_RDONLY);
      break;
    case InputKind::DATAGRAM_SOCKET:
    case InputKind::SEQUENCED_PACKET_SOCKET:
      plumbing.child_input = send_packets(setup);
      break;
  }
  if (setup.input != InputKind::CLOSED && !plumbing.child_input.valid()) {
    return "cannot prepare standard input";
  }

  switch (setup.output) {
    case OutputKind::PIPE:
    case OutputKind::WIDOWED_PIPE: {
      std::optional<Pipe> pipe = make_pipe();
      if (!pipe) {
        return "cannot make the output pipe";
      }
      plumbing.child_output = std::move(pipe->write_end);
      if (setup.output == OutputKind::PIPE) {
        plumbing.output_reader = std::move(pipe->read_end);
      }
      // A widowed pipe's read end closes here, before the program starts.
      break;
    }
    case OutputKind::FILE: {
      std::optional<TemporaryFile> file = make_temporary_file();
      if (!file) {
        return "cannot make the output file";
      }
      plumbing.child_output = open_lifted(file->path.c_str(), O_WRONLY);
      ::unlink(file->path.c_str());
      plumbing.output_file = std::move(file->descriptor);
      break;
    }
    case OutputKind::TERMINAL:
      plumbing.child_output = duplicate(terminal->slave);
      break;
    case OutputKind::FULL_DEVICE:
      plumbing.child_output = open_lifted("/dev/full", O_WRONLY);
      break;
    case OutputKind::READ_ONLY:
      plumbing.child_output = open_lifted("/dev/null", O_RDONLY);
      break;
    case OutputKind::CLOSED:
      break;
  }
  if (setup.output != OutputKind::CLOSED && !plumbing.child_output.valid()) {
    return "cannot prepare standard output";
  }
  if (setup.non_blocking) {
    for (const Descriptor* end : {&plumbing.child_input, &plumbing.child_output}) {
      if (end->valid()) {
        ::fcntl(end->get(), F_SETFL, ::fcntl(end->get(), F_GETFL) | O_NONBLOCK);
      }
    }
  }

  std::optional<Pipe> error_pipe = make_pipe();
  if (!error_pipe) {
    return "cannot make the error pipe";
  }
  plumbing.child_error = std::move(error_pipe->write_end);
  plumbing.error_reader = std::move(error_pipe->read_end);

  if (terminal) {
    if (setup.input == InputKind::TERMINAL) {
      plumbing.key_writer = duplicate(terminal->master);
    }
    if (setup.output == OutputKind::TERMINAL) {
      plumbing.output_reader = std::move(terminal->master);
    }
    plumbing.terminal_slave = std::move(terminal->slave);
  }
  return {};
}

// The words the child executes: the probe and its report file, the wrapper, the program and
// its arguments.
std::vector<std::string> command_words(const SessionSetup& setup, const std::string& report_path) {
  std::vector<std::string> words;
  if (!setup.peak_memory_probe.empty()) {
    words.push_back(setup.peak_memory_probe);
    words.push_back(report_path);
  }
  if (setup.direct) {
    words.push_back(setup.program);
  } else {
    for (std::string& word : program_command(setup.program)) {
      words.push_back(std::move(word));
    }
  }
  words.insert(words.end(), setup.arguments.begin(), setup.arguments.end());
  return words;
}

// The child's side of the fork: only calls that are safe after fork, then exec. `arguments`
// is the null-terminated argument vector; its first word is looked up in PATH.
[[noreturn]] void become_program(const std::vector<char*>& arguments, const Plumbing& plumbing,
                                 long output_size_limit, bool poll_denied) {
  if (output_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(output_size_limit),
                       static_cast<rlim_t>(output_size_limit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  for (const int signal_number :
       {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGFPE, SIGXFSZ}) {
    std::signal(signal_number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  if (plumbing.terminal_slave.valid()) {
    ::setsid();
    ::ioctl(plumbing.terminal_slave.get(), TIOCSCTTY, 0);
  } else {
    ::setpgid(0, 0);
  }
  const auto place = [](const Descriptor& source, int target) {
    if (source.valid()) {
      ::dup2(source.get(), target);
    } else {
      ::close(target);
    }
  };
  place(plumbing.child_input, STDIN_FILENO);
  place(plumbing.child_output, STDOUT_FILENO);
  place(plumbing.child_error, STDERR_FILENO);
  if (poll_denied && !test_support::deny_poll()) {
    constexpr std::string_view REFUSED = "e2e: the seccomp filter was refused\n";
    (void)!::write(STDERR_FILENO, REFUSED.data(), REFUSED.size());
    ::_exit(EXEC_FAILED_STATUS);
  }

  ::execvp(arguments.front(), arguments.data());
  constexpr std::string_view FAILURE = "e2e: exec failed\n";
  (void)!::write(STDERR_FILENO, FAILURE.data(), FAILURE.size());
  ::_exit(EXEC_FAILED_STATUS);
}

// Kills the child and whatever it started (the program behind a probe or a wrapper): the
// child leads a process group of its own, or a session with the terminal.
void kill_session(pid_t child) {
  ::kill(-child, SIGKILL);
  ::kill(child, SIGKILL);
}

}  // namespace

std::vector<std::string> wrapper_from_environment() {
  std::vector<std::string> words;
  const char* value = std::getenv("DOLLAR_EURO_WRAPPER");
  std::string_view rest = value != nullptr ? value : "";
  while (!rest.empty()) {
    const std::size_t start = rest.find_first_not_of(WORD_SEPARATORS);
    if (start == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(start);
    const std::size_t end = std::min(rest.find_first_of(WORD_SEPARATORS), rest.size());
    words.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return words;
}

std::vector<std::string> program_command(const std::string& program) {
  std::vector<std::string> words = wrapper_from_environment();
  const char* named = std::getenv("DOLLAR_EURO_PROGRAM");
  words.emplace_back(named != nullptr && *named != '\0' ? named : program);
  return words;
}

double timeout_scale() {
  if (const char* value = std::getenv("DOLLAR_EURO_TIMEOUT_SCALE"); value != nullptr) {
    char* end = nullptr;
    const double scale = std::strtod(value, &end);
    if (end != value && *end == '\0' && scale > 0) {
      return scale;
    }
  }
  return wrapper_from_environment().empty() ? 1.0 : WRAPPED_TIMEOUT_SCALE;
}

bool captures_output(OutputKind kind) {
  return kind == OutputKind::PIPE || kind == OutputKind::FILE || kind == OutputKind::TERMINAL;
}

namespace {

// One loop waits on every channel of the session at once (keys, input pieces, output, errors,
// the deadline), so that no channel starves another.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): the session's one poll loop.
SessionResult run_session_once(const SessionSetup& setup) {
  ignore_broken_pipes_once();
  SessionResult result;
  Plumbing plumbing;
  if (std::string failure = plumb(setup, plumbing); !failure.empty()) {
    result.harness_error = failure;
    return result;
  }
  std::optional<TemporaryFile> peak_report;
  if (!setup.peak_memory_probe.empty()) {
    peak_report = make_temporary_file();
    if (!peak_report) {
      result.harness_error = "cannot make the peak memory report file";
      return result;
    }
  }
  const RemovedAtEnd report_removal{peak_report ? peak_report->path : ""};
  std::vector<std::string> words = command_words(setup, peak_report ? peak_report->path : "");
  std::vector<char*> arguments;
  for (std::string& word : words) {
    arguments.push_back(word.data());
  }
  arguments.push_back(nullptr);
  const double scale = timeout_scale();
  const auto scaled = [scale](std::chrono::milliseconds timeout) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(timeout * scale);
  };
  const std::chrono::milliseconds session_timeout = scaled(setup.session_timeout);
  const std::chrono::milliseconds prompt_timeout = scaled(setup.prompt_timeout);

  const pid_t child = ::fork();
  if (child < 0) {
    result.harness_error = std::string("fork: ") + std::strerror(errno);
    return result;
  }
  if (child == 0) {
    become_program(arguments, plumbing, setup.output_size_limit, setup.poll_denied);
  }
  if (!plumbing.terminal_slave.valid()) {
    // As the child does itself, so that the group exists before either goes on; a child
    // with a terminal makes a session instead, which a group leader could not.
    ::setpgid(child, child);
  }
  plumbing.child_input.reset();
  plumbing.child_output.reset();
  plumbing.child_error.reset();
  plumbing.terminal_slave.reset();

  const Clock::time_point deadline = Clock::now() + session_timeout;
  // Prompts can be awaited only on output the runner sees while the program runs.
  const bool prompts_visible =
      setup.output == OutputKind::PIPE || setup.output == OutputKind::TERMINAL;
  std::size_t next_key = 0;
  Clock::time_point keys_since = Clock::now();
  std::size_t input_written = 0;
  // The piece being written, where it ends, and when the runner may write it.
  std::size_t next_piece = 0;
  std::size_t piece_end = setup.input_bytes.size();
  Clock::time_point piece_due = Clock::now();
  const auto start_piece = [&] {
    piece_end = setup.input_bytes.size();
    if (next_piece < setup.input_pieces.size()) {
      piece_end = std::min(piece_end, input_written + setup.input_pieces[next_piece]);
    }
    ++next_piece;
    piece_due = Clock::now() + scaled(setup.piece_pause);
  };
  if (!setup.input_pieces.empty()) {
    start_piece();
  }
  const Clock::time_point output_due = Clock::now() + scaled(setup.output_read_delay);
  if (setup.input_bytes.empty()) {
    plumbing.input_writer.reset();
  }

  for (;;) {
    while (plumbing.key_writer.valid() && next_key < setup.keys.size()) {
      const Keystrokes& keys = setup.keys[next_key];
      const bool due = !prompts_visible || result.standard_output.size() >= keys.await_count ||
                       Clock::now() - keys_since >= prompt_timeout;
      if (!due) {
        break;
      }
      write_all(plumbing.key_writer.get(), keys.bytes);
      ++next_key;
      keys_since = Clock::now();
    }
    if (!plumbing.output_reader.valid() && !plumbing.error_reader.valid()) {
      break;
    }
    if (Clock::now() >= deadline) {
      kill_session(child);
      result.timed_out = true;
      break;
    }

    std::array<pollfd, 3> watched{};
    std::size_t count = 0;
    const auto watch = [&](const Descriptor& descriptor, short events) {
      if (descriptor.valid()) {
        watched[count++] = pollfd{descriptor.get(), events, 0};
      }
    };
    const Clock::time_point now = Clock::now();
    if (now >= output_due) {
      watch(plumbing.output_reader, POLLIN);
    }
    watch(plumbing.error_reader, POLLIN);
    if (now >= piece_due) {
      watch(plumbing.input_writer, POLLOUT);
    }
    int wait = milliseconds_until(deadline);
    if (now < output_due) {
      wait = std::min(wait, milliseconds_until(output_due));
    }
    if (plumbing.input_writer.valid() && now < piece_due) {
      wait = std::min(wait, milliseconds_until(piece_due));
    }
    if (plumbing.key_writer.valid() && next_key < setup.keys.size()) {
      wait = std::min(wait, milliseconds_until(keys_since + prompt_timeout));
    }
    const int ready = ::poll(watched.data(), count, wait);
    if (ready < 0 && errno != EINTR) {
      result.harness_error = std::string("poll: ") + std::strerror(errno);
      kill_session(child);
      break;
    }
    for (std::size_t i = 0; i < count && ready > 0; ++i) {
      if (watched[i].revents == 0) {
        continue;
      }
      if (watched[i].fd == plumbing.output_reader.get()) {
        if (!read_some(watched[i].fd, result.standard_output)) {
          plumbing.output_reader.reset();
        }
      } else if (watched[i].fd == plumbing.error_reader.get()) {
        if (!read_some(watched[i].fd, result.standard_error)) {
          plumbing.error_reader.reset();
        }
      } else if (watched[i].fd == plumbing.input_writer.get()) {
        const std::string_view rest =
            std::string_view(setup.input_bytes).substr(input_written, piece_end - input_written);
        const ssize_t written = ::write(watched[i].fd, rest.data(), rest.size());
        if (written > 0) {
          input_written += static_cast<std::size_t>(written);
        }
        if (input_written == piece_end && !setup.input_pieces.empty()) {
          start_piece();
        }
        const bool retry = written < 0 && (errno == EAGAIN || errno == EINTR);
        if (input_written == setup.input_bytes.size() || (written <= 0 && !retry)) {
          plumbing.input_writer.reset();
        }
      }
    }
  }
  plumbing.input_writer.reset();

  int status = 0;
  for (;;) {
    const pid_t reaped = ::waitpid(child, &status, WNOHANG);
    if (reaped == child) {
      break;
    }
    if (reaped < 0 && errno != EINTR) {
      result.harness_error = std::string("waitpid: ") + std::strerror(errno);
      return result;
    }
    if (Clock::now() >= deadline && !result.timed_out) {
      kill_session(child);
      result.timed_out = true;
    }
    ::poll(nullptr, 0, REAP_POLL_MILLISECONDS);
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signaled = true;
    result.signal_number = WTERMSIG(status);
  }
  if (plumbing.output_file.valid()) {
    result.standard_output = read_whole_file(plumbing.output_file.get());
  }
  if (peak_report) {
    const std::string report = read_whole_file(peak_report->descriptor.get());
    char* end = nullptr;
    result.peak_resident_kib = std::strtol(report.c_str(), &end, DECIMAL);
    if (end == report.c_str()) {
      result.peak_resident_kib = -1;
      result.harness_error = "the peak memory probe wrote no report";
    }
  }
  return result;
}

}  // namespace

// A wrapper such as the Wine loader can fail now and then before the program starts, under
// load: it then exits with a failure status having written nothing. The program never ends
// so when its standard output is captured (the banner, or the report of the failed banner
// on standard error, always comes first), so such a run is started again, a few times at
// most. A fault of the program that ends so would do it on every run and still be seen.
static constexpr int WRAPPER_START_ATTEMPTS = 3;

bool wrapper_failed_to_start(const SessionSetup& setup, const SessionResult& result) {
  return !setup.direct && !wrapper_from_environment().empty() && captures_output(setup.output) &&
         result.harness_error.empty() && result.exited && result.exit_status != 0 &&
         result.standard_output.empty() && result.standard_error.empty();
}

SessionResult run_session(const SessionSetup& setup) {
  SessionResult result = run_session_once(setup);
  for (int attempt = 1; attempt < WRAPPER_START_ATTEMPTS && wrapper_failed_to_start(setup, result);
       ++attempt) {
    result = run_session_once(setup);
  }
  return result;
}

}  // namespace e2e
