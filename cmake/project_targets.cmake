# What every target of the project shares: its compile options, and the way each folder is
# made includable.

# Warnings and code-generation options. Every target of the project links this target; no
# compile flag is set for a whole directory.
add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_20)
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wshadow
  # The overflow trap must fire at the multiplication the dialog performs: no contraction,
  # no constant folding of trapping operations.
  -ffp-contract=off
  $<$<COMPILE_LANG_AND_ID:CXX,Clang>:-ffp-exception-behavior=strict>
  $<$<BOOL:${DOLLAR_EURO_WARNINGS_AS_ERRORS}>:-Werror>
  # Hardening: canaries on functions with local arrays, and checked buffer sizes in the C
  # library's string and I/O functions (which need optimization, so not in Debug builds).
  -fstack-protector-strong
  $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>
  # The coverage build: gcov's counters in every object (tools/coverage_report.sh reads them),
  # counted atomically, as the tests' threads run the program's code too.
  $<$<BOOL:${DOLLAR_EURO_COVERAGE}>:--coverage -fprofile-update=atomic>)
target_link_options(project_options INTERFACE $<$<BOOL:${DOLLAR_EURO_COVERAGE}>:--coverage>)
# MinGW-w64 keeps the canary check and the checked C library functions in libssp, which the
# compiler driver links only when told.
if(MINGW)
  target_link_options(project_options INTERFACE -fstack-protector-strong)
endif()
# Position-independent code everywhere, so that the static program (a static PIE) loads at a
# random address.
set_target_properties(project_options PROPERTIES INTERFACE_POSITION_INDEPENDENT_CODE ON)

# Makes PATH (a folder or a header of the repository, such as `listio` or
# `listio/unit_record.h`) includable under its repository path ("listio/writer.h") for TARGET
# and, with SCOPE PUBLIC or INTERFACE, for whatever links TARGET, and nothing more. The
# include directory is one of its own in the build tree that holds only a symbolic link to
# PATH, so a header of a folder whose library is not linked does not resolve.
function(project_include_root target scope path)
  string(REPLACE "/" "_" key "${path}")
  set(root "${PROJECT_BINARY_DIR}/include_roots/${key}")
  get_filename_component(parent "${root}/${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${path}" "${root}/${path}" SYMBOLIC)
  target_include_directories(${target} ${scope} "${root}")
  if(DOLLAR_EURO_COVERAGE)
    # The coverage report names the header by its place in the repository.
    target_compile_options(project_options INTERFACE
                           "-fprofile-prefix-map=${root}=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

# A static library made of the sources of one folder of the repository, named after it:
# its headers are includable as "<folder>/<header>" by itself and by what links it.
function(project_add_library name)
  add_library(${name} STATIC ${ARGN})
  project_include_root(${name} PUBLIC ${name})
  target_link_libraries(${name} PRIVATE project_options)
endfunction()
