# --- Windows only: how the program ends on an exception, as a Windows parent sees it.
project_add_test(windows_exceptions_test SOURCES startup/windows_exceptions_test.cpp LIBS startup)

# --- end to end under Wine: every session of e2e_test that needs no terminal (input from a file,
# a pipe, the null device or nothing; output to a pipe, a file, a full device, nothing or a pipe
# without reader), run by the runner built for Linux (the release preset's, unless given) on
# this build's program, with the same expected bytes as on Linux. Not the read-only standard
# output: Wine turns a descriptor open for reading into a handle whose writes fail as an invalid
# handle, not as access denied (windows_services_test checks a read-only handle of Windows).
set(DOLLAR_EURO_HOST_E2E_TEST ${PROJECT_SOURCE_DIR}/build/release/tests/e2e_test
    CACHE FILEPATH "e2e_test built for the build machine")
get_filename_component(host_tests ${DOLLAR_EURO_HOST_E2E_TEST} DIRECTORY)
# The same for the sessions whose input reaches a pipe in pieces, at any pace, for the long
# and hostile inputs (every byte value, million-step sessions, lines of a hundred megabytes),
# and for --help, --version and the command lines the program ignores.
#
# Each session has its own time limit in the runner. The runners of hundreds of sessions are
# split into shards (GoogleTest's own sharding), each a test of its own with its own limit, so
# that a slow machine costs time but does not end a whole runner; ctest runs the shards in
# parallel. Their limit, 900 s, lies above the longest session's own (a million steps: 240 s,
# times 3 under Wine), so that a session that hangs is reported by the runner. Each name is
# the test's name, then its shard count.
set(wine_session_environment "${wine_environment}" "DOLLAR_EURO_WRAPPER=${DOLLAR_EURO_WINE_LOADER}"
    "DOLLAR_EURO_PROGRAM=$<TARGET_FILE:dollar-euro>" "DOLLAR_EURO_TIMEOUT_SCALE=3")
# Nor the packet sockets of e2e_test, which a Windows program does not get from a Windows parent.
foreach(runner "e2e_under_wine 4 ${DOLLAR_EURO_HOST_E2E_TEST} --gtest_filter=-*Terminal*:*ReadOnly*:*Packet*"
               "pipe_delivery_under_wine 1 ${host_tests}/pipe_delivery_test"
               "hostile_input_under_wine 8 ${host_tests}/hostile_input_test --gtest_filter=-*Terminal*"
               "command_line_under_wine 1 ${host_tests}/command_line_e2e_test")
  separate_arguments(words UNIX_COMMAND "${runner}")
  list(POP_FRONT words name shards)
  if(shards EQUAL 1)
    add_test(NAME ${name} COMMAND ${words})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900 LABELS windows
                         ENVIRONMENT "${wine_session_environment}")
    continue()
  endif()
  math(EXPR last_shard "${shards} - 1")
  foreach(shard RANGE ${last_shard})
    add_test(NAME ${name}_${shard} COMMAND ${words})
    set_tests_properties(${name}_${shard} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
      LABELS windows ENVIRONMENT
      "${wine_session_environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endforeach()
add_dependencies(windows_exceptions_test dollar-euro)

# --- the program at a real terminal under Wine's console, as a person sees it: the same screen
# as on Linux. The terminal session starts the program through a script, as a person would.
set(wine_program ${CMAKE_CURRENT_BINARY_DIR}/dollar-euro-under-wine.sh)
string(JOIN " " wine_words ${wine_environment} ${DOLLAR_EURO_WINE_LOADER})
file(WRITE ${wine_program} "#!/bin/sh\nexec env ${wine_words} ${CMAKE_BINARY_DIR}/dollar-euro.exe\n")
file(CHMOD ${wine_program} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
add_test(NAME screen_under_wine COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/screen/screen_test.sh
                                        ${wine_program})
set_tests_properties(screen_under_wine PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 60 LABELS windows)

# --- the rest of an over-long typed line is dropped, in Wine's console at a real terminal.
add_executable(console_line_probe windows/console_line_probe.cpp)
target_link_libraries(console_line_probe PRIVATE platform project_options)
add_test(NAME console_line_under_wine
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_line_test.sh
                 ${DOLLAR_EURO_WINE_LOADER} $<TARGET_FILE:console_line_probe>)
set_tests_properties(console_line_under_wine PROPERTIES
  FIXTURES_REQUIRED wine TIMEOUT 120 LABELS windows ENVIRONMENT "${wine_environment}")

# --- the floating-point unit that the program's own start-up leaves, read by a parent from
# its suspended thread at the first prompt
project_add_test(start_up_state_test SOURCES windows/start_up_state_test.cpp LABEL windows)
target_compile_definitions(start_up_state_test PRIVATE
                           DOLLAR_EURO_PROGRAM="$<TARGET_FILE:dollar-euro>")
add_dependencies(start_up_state_test dollar-euro)
