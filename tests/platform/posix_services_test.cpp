#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/platform_services.h"
#include "platform/posix_io.h"
#include "tests/support/child_exit.h"
#include "tests/support/descriptor.h"
#include "tests/support/emulation.h"
#include "tests/support/posix_fixtures.h"

namespace platform {
namespace {

// The byte count the console reader asks of every read.
constexpr int32_t RECORD_CAPACITY = 132;
// The longest typed line whose CR LF still fits one read.
constexpr int32_t LONGEST_FITTING_LINE = RECORD_CAPACITY - 2;

// Keys typed on a terminal.
constexpr std::string_view ENTER = "\r";
// On a line with text this key hands the pending characters to the reader without a line end. On
// an empty line there is nothing to hand over, so the read returns zero.
constexpr std::string_view END_OF_FILE_KEY = "\x04";   // Ctrl-D
// Makes the terminal take the next key as plain data. Without it Ctrl-Z would raise the suspend
// signal instead of arriving as byte 26.
constexpr std::string_view LITERAL_NEXT_KEY = "\x16";  // Ctrl-V
constexpr std::string_view SUBSTITUTE_KEY = "\x1a";    // Ctrl-Z, byte 26

// A wait long enough for another thread to block in a system call.
constexpr std::chrono::milliseconds SETTLE_TIME{100};

using test_support::Descriptor;
using test_support::Pipe;

// The shared fixtures, failing the test when the system refuses one.

Descriptor open_path(const char* path, int flags) {
  Descriptor descriptor = test_support::open_lifted(path, flags);
  // ADD_FAILURE marks the test as failed but lets it go on. The fatal ASSERT macros cannot be used
  // here, because they need a function that returns void.
  if (!descriptor.valid()) {
    ADD_FAILURE() << "cannot open " << path;
  }
  return descriptor;
}

Pipe make_pipe() {
  std::optional<Pipe> pipe = test_support::make_pipe();
  if (!pipe) {
    ADD_FAILURE() << "cannot make a pipe";
    // An empty pipe goes back to the caller, whose later calls on its ends then fail instead of
    // reaching some unrelated descriptor.
    return {};
  }
  return std::move(*pipe);
}

// A descriptor number that is not open.
int closed_descriptor() {
  // The number is read before the probe is closed at the end of the function, so it was open a
  // moment ago and is free on return. The next open in the process may get the same number, so
  // callers use it before they open anything else.
  Descriptor probe = open_path("/dev/null", O_RDONLY);
  return probe.get();
}

void write_fully(int descriptor, std::string_view bytes) {
  if (!test_support::write_all(descriptor, bytes)) {
    ADD_FAILURE() << "cannot write to descriptor " << descriptor;
  }
}

// An unlinked regular file holding `content`, positioned at its start.
Descriptor make_file(std::string_view content) {
  std::optional<test_support::TemporaryFile> file = test_support::make_temporary_file();
  if (!file) {
    ADD_FAILURE() << "cannot make a temporary file";
    return {};
  }
  ::unlink(file->path.c_str());
  // Writing moves the file offset to the end of the content. The seek must come after it, or the
  // first read of the file would return zero at once.
  write_fully(file->descriptor.get(), content);
  ::lseek(file->descriptor.get(), 0, SEEK_SET);
  return std::move(file->descriptor);
}

// A pseudo-terminal: the test types keys on the master side and the code under test reads
// the slave side as a program reads its terminal.
class PseudoTerminal {
 public:
  // A failed setup leaves the optional empty. The accessors below check for that and fall back to
  // descriptor -1, on which system calls fail, so the test ends with errors rather than with a
  // crash.
  PseudoTerminal() : terminal_(test_support::make_terminal()) {
    if (!terminal_) {
      ADD_FAILURE() << "cannot open a pseudo-terminal";
    }
  }

  int slave() const { return terminal_ ? terminal_->slave.get() : -1; }
  // The keys pass through the terminal's line handling before the slave side sees them, so editing
  // keys such as Ctrl-D and Ctrl-V act here as they do for a person typing.
  void type(std::string_view keys) const {
    write_fully(terminal_ ? terminal_->master.get() : -1, keys);
  }
  // The other side goes away, as when the terminal window closes.
  void hang_up() {
    if (terminal_) {
      terminal_->master.reset();
    }
  }

 private:
  std::optional<test_support::Terminal> terminal_;
};

// The bytes of a read's result: empty for 0, "<failed>" for a failed read.
std::string handed_over(int32_t count, const std::array<uint8_t, RECORD_CAPACITY>& buffer) {
  // The marker keeps a failed read apart from the end of input, which gives an empty string. The
  // count must not exceed the buffer. Bytes beyond it are leftovers of earlier reads and are cut
  // off here.
  if (count < 0) {
    return "<failed>";
  }
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(count));
}

const uint8_t* as_bytes(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// Takes the test name suffix from the case's own name field. GoogleTest wants these names unique
// within a suite and made of letters, digits and underscores, which new table rows must respect.
template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// --- Classification

// The descriptor to classify and whatever must stay open meanwhile.
struct Subject {
  // A borrowed number: it stays open only as long as the owner in the list below does. For a
  // deliberately closed descriptor the list is empty.
  int descriptor;
  std::vector<Descriptor> owned;
};

Subject subject_of(Descriptor descriptor) {
  // The number is copied out first, because the move on the next line takes the descriptor away
  // from the parameter.
  Subject subject{descriptor.get(), {}};
  subject.owned.push_back(std::move(descriptor));
  return subject;
}

struct ClassifyCase {
  const char* name;
  // A function rather than a ready descriptor, so that a resource is opened while its own test
  // runs and a setup failure is charged to that test, not to the building of the table.
  Subject (*open)();
  DeviceKind expected;
};

// GoogleTest finds this overload by argument lookup and uses it to name the parameter in its
// messages. Otherwise it would dump the raw bytes of the struct, pointers included.
void PrintTo(const ClassifyCase& c, std::ostream* out) {
  *out << c.name;
}

// Sockets count as pipes and directories as disk. A descriptor that is not open counts as a
// character device, not as an error. In the write-end row the read end closes with the temporary
// pipe, which does not change the kind.
const ClassifyCase CLASSIFY_CASES[] = {
    {"PipeReadEnd",
     [] {
       Pipe pipe = make_pipe();
       Subject subject = subject_of(std::move(pipe.read_end));
       subject.owned.push_back(std::move(pipe.write_end));
       return subject;
     },
     DeviceKind::PIPE},
    {"PipeWriteEnd", [] { return subject_of(std::move(make_pipe().write_end)); }, DeviceKind::PIPE},
    {"Socket",
     [] {
       std::array<int, 2> ends{-1, -1};
       EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()), 0);
       Subject subject = subject_of(Descriptor(ends[0]));
       // Both ends are owned by the subject, so the pair stays connected during the check and is
       // closed with it.
       subject.owned.emplace_back(ends[1]);
       return subject;
     },
     DeviceKind::PIPE},
    {"RegularFile", [] { return subject_of(make_file("data\n")); }, DeviceKind::DISK},
    {"Directory", [] { return subject_of(open_path("/tmp", O_RDONLY | O_DIRECTORY)); },
     DeviceKind::DISK},
    {"NullDevice", [] { return subject_of(open_path("/dev/null", O_RDWR)); },
     DeviceKind::CHARACTER},
    {"NullDeviceReadOnly", [] { return subject_of(open_path("/dev/null", O_RDONLY)); },
     DeviceKind::CHARACTER},
    {"PseudoTerminalSlave",
     [] {
       int master = -1;
       int slave = -1;
       EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
       Subject subject = subject_of(Descriptor(slave));
       // The master stays open along with the slave, so the terminal is still a live one when it
       // is classified.
       subject.owned.emplace_back(master);
       return subject;
     },
     DeviceKind::CHARACTER},
    {"ClosedDescriptor",
     [] {
       return Subject{closed_descriptor(), {}};
     },
     DeviceKind::CHARACTER},
};

