# Finds the libraries of the tests and of the benchmarks. A missing one does not stop the
# build of the program: configuring warns, and a test that always fails stands in for what
# could not be built, so that no test run passes without it.

function(project_stand_in_for_missing package what)
  message(WARNING "${package} is not installed: ${what} are not built (.ci/run installs it "
                  "on Debian).")
  add_test(NAME Missing.${package}
           COMMAND ${CMAKE_COMMAND} -E echo "${package} is not installed: ${what} were not built")
  set_tests_properties(Missing.${package} PROPERTIES FAIL_REGULAR_EXPRESSION "not installed")
endfunction()

if(BUILD_TESTING AND (WIN32 OR CMAKE_CROSSCOMPILING))
  # For Windows and other cross builds GoogleTest is built from its sources (Debian:
  # googletest).
  set(DOLLAR_EURO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(DOLLAR_EURO_HAVE_GTEST OFF)
  if(EXISTS ${DOLLAR_EURO_GOOGLETEST_SOURCE}/CMakeLists.txt)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${DOLLAR_EURO_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest
                     EXCLUDE_FROM_ALL)
    # Not this project's code: its warnings are not ours to fix. It defines GTest::gtest and
    # GTest::gtest_main itself.
    target_compile_options(gtest PRIVATE -w)
    target_compile_options(gtest_main PRIVATE -w)
    set(DOLLAR_EURO_HAVE_GTEST ON)
  else()
    project_stand_in_for_missing(googletest "the tests")
  endif()
elseif(BUILD_TESTING)
  find_package(GTest)
  set(DOLLAR_EURO_HAVE_GTEST ${GTest_FOUND})
  if(NOT GTest_FOUND)
    project_stand_in_for_missing(GoogleTest "the tests")
  endif()
endif()

if(DOLLAR_EURO_BUILD_BENCHMARKS)
  find_package(benchmark QUIET)
  set(DOLLAR_EURO_HAVE_BENCHMARK ${benchmark_FOUND})
  if(NOT benchmark_FOUND)
    project_stand_in_for_missing(GoogleBenchmark "the benchmarks")
  endif()
endif()
