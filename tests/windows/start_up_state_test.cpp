#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

// The floating-point unit of the program's own process, as its start-up leaves it: the test
// starts the built program on pipes, waits for its first prompt, which it writes after its
// start-up and before any arithmetic, and reads the suspended thread's registers from outside.
namespace {

// The program's path as Windows names it: its file-system path on drive Z:, which Wine maps to
// the root of the build machine's file system.
std::string program_path() {
  std::string path = DOLLAR_EURO_PROGRAM;
  if (!path.empty() && path[0] == '/') {
    path = "Z:" + path;
  }
  for (char& c : path) {
    c = c == '/' ? '\\' : c;
  }
  return path;
}

struct Handle {
  HANDLE value = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (value != nullptr) {
      ::CloseHandle(value);
    }
    value = nullptr;
  }
};

// The last line of the first prompt; its line end comes before the next record.
constexpr char FIRST_PROMPT_END[] = "euro to dollar, enter e";

TEST(StartUpState, FirstPromptFindsDoublePrecisionAndTheTraps) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle input_read;
  Handle input_write;
  Handle output_read;
  Handle output_write;
  ASSERT_TRUE(::CreatePipe(&input_read.value, &input_write.value, &inherited, 0));
  ASSERT_TRUE(::CreatePipe(&output_read.value, &output_write.value, &inherited, 0));
  ::SetHandleInformation(input_write.value, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(output_read.value, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = input_read.value;
  start.hStdOutput = output_write.value;
  start.hStdError = output_write.value;
  PROCESS_INFORMATION process{};
  std::string path = program_path();
  std::string command_line = "\"" + path + "\"";
  ASSERT_TRUE(::CreateProcessA(path.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                               nullptr, nullptr, &start, &process))
      << path << ": " << ::GetLastError();
  Handle process_handle;
  Handle thread_handle;
  process_handle.value = process.hProcess;
  thread_handle.value = process.hThread;
  input_read.reset();
  output_write.reset();

  std::string output;
  char bytes[512];
  DWORD count = 0;
  while (output.find(FIRST_PROMPT_END) == std::string::npos &&
         ::ReadFile(output_read.value, bytes, sizeof bytes, &count, nullptr) && count > 0) {
    output.append(bytes, count);
  }
  ASSERT_NE(output.find(FIRST_PROMPT_END), std::string::npos) << output;

  ASSERT_NE(::SuspendThread(thread_handle.value), static_cast<DWORD>(-1));
  CONTEXT context{};
  context.ContextFlags = CONTEXT_FLOATING_POINT;
  const bool read = ::GetThreadContext(thread_handle.value, &context) != 0;
  ::ResumeThread(thread_handle.value);
  ASSERT_TRUE(read) << ::GetLastError();
  // 0x02F2 loaded: 53-bit precision, invalid, division by zero and overflow unmasked, round to
  // nearest; the hardware does not keep bit 7.
  EXPECT_EQ(context.FltSave.ControlWord, 0x0272) << std::hex << context.FltSave.ControlWord;
  EXPECT_EQ(context.FltSave.StatusWord & 0x3F, 0) << std::hex << context.FltSave.StatusWord;
  EXPECT_EQ(context.MxCsr, 0x1900u) << std::hex << context.MxCsr;

  // Looked at, the program goes on as it would otherwise.
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(input_write.value, "x\r\n", 3, &written, nullptr));
  input_write.reset();
  ASSERT_EQ(::WaitForSingleObject(process_handle.value, 60000), WAIT_OBJECT_0);
  DWORD status = 1;
  ::GetExitCodeProcess(process_handle.value, &status);
  EXPECT_EQ(status, 0u);
}

}  // namespace
