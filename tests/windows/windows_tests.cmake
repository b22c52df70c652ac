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
# Nor the packet descriptors, which a Windows program does not get from a Windows parent.
add_test(NAME e2e_under_wine COMMAND ${DOLLAR_EURO_HOST_E2E_TEST}
                                     --gtest_filter=-*Terminal*:*ReadOnly*:*Packet*)
# The same for the sessions whose input reaches a pipe in pieces, at any pace, for the long
# and hostile inputs (every byte value, million-step sessions, lines of a hundred megabytes),
# and for --help, --version and the command lines the program ignores.
get_filename_component(host_tests ${DOLLAR_EURO_HOST_E2E_TEST} DIRECTORY)
add_test(NAME pipe_delivery_under_wine COMMAND ${host_tests}/pipe_delivery_test)
add_test(NAME hostile_input_under_wine COMMAND ${host_tests}/hostile_input_test
                                               --gtest_filter=-*Terminal*)
add_test(NAME command_line_under_wine COMMAND ${host_tests}/command_line_e2e_test)
set_tests_properties(e2e_under_wine pipe_delivery_under_wine hostile_input_under_wine
                     command_line_under_wine PROPERTIES
  FIXTURES_REQUIRED wine TIMEOUT 600 LABELS windows
  ENVIRONMENT "${wine_environment};DOLLAR_EURO_WRAPPER=${DOLLAR_EURO_WINE_LOADER};DOLLAR_EURO_PROGRAM=$<TARGET_FILE:dollar-euro>;DOLLAR_EURO_TIMEOUT_SCALE=3")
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