class ClassifyDescriptor : public testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyDescriptor, GivesTheKindOfWhatIsOpenOnIt) {
  // The subject must be a named local. Taking the number straight from the temporary would close
  // the descriptor before it is classified.
  const Subject subject = GetParam().open();
  EXPECT_EQ(detail::classify_descriptor(subject.descriptor), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClassifyDescriptor, testing::ValuesIn(CLASSIFY_CASES),
                         case_name<ClassifyCase>);

// --- Plain reads

TEST(ReadPlain, HandsOverPipeBytesUnchangedInChunksThenZeroAtTheEnd) {
  Pipe pipe = make_pipe();
  // \032 is Ctrl-Z (26).
  write_fully(pipe.write_end.get(), "ab\r\n\032cd\n");
  // With the write end still open the third read would block for more data instead of returning
  // zero.
  pipe.write_end.reset();

  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  // The eight bytes written split into two reads of four, and the third read meets the end. Ctrl-Z
  // opens the second chunk, which shows that it neither ends the input nor gets dropped. It is
  // written in octal because a hexadecimal escape would also swallow the letters c and d behind
  // it.
  constexpr int32_t CHUNK = 4;
  const std::vector<std::string> expected = {"ab\r\n", "\032cd\n", ""};
  for (const std::string& chunk : expected) {
    SCOPED_TRACE(chunk);
    EXPECT_EQ(handed_over(detail::read_plain(pipe.read_end.get(), buffer.data(), CHUNK), buffer),
              chunk);
  }
}

TEST(ReadPlain, ReadsAFileUpToTheCapacityThenZeroAtTheEnd) {
  // The file has 135 bytes, so the reads give 132, then 3, then 0.
  const std::string content(RECORD_CAPACITY + 3, 'q');
  const Descriptor file = make_file(content);
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  EXPECT_EQ(handed_over(detail::read_plain(file.get(), buffer.data(), RECORD_CAPACITY), buffer),
            std::string(RECORD_CAPACITY, 'q'));
  EXPECT_EQ(handed_over(detail::read_plain(file.get(), buffer.data(), RECORD_CAPACITY), buffer),
            "qqq");
  EXPECT_EQ(detail::read_plain(file.get(), buffer.data(), RECORD_CAPACITY), 0);
}

TEST(ReadPlain, WaitsOnANonBlockingPipeUntilBytesArrive) {
  Pipe pipe = make_pipe();
  ::fcntl(pipe.read_end.get(), F_SETFL, ::fcntl(pipe.read_end.get(), F_GETFL) | O_NONBLOCK);
  // The delay makes the first attempt find the pipe empty while its write end is still open, which
  // a non-blocking read refuses with EAGAIN. The read has to wait for the bytes rather than report
  // that refusal or an end of input.
  std::thread writer([descriptor = pipe.write_end.get()] {
    std::this_thread::sleep_for(SETTLE_TIME);
    write_fully(descriptor, "12.5\n");
  });
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  const int32_t count = detail::read_plain(pipe.read_end.get(), buffer.data(), RECORD_CAPACITY);
  // The thread uses a bare descriptor number, so it is joined before the pipe goes out of scope.
  // Destroying a std::thread that is still joinable would also end the program.
  writer.join();
  EXPECT_EQ(handed_over(count, buffer), "12.5\n");
}

TEST(ReadPlain, SocketResetByItsPeerIsAtTheEnd) {
  std::array<int, 2> ends{};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()), 0);
  const Descriptor reader(ends[0]);
  Descriptor peer(ends[1]);
  // The peer closes with bytes it never read: the connection is reset, not ended.
  write_fully(reader.get(), "unread");
  peer.reset();
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  // The kernel refuses this read with a connection reset error, yet the result must be zero and
  // not READ_FAILED: a peer that has gone away counts as the end of the input.
  EXPECT_EQ(detail::read_plain(reader.get(), buffer.data(), RECORD_CAPACITY), 0);
}

TEST(ReadPlain, NullDeviceIsAtTheEnd) {
  const Descriptor null_device = open_path("/dev/null", O_RDONLY);
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  EXPECT_EQ(detail::read_plain(null_device.get(), buffer.data(), RECORD_CAPACITY), 0);
}

struct UnreadableCase {
  const char* name;
  Subject (*open)();
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
  *out << c.name;
}

// Reads that can never deliver data must differ from an end of input. The kernel refuses the
// directory because of its type, and the other two because the descriptor is closed or not open
// for reading.
const UnreadableCase UNREADABLE_CASES[] = {
    {"Directory", [] { return subject_of(open_path("/tmp", O_RDONLY | O_DIRECTORY)); }},
    {"ClosedDescriptor",
     [] {
       return Subject{closed_descriptor(), {}};
     }},
    {"WriteOnlyDescriptor", [] { return subject_of(open_path("/dev/null", O_WRONLY)); }},
};

class ReadPlainFailure : public testing::TestWithParam<UnreadableCase> {};

TEST_P(ReadPlainFailure, IsAFailedRead) {
  const Subject subject = GetParam().open();
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  EXPECT_EQ(detail::read_plain(subject.descriptor, buffer.data(), RECORD_CAPACITY), READ_FAILED);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ReadPlainFailure, testing::ValuesIn(UNREADABLE_CASES),
                         case_name<UnreadableCase>);

// Installs a SIGUSR1 handler without SA_RESTART, so that the signal makes a blocked system
// call of the receiving thread fail with EINTR; restores the previous action afterwards.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    // An empty handler is needed. The default action of SIGUSR1 would end the process, and an
    // ignored signal would not interrupt a system call.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGUSR1, &action, &previous_);
  }
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;
  // Joining the helper thread has to come before this. A signal that arrived after the old action
  // was back could end the test program. Tests therefore declare this object first and join the
  // helper before they return.
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &previous_, nullptr); }

  // From another thread: interrupts `target` once it had time to block, then runs `after`.
  template <typename Action>
  static std::thread interrupt_then(pthread_t target, Action after) {
    // Both values are captured by copy, because the thread goes on after this function has
    // returned.
    return std::thread([target, after] {
      std::this_thread::sleep_for(SETTLE_TIME);
      ::pthread_kill(target, SIGUSR1);
      // This second wait lets the interrupted call start over and block again, so that the data
      // from the action arrives in the repeated call and not before it.
      std::this_thread::sleep_for(SETTLE_TIME);
      after();
    });
  }

 private:
  struct sigaction previous_ {};
};

TEST(ReadPlain, RepeatsAReadThatASignalInterrupts) {
  const InterruptingSignal signal;
  Pipe pipe = make_pipe();
  const int writer = pipe.write_end.get();
  // The call to pthread_self is evaluated here, in the thread that is about to read, so the signal
  // hits that thread and not the helper. The read blocks, is interrupted after about 100 ms, and
  // gets its bytes about 100 ms later.
  std::thread helper = InterruptingSignal::interrupt_then(::pthread_self(),
                                                          [writer] { write_fully(writer, "5\n"); });
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  const int32_t count = detail::read_plain(pipe.read_end.get(), buffer.data(), RECORD_CAPACITY);
  helper.join();
  EXPECT_EQ(handed_over(count, buffer), "5\n");
}

