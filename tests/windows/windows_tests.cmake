# --- Windows only: how the program ends on an exception, as a Windows parent sees it.
project_add_test(windows_exceptions_test SOURCES startup/windows_exceptions_test.cpp LIBS startup)

# The end-to-end sessions under Wine, run by the build machine's runners, are in
# e2e/host_runners.cmake.
add_dependencies(windows_exceptions_test dollar-euro)

# --- a test program ends with its main thread alone.
project_add_test(lone_thread_test SOURCES windows/lone_thread_test.cpp)

# --- the rest of an over-long typed line is dropped, in Wine's console at a real terminal.
add_executable(console_line_probe windows/console_line_probe.cpp)
target_link_libraries(console_line_probe PRIVATE platform project_options)
add_test(NAME console_line_under_wine
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_line_test.sh
                 ${DOLLAR_EURO_WINE_LOADER} $<TARGET_FILE:console_line_probe>)
set_tests_properties(console_line_under_wine PROPERTIES
  FIXTURES_REQUIRED wine TIMEOUT 120 LABELS windows ENVIRONMENT "${wine_environment}")
