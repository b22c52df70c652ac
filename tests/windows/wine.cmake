# The Windows tests run under Wine on the build machine: every test program through the Wine
# loader (the cross-compiling emulator), all of them served by one Wine server in a prefix
# under the build directory, which a fixture starts before the first test and ends after the
# last.
find_program(DOLLAR_EURO_WINE_LOADER NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(DOLLAR_EURO_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH
             REQUIRED)
set(DOLLAR_EURO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
# TMPDIR holds the server's socket (see wine_server.sh), here in the build tree.
set(wine_environment WINEPREFIX=${DOLLAR_EURO_WINEPREFIX} WINEDEBUG=-all
                     TMPDIR=${CMAKE_BINARY_DIR}/winetmp)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${wine_environment}
                                  ${DOLLAR_EURO_WINE_LOADER})
# The tools' test program runs the same way.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR} PARENT_SCOPE)

set(wine_server ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_server.sh)
add_test(NAME wine_server_start COMMAND ${wine_server} start ${DOLLAR_EURO_WINEPREFIX}
                                        ${DOLLAR_EURO_WINESERVER} ${DOLLAR_EURO_WINE_LOADER})
add_test(NAME wine_server_stop COMMAND ${wine_server} stop ${DOLLAR_EURO_WINEPREFIX}
                                       ${DOLLAR_EURO_WINESERVER})
set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120
                     ENVIRONMENT "${wine_environment}")
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60
                     ENVIRONMENT "${wine_environment}")

# One process per test program, with all its cases: a Wine process costs some 60 ms.
function(add_wine_test name label)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 LABELS "${label};windows")
endfunction()