// --- Terminal presentation

struct PresentCase {
  const char* name;
  std::string chunk;  // what one canonical read left in the buffer
  int32_t capacity;
  std::string expected;
  // Whether the line feed found no room and is owed to the next read.
  bool held_line_feed;
};

void PrintTo(const PresentCase& c, std::ostream* out) {
  *out << c.name;
}

// A line feed grows into two bytes, and the capacity decides whether both fit. With capacity 4, a
// chunk of two letters and a line feed becomes exactly four bytes. Three letters and a line feed
// would need five, so the carriage return takes the last place and the line feed is held.
const PresentCase PRESENT_CASES[] = {
    {"LineEndBecomesCrLf", "abc\n", RECORD_CAPACITY, "abc\r\n", false},
    {"EmptyLineBecomesCrLf", "\n", RECORD_CAPACITY, "\r\n", false},
    {"CrLfOneOverCapacityHoldsTheLf", "abc\n", 4, "abc\r", true},
    {"LineEndAloneAtCapacityOneIsHeld", "\n", 1, "\r", true},
    {"CrLfFillingTheCapacityFits", "ab\n", 4, "ab\r\n", false},
    {"ChunkWithoutLineEndStays", "ab", RECORD_CAPACITY, "ab", false},
    {"FullChunkWithoutLineEndStays", "abcd", 4, "abcd", false},
    {"ByteTwentySixStays", "\x1a\n", RECORD_CAPACITY, "\x1a\r\n", false},
    {"NothingStaysNothing", "", RECORD_CAPACITY, "", false},
};

class PresentTerminalChunk : public testing::TestWithParam<PresentCase> {};

TEST_P(PresentTerminalChunk, EndsALineInCrLfAsAConsoleDoes) {
  const PresentCase& c = GetParam();
  // One extra byte behind the capacity acts as a guard. It is filled with a character that no case
  // contains, and the last check sees whether the function wrote there.
  std::vector<uint8_t> buffer(static_cast<size_t>(c.capacity) + 1, '#');
  std::copy(c.chunk.begin(), c.chunk.end(), buffer.begin());
  detail::TerminalState state;
  const int32_t count = detail::present_terminal_chunk(
      buffer.data(), static_cast<int32_t>(c.chunk.size()), c.capacity, state);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count), c.expected);
  EXPECT_EQ(state.held_line_feed, c.held_line_feed);
  EXPECT_EQ(buffer[static_cast<size_t>(c.capacity)], '#') << "wrote beyond the capacity";
}

INSTANTIATE_TEST_SUITE_P(Chunks, PresentTerminalChunk, testing::ValuesIn(PRESENT_CASES),
                         case_name<PresentCase>);

struct TerminalCase {
  const char* name;
  std::string typed;
  std::vector<std::string> reads;  // what each read of 132 bytes hands over; "" is the end
};

void PrintTo(const TerminalCase& c, std::ostream* out) {
  *out << c.name;
}

std::string line_of(int32_t length) {
  return std::string(static_cast<size_t>(length), 'x');
}

// The lengths lie around the read size of 132. A line of 130 characters leaves room for CR LF.
// With 131 the read ends in CR, and the next one hands over the held LF alone, without touching
// the line typed after it. With 132 the first read is full of text and the second gives CR LF.
const TerminalCase TERMINAL_CASES[] = {
    {"EnterEndsTheLineInCrLf", "abc" + std::string(ENTER), {"abc\r\n"}},
    {"LineFeedKeyEndsTheLineInCrLf", "abc\n", {"abc\r\n"}},
    {"EmptyLine", std::string(ENTER), {"\r\n"}},
    {"LongestFittingLineEndsInCrLf",
     line_of(LONGEST_FITTING_LINE) + std::string(ENTER),
     {line_of(LONGEST_FITTING_LINE) + "\r\n"}},
    {"OneCharacterLongerHoldsTheLfForTheNextReadWithoutReading",
     line_of(LONGEST_FITTING_LINE + 1) + std::string(ENTER) + "yz" + std::string(ENTER),
     {line_of(LONGEST_FITTING_LINE + 1) + "\r", "\n", "yz\r\n"}},
    {"LineLongerThanTheCapacityComesInPieces",
     line_of(RECORD_CAPACITY) + std::string(ENTER),
     {line_of(RECORD_CAPACITY), "\r\n"}},
    {"LinesTypedAheadComeOnePerRead",
     "d" + std::string(ENTER) + "100" + std::string(ENTER),
     {"d\r\n", "100\r\n"}},
    {"EndOfFileKeyOnAnEmptyLineIsTheEnd", std::string(END_OF_FILE_KEY), {""}},
    {"EndOfFileKeyAfterTextHandsItOverWithoutLineEnd", "ab" + std::string(END_OF_FILE_KEY), {"ab"}},
    {"LiteralSubstituteLastBeforeEnter",
     "ab" + std::string(LITERAL_NEXT_KEY) + std::string(SUBSTITUTE_KEY) + std::string(ENTER),
     {"ab\x1a\r\n"}},
    {"LiteralSubstituteFirstInTheLine",
     std::string(LITERAL_NEXT_KEY) + std::string(SUBSTITUTE_KEY) + "xy" + std::string(ENTER),
     {"\x1axy\r\n"}},
};

class ReadTerminal : public testing::TestWithParam<TerminalCase> {};

// One more typed line for each read a test makes, so that a faulty read that takes a line
// too many gets a wrong line instead of blocking the test.
std::string spare_lines(size_t reads) {
  std::string lines;
  for (size_t i = 0; i < reads; ++i) {
    lines += "#" + std::string(ENTER);
  }
  return lines;
}

TEST_P(ReadTerminal, PresentsTypedLinesAsAConsoleDoes) {
  const TerminalCase& c = GetParam();
  const PseudoTerminal terminal;
  // Everything is typed before the first read, so the tests also show that lines typed ahead are
  // not merged: a read stops at its line end although more input is waiting.
  terminal.type(c.typed + spare_lines(c.reads.size()));
  // One state serves all reads of the case, because a held line feed has to survive from one call
  // to the next.
  detail::TerminalState state;
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  for (size_t i = 0; i < c.reads.size(); ++i) {
    SCOPED_TRACE("read " + std::to_string(i));
    const int32_t count =
        detail::read_terminal(terminal.slave(), buffer.data(), RECORD_CAPACITY, state);
    EXPECT_EQ(handed_over(count, buffer), c.reads[i]);
  }
  EXPECT_FALSE(state.held_line_feed);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReadTerminal, testing::ValuesIn(TERMINAL_CASES),
                         case_name<TerminalCase>);

TEST(ReadTerminal, TerminalThatHungUpIsAtTheEnd) {
  PseudoTerminal terminal;
  terminal.hang_up();
  detail::TerminalState state;
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  EXPECT_EQ(detail::read_terminal(terminal.slave(), buffer.data(), RECORD_CAPACITY, state), 0);
}

// The rest of an over-long typed line is dropped through its line end; the next typed line
// stays, and nothing is waited for when nothing more was typed. The lines are typed with LF,
// which ends a line in every terminal mode.
struct DiscardCase {
  const char* name;
  std::string typed;
  std::string next_read;  // what a read after the drop hands over; empty: nothing is typed
  bool canonical_only;    // the end-of-file key ends a line only in canonical mode
};

