# The coverage build: the counts of earlier runs are cleared before the first test and the
# report is made after the last one, as the set-up and the clean-up of a fixture that every
# test requires. The report fails when the program's code is reached less than its targets.
get_property(directory_tests DIRECTORY PROPERTY TESTS)
set_tests_properties(${directory_tests} PROPERTIES FIXTURES_REQUIRED coverage_counts)

set(coverage_report ${PROJECT_SOURCE_DIR}/tools/coverage_report.sh)
add_test(NAME Coverage.CountsOfEarlierRunsCleared
         COMMAND ${coverage_report} clear ${PROJECT_BINARY_DIR})
add_test(NAME Coverage.ProgramCodeReachedAtLeastItsTargets
         COMMAND ${coverage_report} report ${PROJECT_BINARY_DIR})
set_tests_properties(Coverage.CountsOfEarlierRunsCleared PROPERTIES
                     LABELS coverage FIXTURES_SETUP coverage_counts)
set_tests_properties(Coverage.ProgramCodeReachedAtLeastItsTargets PROPERTIES
                     LABELS coverage TIMEOUT 600 FIXTURES_CLEANUP coverage_counts)
