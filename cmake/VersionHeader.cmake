# Writes the version header that both programs' version resources and
# `korvaldc version` read: the number from VERSION, and the commit the build
# comes from with its time. Run at every build (cmake -P), so that a commit or
# an edit made since the last configure shows; the header is rewritten only
# when its text changes, so nothing recompiles for nothing.
#   cmake -DSOURCE_DIR=... -DOUTPUT=.../KorvaldVersion.h -P VersionHeader.cmake
# The time is the commit's, never the clock's: two builds of one commit are the
# same bytes. A checkout with changes not committed (untracked files included,
# ignored ones not) gets "+dirty" after the version, as semantic versioning
# writes build metadata; a source tree outside git has no commit and no time.

file(STRINGS "${SOURCE_DIR}/VERSION" lines)
list(LENGTH lines count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "VERSION must hold one line, the version (MAJOR.MINOR.PATCH)")
endif()
set(version "${lines}")
# MAJOR.MINOR.PATCH with an optional pre-release; each number fits the 16 bits
# a version resource gives it.
set(number "(0|[1-9][0-9]?[0-9]?[0-9]?[0-9]?)")
if(NOT version MATCHES "^${number}\\.${number}\\.${number}(-[0-9A-Za-z]+(\\.[0-9A-Za-z]+)*)?$")
  message(FATAL_ERROR "VERSION holds '${version}': MAJOR.MINOR.PATCH expected (semantic versioning)")
endif()
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
set(patch ${CMAKE_MATCH_3})
foreach(part major minor patch)
  if(${${part}} GREATER 65535)
    message(FATAL_ERROR "VERSION holds '${version}': each number must be 65535 or less")
  endif()
endforeach()

set(commit "")
set(built "")
set(text "${version}")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --verify HEAD
    OUTPUT_VARIABLE head RESULT_VARIABLE no_head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # Is the checkout a repository of its own? A source tree unpacked inside
  # another repository would otherwise take that one's commit.
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top RESULT_VARIABLE no_top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT no_head AND NOT no_top)
    get_filename_component(top "${top}" REALPATH)
    get_filename_component(source "${SOURCE_DIR}" REALPATH)
    if(top STREQUAL source)
      set(commit "${head}")
      execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" show -s --format=%ct HEAD
        OUTPUT_VARIABLE seconds OUTPUT_STRIP_TRAILING_WHITESPACE)
      set(ENV{SOURCE_DATE_EPOCH} "${seconds}")
      string(TIMESTAMP built "%Y-%m-%dT%H:%M:%SZ" UTC)
      # --no-optional-locks: a build must not take the index's lock from the
      # developer's own git commands.
      execute_process(COMMAND "${GIT}" --no-optional-locks -C "${SOURCE_DIR}" status --porcelain
        OUTPUT_VARIABLE changes RESULT_VARIABLE status_failed)
      if(status_failed OR NOT changes STREQUAL "")
        set(text "${version}+dirty")
      endif()
    endif()
  endif()
endif()

set(header "// Made at build time by cmake/VersionHeader.cmake from VERSION and git: do not edit.
#ifndef KORVALD_VERSION_H
#define KORVALD_VERSION_H
#define KORVALD_VERSION_MAJOR ${major}
#define KORVALD_VERSION_MINOR ${minor}
#define KORVALD_VERSION_PATCH ${patch}
// The version as the programs show it: VERSION, and \"+dirty\" for a checkout
// with changes not committed.
#define KORVALD_VERSION_TEXT \"${text}\"
// The commit and its time (UTC); empty outside a git checkout.
#define KORVALD_COMMIT \"${commit}\"
#define KORVALD_BUILT \"${built}\"
#endif
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL header)
  file(WRITE "${OUTPUT}" "${header}")
endif()