void PrintTo(const DiscardCase& c, std::ostream* out) {
  *out << c.name;
}

const DiscardCase DISCARD_CASES[] = {
    {"RestOfALongLine", std::string(140, 'x') + "echo LEFTOVER\nd\n", "d\r\n", false},
    {"RestLongerThanOneRead", std::string(700, 'x') + "\nd\n", "d\r\n", false},
    {"LineEndAlreadyRead", std::string(131, 'x') + "\nd\n", "d\r\n", false},
    {"NothingTypedAfterTheLine", std::string(150, 'x') + "\n", "", false},
    // The end-of-file key hands the rest over without a line end; the next line typed ahead
    // stays, and the spare line after it shows a drop that took it.
    {"RestEndedByTheEndOfFileKey",
     std::string(200, 'y') + std::string(END_OF_FILE_KEY) + "echo AHEAD\n#\n", "echo AHEAD\r\n",
     true},
    // The line ends right at the cut: the drop reads nothing, and waits for nothing.
    {"EndOfFileKeyRightAfterTheCapacity",
     std::string(RECORD_CAPACITY, 'y') + std::string(END_OF_FILE_KEY), "", true},
};

// The terminal mode of a drop, and whether poll fails there (no descriptor may be watched
// under a limit of no open files).
struct DiscardSetting {
  const char* name;
  test_support::TerminalMode mode;
  bool poll_denied;
};

const DiscardSetting DISCARD_SETTINGS[] = {
    {"Canonical", test_support::TerminalMode::CANONICAL, false},
    {"CanonicalPollDenied", test_support::TerminalMode::CANONICAL, true},
    {"Raw", test_support::TerminalMode::RAW, false},
    {"RawPollDenied", test_support::TerminalMode::RAW, true},
    {"NotCanonicalNoMinimum", test_support::TerminalMode::NOT_CANONICAL_NO_MINIMUM, false},
};

