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

if(BUILD_TESTING)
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
