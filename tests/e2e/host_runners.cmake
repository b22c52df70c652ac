# The end-to-end sessions of a build for another machine, run by the build machine's runners:
# the release preset's test programs, built for x86-64 Linux (build that preset first), which
# start this build's program behind the emulator, as a user of that machine would start it,
# and expect the same bytes as there. Included by tests/CMakeLists.txt, which sets
#   emulator_name           what runs the program: qemu, wine, or empty (i686 Linux runs as it is);
#   emulator_words          the words in front of the program;
#   emulator_environment    VAR=value words the emulator needs;
#   emulator_fixture        the fixture that keeps the emulator ready, or empty;
#   emulator_labels         the labels of these tests;
#   emulator_timeout_scale  the factor for every timeout of a session.
set(DOLLAR_EURO_HOST_E2E_TEST ${PROJECT_SOURCE_DIR}/build/release/tests/e2e_test
    CACHE FILEPATH "e2e_test built for the build machine")
get_filename_component(host_tests ${DOLLAR_EURO_HOST_E2E_TEST} DIRECTORY)

string(JOIN " " wrapper ${emulator_words})
set(session_environment ${emulator_environment} "DOLLAR_EURO_WRAPPER=${wrapper}"
    "DOLLAR_EURO_PROGRAM=$<TARGET_FILE:dollar-euro>"
    "DOLLAR_EURO_TIMEOUT_SCALE=${emulator_timeout_scale}")

# Tests NAME_0 to NAME_<SHARDS - 1> run the host's test program RUNNER with ARGN on this build's
# program, each a part of its cases (GoogleTest's shards), so that ctest runs them in parallel
# (an emulated session is slow to start) and a slow machine costs time but does not end a whole
# runner. Each session has its own time limit in the runner; a shard's limit, 900 s, lies above
# the longest session's own (a million steps: 240 s, times 3 under Wine), so that a session that
# hangs is reported by the runner.
function(add_host_runner_test name shards runner)
  math(EXPR last_shard "${shards} - 1")
  foreach(shard RANGE ${last_shard})
    add_test(NAME ${name}_${shard} COMMAND ${host_tests}/${runner} ${ARGN})
    set_tests_properties(${name}_${shard} PROPERTIES
      LABELS "${emulator_labels}" TIMEOUT 900
      ENVIRONMENT "${session_environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    if(emulator_fixture)
      set_tests_properties(${name}_${shard} PROPERTIES FIXTURES_REQUIRED ${emulator_fixture})
    endif()
  endforeach()
endfunction()

# --- the same bytes as this machine's program: the generated sessions of same_bytes_test.
add_host_runner_test(same_bytes 4 same_bytes_test)

if(NOT emulator_name)
  # The program runs on this machine as it is: the build's own runners run every session.
  return()
endif()

# --- every session of e2e_test, those whose input reaches a pipe in pieces, the long and hostile
# inputs, and --help, --version and the command lines the program ignores.
set(e2e_exclusions)
set(hostile_exclusions)
if(emulator_name STREQUAL "wine")
  # Not the sessions at a terminal, which Wine's console turns into other bytes (the screen
  # test below shows them), nor the read-only standard output: Wine turns a descriptor open for
  # reading into a handle whose writes fail as an invalid handle, not as access denied
  # (windows_services_test checks a read-only handle of Windows), nor the packet sockets, which a
  # Windows program does not get from a Windows parent.
  set(e2e_exclusions *Terminal* *ReadOnly* *Packet*)
  set(hostile_exclusions *Terminal*)
endif()
if(emulator_name STREQUAL "qemu")
  # The long inputs (a million steps, lines of a hundred megabytes) as a sample: one of the
  # hundred-megabyte lines, which saves some 20 s of emulation. The release build runs them all,
  # on the same code; under Wine they cost little beside the every-byte sessions.
  list(APPEND hostile_exclusions HostileInput.MillionStep* HostileInput/HundredMegabyteLine.*/Dollar*
       HostileInput/HundredMegabyteLine.*/LetterStill*)
endif()
foreach(runner e2e hostile)
  set(${runner}_filter)
  if(${runner}_exclusions)
    list(JOIN ${runner}_exclusions ":" excluded)
    set(${runner}_filter --gtest_filter=-${excluded})
  endif()
endforeach()
add_host_runner_test(e2e_under_${emulator_name} 4 e2e_test ${e2e_filter})
add_host_runner_test(pipe_delivery_under_${emulator_name} 4 pipe_delivery_test)
add_host_runner_test(hostile_input_under_${emulator_name} 8 hostile_input_test ${hostile_filter})
add_host_runner_test(command_line_under_${emulator_name} 4 command_line_e2e_test)
if(NOT emulator_name STREQUAL "wine")
  # A device that fills at every byte (a file-size limit, which Windows does not have), many runs
  # sharing one error file, and the runner's own retry of a wrapper that fails to start.
  add_host_runner_test(failure_report_under_${emulator_name} 4 failure_report_test)
  add_host_runner_test(session_runner_under_${emulator_name} 4 session_runner_test)
endif()

# --- the terminal sessions, which take the program's path, start it through a script, as a
# person would.
set(launcher ${CMAKE_CURRENT_BINARY_DIR}/dollar-euro-under-${emulator_name}.sh)
string(JOIN " " launcher_words ${emulator_environment} ${emulator_words})
file(GENERATE OUTPUT ${launcher}
     CONTENT "#!/bin/sh\nexec env ${launcher_words} $<TARGET_FILE:dollar-euro> \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The program at a real terminal, as a person sees it: the same screen as on Linux.
add_test(NAME screen_under_${emulator_name}
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/screen/screen_test.sh ${launcher})
set_tests_properties(screen_under_${emulator_name} PROPERTIES TIMEOUT 60 LABELS "${emulator_labels}")
if(emulator_fixture)
  set_tests_properties(screen_under_${emulator_name} PROPERTIES FIXTURES_REQUIRED ${emulator_fixture})
endif()
if(NOT emulator_name STREQUAL "wine")
  # The rest of an over-long typed line goes nowhere (Wine's console: console_line_under_wine).
  add_test(NAME leftover_line_under_${emulator_name}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/screen/leftover_line_test.sh ${launcher})
  set_tests_properties(leftover_line_under_${emulator_name}
                       PROPERTIES TIMEOUT 60 LABELS "${emulator_labels}")
  # The example drives the program through pipes.
  add_test(NAME drive_under_${emulator_name}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/examples/drive_test.sh
                   ${PROJECT_SOURCE_DIR}/examples/drive.py $<TARGET_FILE:dollar-euro>)
  set_tests_properties(drive_under_${emulator_name} PROPERTIES
    TIMEOUT 60 LABELS "${emulator_labels}" ENVIRONMENT "${session_environment}")
endif()