// Waits until the terminal `slave` holds `count` bytes for reading outside canonical mode, so
// that a test sees all it typed arrive before it reads; false after ten seconds.
bool wait_until_held(int slave, size_t count) {
  constexpr int ATTEMPTS = 10'000;
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    int held = 0;
    if (::ioctl(slave, FIONREAD, &held) == 0 && static_cast<size_t>(held) >= count) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Reads the over-long line, drops its rest and gives what the next read hands over, or why
// it could not.
std::string read_after_drop(const PseudoTerminal& terminal, const DiscardCase& c) {
  detail::TerminalState state;
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  const int32_t first =
      detail::read_terminal(terminal.slave(), buffer.data(), RECORD_CAPACITY, state);
  if (first != RECORD_CAPACITY) {
    return "<first read: " + handed_over(first, buffer) + ">";
  }
  detail::discard_typed_line(terminal.slave(), state);
  if (state.held_line_feed) {
    return "<line feed still held>";
  }
  if (c.next_read.empty()) {
    terminal.type("#\n");
  }
  return handed_over(detail::read_terminal(terminal.slave(), buffer.data(), RECORD_CAPACITY, state),
                     buffer);
}

// read_after_drop in a child process whose poll fails.
std::string read_after_drop_without_poll(const PseudoTerminal& terminal, const DiscardCase& c) {
  Pipe report = make_pipe();
  const pid_t child = ::fork();
  if (child < 0) {
    return "<cannot fork>";
  }
  if (child == 0) {
    report.read_end.reset();
    const rlimit no_files{0, 0};
    const std::string next = ::setrlimit(RLIMIT_NOFILE, &no_files) == 0
                                 ? read_after_drop(terminal, c)
                                 : "<cannot limit the open files>";
    (void)test_support::write_all(report.write_end.get(), next);
    test_support::exit_child(0);
  }
  report.write_end.reset();
  std::string next;
  std::array<char, 256> chunk{};
  for (ssize_t count = 0;
       (count = ::read(report.read_end.get(), chunk.data(), chunk.size())) > 0;) {
    next.append(chunk.data(), static_cast<size_t>(count));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return next;
}

// Every case in every setting, but the end-of-file key's outside canonical mode, where it is an
// ordinary byte.
std::vector<std::tuple<DiscardCase, DiscardSetting>> discard_runs() {
  std::vector<std::tuple<DiscardCase, DiscardSetting>> runs;
  for (const DiscardCase& c : DISCARD_CASES) {
    for (const DiscardSetting& setting : DISCARD_SETTINGS) {
      if (!c.canonical_only || setting.mode == test_support::TerminalMode::CANONICAL) {
        runs.emplace_back(c, setting);
      }
    }
  }
  return runs;
}

class DiscardTypedLine : public testing::TestWithParam<std::tuple<DiscardCase, DiscardSetting>> {};

TEST_P(DiscardTypedLine, DropsTheRestOfTheLineOnly) {
  const auto& [c, setting] = GetParam();
  const PseudoTerminal terminal;
  ASSERT_TRUE(test_support::set_terminal_mode(terminal.slave(), setting.mode));
  terminal.type(c.typed);
  if (setting.mode != test_support::TerminalMode::CANONICAL) {
    ASSERT_TRUE(wait_until_held(terminal.slave(), c.typed.size()));
  }
  const std::string next = setting.poll_denied ? read_after_drop_without_poll(terminal, c)
                                               : read_after_drop(terminal, c);
  EXPECT_EQ(next, c.next_read.empty() ? "#\r\n" : c.next_read);
}

INSTANTIATE_TEST_SUITE_P(Keys, DiscardTypedLine, testing::ValuesIn(discard_runs()),
                         [](const auto& param_info) {
                           return std::string(std::get<0>(param_info.param).name) + "_" +
                                  std::get<1>(param_info.param).name;
                         });

// Outside canonical mode (raw, -icanon) a read gives what has been typed so far: the lines
// typed ahead are handed over one per read all the same, and a line is gathered until its LF.
const TerminalCase UNCOOKED_CASES[] = {
    {"LinesTypedAheadComeOnePerRead", "d\n100\nx\n", {"d\r\n", "100\r\n", "x\r\n"}},
    {"EmptyLine", "\n", {"\r\n"}},
    {"LongestFittingLineEndsInCrLf",
     line_of(LONGEST_FITTING_LINE) + "\n",
     {line_of(LONGEST_FITTING_LINE) + "\r\n"}},
    {"OneCharacterLongerHoldsTheLfForTheNextRead",
     line_of(LONGEST_FITTING_LINE + 1) + "\nyz\n",
     {line_of(LONGEST_FITTING_LINE + 1) + "\r", "\n", "yz\r\n"}},
    {"LineLongerThanTheCapacityComesInPieces",
     line_of(RECORD_CAPACITY) + "\nd\n",
     {line_of(RECORD_CAPACITY), "\r\n", "d\r\n"}},
    {"EndOfFileKeyIsAnOrdinaryByte", "ab" + std::string(END_OF_FILE_KEY) + "\n", {"ab\x04\r\n"}},
};

const test_support::TerminalMode UNCOOKED_MODES[] = {
    test_support::TerminalMode::RAW, test_support::TerminalMode::NOT_CANONICAL,
    test_support::TerminalMode::NOT_CANONICAL_NO_MINIMUM};

std::string mode_name(test_support::TerminalMode mode) {
  switch (mode) {
    case test_support::TerminalMode::CANONICAL:
      return "Canonical";
    case test_support::TerminalMode::RAW:
      return "Raw";
    case test_support::TerminalMode::NOT_CANONICAL:
      return "NotCanonical";
    case test_support::TerminalMode::NOT_CANONICAL_NO_MINIMUM:
      return "NotCanonicalNoMinimum";
  }
  return "?";
}

// A pseudo-terminal in a mode outside canonical mode, read as the services read it.
struct UncookedReader {
  explicit UncookedReader(test_support::TerminalMode mode) {
    EXPECT_TRUE(test_support::set_terminal_mode(terminal.slave(), mode));
  }
  int32_t read() {
    return detail::read_terminal(terminal.slave(), buffer.data(), RECORD_CAPACITY, state);
  }
  std::string read_text() { return handed_over(read(), buffer); }

  PseudoTerminal terminal;
  detail::TerminalState state;
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
};

class UncookedTerminal : public testing::TestWithParam<test_support::TerminalMode> {};

TEST_P(UncookedTerminal, PresentsTypedLinesAsAConsoleDoes) {
  UncookedReader reader(GetParam());
  for (const TerminalCase& c : UNCOOKED_CASES) {
    SCOPED_TRACE(c.name);
    // The spare lines end in LF: a raw terminal leaves a CR as it is.
    std::string typed = c.typed;
    for (size_t i = 0; i < c.reads.size(); ++i) {
      typed += "#\n";
    }
    reader.terminal.type(typed);
    ASSERT_TRUE(wait_until_held(reader.terminal.slave(), typed.size()));
    for (size_t i = 0; i < c.reads.size(); ++i) {
      SCOPED_TRACE("read " + std::to_string(i));
      EXPECT_EQ(reader.read_text(), c.reads[i]);
    }
    EXPECT_FALSE(reader.state.held_line_feed);
    // The spare lines, which the next case must not see.
    for (size_t i = 0; i < c.reads.size(); ++i) {
      EXPECT_EQ(reader.read_text(), "#\r\n");
    }
  }
}

// Keys typed while the read waits: the line goes on until its LF, and a terminal whose read
// waits for no byte (VMIN 0) is waited for, its empty reads no end of the input.
TEST_P(UncookedTerminal, WaitsForTheRestOfTheLine) {
  UncookedReader reader(GetParam());
  reader.terminal.type("10");
  ASSERT_TRUE(wait_until_held(reader.terminal.slave(), 2));
  std::thread typist([&reader] {
    std::this_thread::sleep_for(SETTLE_TIME);
    reader.terminal.type("0\n");
  });
  const std::string line = reader.read_text();
  typist.join();
  EXPECT_EQ(line, "100\r\n");
}

// The other side goes away: what was typed of the last line comes without a line end, as after
// the end-of-file key, and then the end of the input.
TEST_P(UncookedTerminal, HangUpHandsOverTheUnfinishedLineThenEnds) {
  UncookedReader reader(GetParam());
  reader.terminal.type("d\nab");
  ASSERT_TRUE(wait_until_held(reader.terminal.slave(), 4));
  EXPECT_EQ(reader.read_text(), "d\r\n");
  reader.terminal.hang_up();
  EXPECT_EQ(reader.read_text(), "ab");
  EXPECT_EQ(reader.read(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, UncookedTerminal, testing::ValuesIn(UNCOOKED_MODES),
                         [](const auto& param_info) { return mode_name(param_info.param); });

// A process that lost its terminal to the session (a background group left behind by a shell
// that has gone) gets EIO from every read of it: that is the end of its input too.
TEST(ReadTerminal, ReadThatTheTerminalRefusesWithAnIoErrorIsAtTheEnd) {
  const pid_t session_leader = ::fork();
  ASSERT_GE(session_leader, 0);
  if (session_leader == 0) {
    int master = -1;
    int slave = -1;
    if (::setsid() < 0 || ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 ||
        ::ioctl(slave, TIOCSCTTY, 0) != 0) {
      test_support::exit_child(2);
    }
    const pid_t background = ::fork();
    if (background == 0) {
      ::setpgid(0, 0);
      std::signal(SIGTTIN, SIG_IGN);
      detail::TerminalState state;
      std::array<uint8_t, RECORD_CAPACITY> buffer{};
      errno = 0;
      const int32_t count = detail::read_terminal(slave, buffer.data(), RECORD_CAPACITY, state);
      test_support::exit_child(count == 0 ? 0 : errno == EIO ? 3 : 4);
    }
    int status = 0;
    ::waitpid(background, &status, 0);
    test_support::exit_child(WIFEXITED(status) ? WEXITSTATUS(status) : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(session_leader, &status, 0), session_leader);
  ASSERT_TRUE(WIFEXITED(status));
  // 3: the refused read counted as a failure.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ReadTerminal, ClosedDescriptorIsAFailedRead) {
  detail::TerminalState state;
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  EXPECT_EQ(detail::read_terminal(closed_descriptor(), buffer.data(), RECORD_CAPACITY, state),
            READ_FAILED);
}

// --- Packets

// A connected pair of UNIX sockets of `type`: the test sends on `peer` what the code under test
// reads from `reader`.
struct SocketPair {
  Descriptor reader;
  Descriptor peer;
};

SocketPair make_socket_pair(int type) {
  std::array<int, 2> ends{-1, -1};
  if (::socketpair(AF_UNIX, type, 0, ends.data()) != 0) {
    ADD_FAILURE() << "cannot make a socket pair";
    return {};
  }
  return {test_support::lifted(ends[0]), test_support::lifted(ends[1])};
}

TEST(DeliversPackets, OnlyDatagramAndSequencedPacketSocketsDo) {
  EXPECT_TRUE(detail::delivers_packets(make_socket_pair(SOCK_DGRAM).reader.get()));
  EXPECT_TRUE(detail::delivers_packets(make_socket_pair(SOCK_SEQPACKET).reader.get()));
  EXPECT_FALSE(detail::delivers_packets(make_socket_pair(SOCK_STREAM).reader.get()));
  EXPECT_FALSE(detail::delivers_packets(make_pipe().read_end.get()));
  EXPECT_FALSE(detail::delivers_packets(make_file("d\n").get()));
}

// `size` bytes of a line-free pattern that shows where a piece came from.
std::string packet_bytes(size_t size, char first) {
  std::string bytes(size, ' ');
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(first + static_cast<char>(i % 23));
  }
  return bytes;
}

// Reads `reader` with read_packets until the end of the input; the pieces handed over.
std::vector<std::string> read_all_packets(int reader) {
  detail::KeptInput kept;
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  std::vector<std::string> pieces;
  for (;;) {
    const int32_t count = detail::read_packets(reader, buffer.data(), RECORD_CAPACITY, kept);
    if (count <= 0) {
      EXPECT_EQ(count, 0);
      return pieces;
    }
    pieces.push_back(handed_over(count, buffer));
  }
}

// Every piece is 132 bytes but the last of each packet, which ends with the packet.
std::vector<std::string> pieces_of(const std::vector<std::string>& packets) {
  std::vector<std::string> pieces;
  for (const std::string& packet : packets) {
    for (size_t from = 0; from < packet.size(); from += RECORD_CAPACITY) {
      pieces.push_back(packet.substr(from, RECORD_CAPACITY));
    }
  }
  return pieces;
}

class ReadPackets : public testing::TestWithParam<int> {};

// A packet larger than one read, one larger than the room a packet usually gets, and a short
// one: each is handed over whole, in pieces of the capacity, and none is mixed with the next.
TEST_P(ReadPackets, HandsOverEveryPacketWholeInPiecesOfTheCapacity) {
  const SocketPair sockets = make_socket_pair(GetParam());
  const int send_size = 1 << 20;
  ::setsockopt(sockets.peer.get(), SOL_SOCKET, SO_SNDBUF, &send_size, sizeof send_size);
  const std::vector<std::string> packets = {
      "d\n" + std::string(LONGEST_FITTING_LINE, ' ') + "100\n", packet_bytes(70'000, 'A'), "x\n"};
  for (const std::string& packet : packets) {
    ASSERT_EQ(::send(sockets.peer.get(), packet.data(), packet.size(), 0),
              static_cast<ssize_t>(packet.size()));
  }
  // The end of the input after the packets: the peer's close ends a sequenced-packet socket,
  // and a datagram socket ends where its reading is shut.
  ::shutdown(sockets.reader.get(), SHUT_RD);
  EXPECT_EQ(read_all_packets(sockets.reader.get()), pieces_of(packets));
}

TEST_P(ReadPackets, WaitsOnANonBlockingSocketUntilAPacketArrives) {
  const SocketPair sockets = make_socket_pair(GetParam());
  ::fcntl(sockets.reader.get(), F_SETFL, ::fcntl(sockets.reader.get(), F_GETFL) | O_NONBLOCK);
  const std::string packet = std::string(140, ' ') + "12.5\n";
  std::thread sender([&] {
    std::this_thread::sleep_for(SETTLE_TIME);
    (void)::send(sockets.peer.get(), packet.data(), packet.size(), 0);
  });
  detail::KeptInput kept;
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  const int32_t first =
      detail::read_packets(sockets.reader.get(), buffer.data(), RECORD_CAPACITY, kept);
  sender.join();
  EXPECT_EQ(handed_over(first, buffer), packet.substr(0, RECORD_CAPACITY));
  EXPECT_EQ(
      handed_over(detail::read_packets(sockets.reader.get(), buffer.data(), RECORD_CAPACITY, kept),
                  buffer),
      packet.substr(RECORD_CAPACITY));
}

INSTANTIATE_TEST_SUITE_P(Sockets, ReadPackets, testing::Values(SOCK_DGRAM, SOCK_SEQPACKET),
                         [](const testing::TestParamInfo<int>& param_info) {
                           return std::string(param_info.param == SOCK_DGRAM ? "Datagram"
                                                                             : "SequencedPacket");
                         });

// A read that asks for no bytes hands over none and takes nothing from the input: the next
// read still finds every byte, whatever reads the descriptor.
TEST(ReadOfNoBytes, TakesNothingFromAPipe) {
  Pipe pipe = make_pipe();
  write_fully(pipe.write_end.get(), "ab\n");
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  EXPECT_EQ(detail::read_plain(pipe.read_end.get(), buffer.data(), 0), 0);
  EXPECT_EQ(
      handed_over(detail::read_plain(pipe.read_end.get(), buffer.data(), RECORD_CAPACITY), buffer),
      "ab\n");
}

TEST(ReadOfNoBytes, TakesNothingFromATerminal) {
  const PseudoTerminal terminal;
  terminal.type("abc" + std::string(ENTER));
  detail::TerminalState state;
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  EXPECT_EQ(detail::read_terminal(terminal.slave(), buffer.data(), 0, state), 0);
  EXPECT_EQ(
      handed_over(detail::read_terminal(terminal.slave(), buffer.data(), RECORD_CAPACITY, state),
                  buffer),
      "abc\r\n");
}

TEST(ReadOfNoBytes, TakesNothingFromAPacketSocket) {
  const SocketPair sockets = make_socket_pair(SOCK_SEQPACKET);
  ASSERT_EQ(::send(sockets.peer.get(), "d\n", 2, 0), 2);
  detail::KeptInput kept;
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  EXPECT_EQ(detail::read_packets(sockets.reader.get(), buffer.data(), 0, kept), 0);
  EXPECT_EQ(kept.take(buffer.data(), RECORD_CAPACITY), 0);  // nothing was kept either
  EXPECT_EQ(
      handed_over(detail::read_packets(sockets.reader.get(), buffer.data(), RECORD_CAPACITY, kept),
                  buffer),
      "d\n");
}

// --- Writes

struct ErrorCase {
  const char* name;
  int error_number;
  // Matters for EBADF, which the kernel gives both for a closed descriptor and for one not open
  // for writing. The flag separates the two.
  bool descriptor_open;
  WriteError expected;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << c.name;
}

const ErrorCase ERROR_CASES[] = {
    {"NoSpace", ENOSPC, true, WriteError::DEVICE_FULL},
    {"FileSizeLimit", EFBIG, true, WriteError::DEVICE_FULL},
    {"QuotaExceeded", EDQUOT, true, WriteError::DEVICE_FULL},
    {"AccessDenied", EACCES, true, WriteError::ACCESS_DENIED},
    {"NotPermitted", EPERM, true, WriteError::ACCESS_DENIED},
    {"BadDescriptorOpenForReading", EBADF, true, WriteError::ACCESS_DENIED},
    {"BadDescriptorClosed", EBADF, false, WriteError::OTHER},
    {"BrokenPipe", EPIPE, true, WriteError::BROKEN_PIPE},
    {"InputOutputError", EIO, true, WriteError::OTHER},
    {"WouldBlock", EAGAIN, true, WriteError::OTHER},
    {"InvalidArgument", EINVAL, true, WriteError::OTHER},
};

class WriteErrorFor : public testing::TestWithParam<ErrorCase> {};

TEST_P(WriteErrorFor, MapsTheCause) {
  EXPECT_EQ(detail::write_error_for(GetParam().error_number, GetParam().descriptor_open),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Causes, WriteErrorFor, testing::ValuesIn(ERROR_CASES),
                         case_name<ErrorCase>);

// Ignores SIGPIPE for the test, as the process does after prepare_process, and restores the
// previous disposition afterwards.
class WriteAll : public testing::Test {
 protected:
  // Without this a write to a pipe that has no reader would kill the test program before write_all
  // could return an error.
  void SetUp() override { previous_ = std::signal(SIGPIPE, SIG_IGN); }
  void TearDown() override { std::signal(SIGPIPE, previous_); }

 private:
  void (*previous_)(int) = SIG_DFL;
};

struct FailingWriteCase {
  const char* name;
  Subject (*open)();
  WriteError expected;
};

void PrintTo(const FailingWriteCase& c, std::ostream* out) {
  *out << c.name;
}

const FailingWriteCase FAILING_WRITE_CASES[] = {
    {"FullDevice", [] { return subject_of(open_path("/dev/full", O_WRONLY)); },
     WriteError::DEVICE_FULL},
    {"ReadOnlyDescriptor", [] { return subject_of(open_path("/dev/null", O_RDONLY)); },
     WriteError::ACCESS_DENIED},
    {"PipeReadEnd",
     [] {
       Pipe pipe = make_pipe();
       Subject subject = subject_of(std::move(pipe.read_end));
       subject.owned.push_back(std::move(pipe.write_end));
       return subject;
     },
     WriteError::ACCESS_DENIED},
    {"ClosedDescriptor",
     [] {
       return Subject{closed_descriptor(), {}};
     },
     WriteError::OTHER},
    {"PipeWithoutReader", [] { return subject_of(std::move(make_pipe().write_end)); },
     WriteError::BROKEN_PIPE},
};

class WriteAllFailure : public WriteAll, public testing::WithParamInterface<FailingWriteCase> {};

TEST_P(WriteAllFailure, ReportsTheCauseWithNothingWritten) {
  const Subject subject = GetParam().open();
  constexpr std::string_view RECORD = " Enter amount\r\n";
  const WriteResult result =
      detail::write_all(subject.descriptor, as_bytes(RECORD), static_cast<int32_t>(RECORD.size()));
  EXPECT_EQ(result.written, 0);
  EXPECT_EQ(result.error, GetParam().expected);
}

TEST_P(WriteAllFailure, CountZeroSucceedsWithoutTryingToWrite) {
  const Subject subject = GetParam().open();
  // Even a closed descriptor must give NONE here, so an empty write may not probe the descriptor
  // first.
  const WriteResult result = detail::write_all(subject.descriptor, as_bytes(""), 0);
  EXPECT_EQ(result.written, 0);
  EXPECT_EQ(result.error, WriteError::NONE);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, WriteAllFailure, testing::ValuesIn(FAILING_WRITE_CASES),
                         case_name<FailingWriteCase>);

// Bytes that differ from one position to the next, so that a lost or repeated piece shows.
std::string patterned_bytes(size_t size) {
  // The period does not divide the 4096-byte transfer size: 4096 leaves a remainder of 80. A chunk
  // that is lost or repeated therefore shifts the pattern instead of lining up with it again.
  constexpr size_t PATTERN_PERIOD = 251;
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(i % PATTERN_PERIOD);
  }
  return bytes;
}

// The size of one read or write of the helpers that fill and drain pipes.
constexpr size_t TRANSFER_CHUNK = 4096;

// Many times the capacity of a pipe, so that the writer must wait for the reader repeatedly.
constexpr size_t LARGE_WRITE = size_t{1} << 20;

// Writes LARGE_WRITE patterned bytes with write_all to `pipe` while a reader drains it, starting
// after `reader_delay`, and checks that every byte arrived in order.
void expect_whole_write_through(Pipe& pipe, std::chrono::milliseconds reader_delay) {
  const std::string bytes = patterned_bytes(LARGE_WRITE);
  std::string received;
  std::thread reader([&received, reader_delay, descriptor = pipe.read_end.get()] {
    std::this_thread::sleep_for(reader_delay);
    std::array<char, TRANSFER_CHUNK> chunk{};
    ssize_t count = 0;
    while ((count = ::read(descriptor, chunk.data(), chunk.size())) > 0) {
      received.append(chunk.data(), static_cast<size_t>(count));
    }
  });
  const WriteResult result =
      detail::write_all(pipe.write_end.get(), as_bytes(bytes), static_cast<int32_t>(bytes.size()));
  // The reader loops until it sees the end of the pipe, which comes when the write end is closed.
  // Joining before this line would wait forever. The received bytes are looked at only after the
  // join, so the two threads never use the string together.
  pipe.write_end.reset();
  reader.join();
  EXPECT_EQ(result.written, static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(result.error, WriteError::NONE);
  // Comparing inside EXPECT_TRUE keeps a megabyte of bytes out of the failure message.
  EXPECT_TRUE(received == bytes) << "received " << received.size() << " bytes, not the same";
}

TEST_F(WriteAll, CompletesALargeWriteToAPipeThatIsDrainedMeanwhile) {
  Pipe pipe = make_pipe();
  expect_whole_write_through(pipe, std::chrono::milliseconds{0});
}

void make_non_blocking(int descriptor) {
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

TEST_F(WriteAll, WaitsOnANonBlockingPipeUntilTheSlowReaderTakesEverything) {
  Pipe pipe = make_pipe();
  make_non_blocking(pipe.write_end.get());
  // The late reader lets the pipe fill up, so writes are refused with EAGAIN. That error would map
  // to OTHER if it came through, so a result of NONE with the full count shows that the call
  // waited instead.
  expect_whole_write_through(pipe, SETTLE_TIME);
}

TEST_F(WriteAll, KeepsThePartialCountWhenTheReaderLeavesMidway) {
  constexpr size_t READ_BEFORE_LEAVING = 100000;
  Pipe pipe = make_pipe();
  const std::string bytes = patterned_bytes(LARGE_WRITE);
  std::thread reader([&pipe] {
    std::array<char, TRANSFER_CHUNK> chunk{};
    size_t total = 0;
    while (total < READ_BEFORE_LEAVING) {
      const ssize_t count = ::read(pipe.read_end.get(), chunk.data(),
                                   std::min(chunk.size(), READ_BEFORE_LEAVING - total));
      if (count <= 0) {
        break;
      }
      total += static_cast<size_t>(count);
    }
    pipe.read_end.reset();
  });
  const WriteResult result =
      detail::write_all(pipe.write_end.get(), as_bytes(bytes), static_cast<int32_t>(bytes.size()));
  reader.join();
  EXPECT_GE(result.written, static_cast<int32_t>(READ_BEFORE_LEAVING));
  EXPECT_LT(result.written, static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(result.error, WriteError::BROKEN_PIPE);
}

TEST_F(WriteAll, RepeatsAWriteThatASignalInterrupts) {
  const InterruptingSignal signal;
  Pipe pipe = make_pipe();
  // Fill the pipe so that the next write blocks until the reader drains it.
  const int flags = ::fcntl(pipe.write_end.get(), F_GETFL);
  ::fcntl(pipe.write_end.get(), F_SETFL, flags | O_NONBLOCK);
  const std::string filler = patterned_bytes(TRANSFER_CHUNK);
  size_t filled = 0;
  ssize_t count = 0;
  // In non-blocking mode the loop ends when the pipe refuses another piece. The running total is
  // kept so that the record can later be found behind the filler.
  while ((count = ::write(pipe.write_end.get(), filler.data(), filler.size())) > 0) {
    filled += static_cast<size_t>(count);
  }
  ::fcntl(pipe.write_end.get(), F_SETFL, flags);

  constexpr std::string_view RECORD = " Stop\r\n";
  std::string received;
  const int reader = pipe.read_end.get();
  std::thread helper = InterruptingSignal::interrupt_then(
      ::pthread_self(), [reader, &received, wanted = filled + RECORD.size()] {
        std::array<char, TRANSFER_CHUNK> chunk{};
        // The write end is still open while this drains, so the loop stops by the byte count
        // rather than at the end of the pipe. If the record never arrived, closing the write end
        // below would end the loop through a read of zero, so the join cannot hang.
        while (received.size() < wanted) {
          const ssize_t got = ::read(reader, chunk.data(), chunk.size());
          if (got <= 0) {
            break;
          }
          received.append(chunk.data(), static_cast<size_t>(got));
        }
      });
  const WriteResult result = detail::write_all(pipe.write_end.get(), as_bytes(RECORD),
                                               static_cast<int32_t>(RECORD.size()));
  pipe.write_end.reset();
  helper.join();
  EXPECT_EQ(result.written, static_cast<int32_t>(RECORD.size()));
  EXPECT_EQ(result.error, WriteError::NONE);
  EXPECT_EQ(received.substr(filled), RECORD);
}

TEST_F(WriteAll, WritesBytesUnchangedToAFile) {
  const Descriptor file = make_file("");
  // Holds CR LF, a lone line feed and byte 26, so that a translation of line ends or a special
  // treatment of Ctrl-Z would show.
  constexpr std::string_view RECORD = "\r\n  100.000000 euro\x1a\n";
  const WriteResult result =
      detail::write_all(file.get(), as_bytes(RECORD), static_cast<int32_t>(RECORD.size()));
  EXPECT_EQ(result.written, static_cast<int32_t>(RECORD.size()));
  EXPECT_EQ(result.error, WriteError::NONE);
  ::lseek(file.get(), 0, SEEK_SET);
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  EXPECT_EQ(handed_over(detail::read_plain(file.get(), buffer.data(), RECORD_CAPACITY), buffer),
            RECORD);
}

// --- The system services as a process sees them. Each test runs in a fresh child process:
// the services learn standard descriptors once, and these tests replace descriptors 0 and 1.

class SystemServicesDeathTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, test_support::DEATH_TEST_STYLE); }
};

// Ends the child with 0 when `ok`, otherwise prints `what` and ends it with 1.
[[noreturn]] void end_child(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "child check failed: %s\n", what);
  }
  test_support::exit_child(ok ? 0 : 1);
}

TEST_F(SystemServicesDeathTest, ClassifiesAStandardDescriptorOnceAtItsFirstUse) {
  const auto child = [] {
    Pipe pipe = make_pipe();
    ::dup2(pipe.read_end.get(), STANDARD_INPUT);
    const DeviceKind first = system_services().classify(STANDARD_INPUT);
    const Descriptor null_device = open_path("/dev/null", O_RDONLY);
    ::dup2(null_device.get(), STANDARD_INPUT);
    const DeviceKind later = system_services().classify(STANDARD_INPUT);
    // The direct classification proves that descriptor 0 really changed to the null device.
    // Without it, a failed replacement would also give PIPE twice and the test would pass for no
    // reason.
    end_child(first == DeviceKind::PIPE && later == DeviceKind::PIPE &&
                  detail::classify_descriptor(STANDARD_INPUT) == DeviceKind::CHARACTER,
              "classification of descriptor 0 was not kept");
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

// Ends the process with SIGSYS at its next ioctl call, whatever it asks.
void forbid_ioctl() {
  // The program loads the system call number and compares it with ioctl. On a match it goes on to
  // the kill instruction, otherwise it skips one and reaches the allow instruction.
  std::array<sock_filter, 4> filter = {{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioctl, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  }};
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // An unprivileged process may install a filter only after it has given up gaining privileges, so
  // that call comes first. Neither step can be undone, which is why this runs in a child.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    end_child(false, "cannot install a seccomp filter");
  }
}

TEST_F(SystemServicesDeathTest, AsksNoTerminalQuestionAboutAFileOrAPipe) {
  if (test_support::USER_MODE_EMULATION) {
    GTEST_SKIP() << "QEMU's user mode refuses a guest's seccomp filter, which this test needs "
                    "to catch an ioctl call";
  }
  const auto child = [] {
    Pipe pipe = make_pipe();
    const Descriptor file = make_file("");
    ::dup2(pipe.read_end.get(), STANDARD_INPUT);
    ::dup2(file.get(), STANDARD_OUTPUT);
    forbid_ioctl();
    end_child(system_services().classify(STANDARD_INPUT) == DeviceKind::PIPE &&
                  system_services().classify(STANDARD_OUTPUT) == DeviceKind::DISK,
              "a file or a pipe was classified wrongly");
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

TEST_F(SystemServicesDeathTest, PresentsReadsOfATerminalOnStandardInput) {
  const auto child = [] {
    const PseudoTerminal terminal;
    ::dup2(terminal.slave(), STANDARD_INPUT);
    // 131 characters and CR fill the read of 132, which forces a held line feed. The read call
    // takes no state here, so the services themselves must carry the line feed over to the second
    // read.
    const std::string line = line_of(LONGEST_FITTING_LINE + 1);
    const std::vector<std::string> expected = {line + "\r", "\n", "e\r\n"};
    terminal.type(line + std::string(ENTER) + "e" + std::string(ENTER) +
                  spare_lines(expected.size()));
    std::array<uint8_t, RECORD_CAPACITY> buffer{};
    std::vector<std::string> reads;
    for (size_t i = 0; i < expected.size(); ++i) {
      reads.push_back(handed_over(
          system_services().read(STANDARD_INPUT, buffer.data(), RECORD_CAPACITY), buffer));
    }
    end_child(
        system_services().classify(STANDARD_INPUT) == DeviceKind::CHARACTER && reads == expected,
        "terminal reads were not presented with CR LF");
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

TEST_F(SystemServicesDeathTest, HandsOverPipeReadsOnStandardInputUnchanged) {
  const auto child = [] {
    Pipe pipe = make_pipe();
    write_fully(pipe.write_end.get(), "d\n100\r\n");
    pipe.write_end.reset();
    ::dup2(pipe.read_end.get(), STANDARD_INPUT);
    std::array<uint8_t, RECORD_CAPACITY> buffer{};
    // One read returns both lines, seven bytes in all, with the lone line feed still alone.
    // Splitting by lines and adding CR belong to terminals.
    const std::string first =
        handed_over(system_services().read(STANDARD_INPUT, buffer.data(), RECORD_CAPACITY), buffer);
    const int32_t end = system_services().read(STANDARD_INPUT, buffer.data(), RECORD_CAPACITY);
    end_child(first == "d\n100\r\n" && end == 0, "pipe reads were changed");
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

TEST_F(SystemServicesDeathTest, WriteToAPipeWithoutReaderKillsAnUnpreparedProcess) {
  const auto child = [] {
    // An ignored signal stays ignored in a newly started program, so the default is set
    // explicitly. Otherwise the outcome would depend on how the tests were launched.
    std::signal(SIGPIPE, SIG_DFL);
    Pipe pipe = make_pipe();
    pipe.read_end.reset();
    system_services().write(pipe.write_end.get(), as_bytes("x"), 1);
    // Reached only if the write did not kill the process. The child then exits with 1, which does
    // not match the expected death by SIGPIPE.
    end_child(false, "the process outlived a broken pipe");
  };
  EXPECT_EXIT(child(), testing::KilledBySignal(SIGPIPE), "");
}

TEST_F(SystemServicesDeathTest, PreparedProcessOutlivesAWriteToAPipeWithoutReader) {
  const auto child = [] {
    std::signal(SIGPIPE, SIG_DFL);
    prepare_process();
    Pipe pipe = make_pipe();
    pipe.read_end.reset();
    const WriteResult result = system_services().write(pipe.write_end.get(), as_bytes("x"), 1);
    end_child(result.written == 0 && result.error == WriteError::BROKEN_PIPE,
              "a broken pipe was not a BROKEN_PIPE error");
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

TEST_F(SystemServicesDeathTest, ExitProcessEndsWithTheLowByteOfTheStatus) {
  struct ExitCase {
    int32_t status;
    int expected;
  };
  // A parent sees just the low eight bits of an exit status, so -1, whose bits are all set,
  // arrives as 255.
  constexpr std::array<ExitCase, 4> CASES = {{{0, 0}, {1, 1}, {255, 255}, {-1, 255}}};
  for (const ExitCase& c : CASES) {
    SCOPED_TRACE(c.status);
    EXPECT_EXIT(system_services().exit_process(c.status), testing::ExitedWithCode(c.expected), "");
  }
}

TEST_F(SystemServicesDeathTest, ExitProcessRunsNoExitHandlers) {
  constexpr int32_t STATUS = 4;
  const auto child = [] {
    // If exit handlers ran, this one would end the child with 5, and the expected 4 would not
    // appear.
    std::atexit([] { ::_exit(STATUS + 1); });
    system_services().exit_process(STATUS);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(STATUS), "");
}

}  // namespace
}  // namespace platform
