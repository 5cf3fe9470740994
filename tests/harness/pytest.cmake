# CTest entries that run pytest (Debian's pytest-3, whose interpreter has python3-xlib, numpy and
# Pillow). Every entry gets the helper programs as environment variables from their targets (see
# tests/harness/__init__.py), and reports "Skipped" when pytest skipped every test it ran
# (tests/conftest.py exits with 77 then).
include_guard(GLOBAL)

find_program(NIGHTWALK_PYTEST NAMES pytest-3 DOC "pytest of Debian's python3-pytest")
if(NOT NIGHTWALK_PYTEST)
  message(FATAL_ERROR "pytest-3 is missing: scripts/setup test installs python3-pytest")
endif()

# The same interpreter, for scripts on the harness (screenshots, benchmark, soak).
find_program(NIGHTWALK_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH
             DOC "Debian's Python, with python3-xlib, python3-numpy and python3-pil")
if(NOT NIGHTWALK_PYTHON)
  message(FATAL_ERROR "/usr/bin/python3 is missing: scripts/setup test installs python3")
endif()

# nightwalk_pytest(NAME <ctest name> FILES <file>... [ARGS <pytest args>...] [WORKERS <n>]
#                  [TIMEOUT <s>] [LABELS <label>...] [PLATFORMS <platform>...])
# WORKERS > 1 runs the tests in that many pytest-xdist processes. PLATFORMS (default: linux
# wine) are the platforms whose scenarios the entry runs (NIGHTWALK_ENTRY_PLATFORMS,
# tests/conftest.py), of those a developer's NIGHTWALK_PLATFORMS names where it is set (so that
# `NIGHTWALK_PLATFORMS=linux ctest` runs the Linux scenarios alone): the browser engines have
# entries of their own (tests/web/CMakeLists.txt).
function(nightwalk_pytest)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;WORKERS;TIMEOUT" "FILES;ARGS;LABELS;PLATFORMS")
  if(NOT arg_PLATFORMS)
    set(arg_PLATFORMS linux wine)
  endif()
  string(REPLACE ";" "," platforms "${arg_PLATFORMS}")
  set(parallel)
  if(arg_WORKERS GREATER 1)
    set(parallel -n ${arg_WORKERS})
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  add_test(NAME ${arg_NAME}
           COMMAND ${NIGHTWALK_PYTEST} -q ${parallel} ${arg_ARGS} ${arg_FILES}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests)
  set(env
    NIGHTWALK_SOURCE=${PROJECT_SOURCE_DIR}
    NIGHTWALK_BUILD=${PROJECT_BINARY_DIR}
    NIGHTWALK_BINARY=$<TARGET_FILE:nightwalk>
    NIGHTWALK_TEST_OUTPUT=${PROJECT_BINARY_DIR}/test-output
    NIGHTWALK_ENTRY_PLATFORMS=${platforms}
    PYTHONDONTWRITEBYTECODE=1)
  foreach(target box_logger frame_counter keep_modules)
    if(TARGET ${target})  # tests/e2e's, built with the sdl backend
      string(TOUPPER ${target} variable)
      list(APPEND env NIGHTWALK_${variable}=$<TARGET_FILE:${target}>)
    endif()
  endforeach()
  set_tests_properties(${arg_NAME} PROPERTIES ENVIRONMENT "${env}" SKIP_RETURN_CODE 77
                       TIMEOUT ${arg_TIMEOUT} LABELS "${arg_LABELS}")
endfunction()

# One entry per test_*.py file of the calling folder, named <PREFIX>.<file name without test_>,
# so a new file is run without being listed anywhere.
function(nightwalk_pytest_files)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PREFIX;WORKERS;TIMEOUT" "LABELS")
  # Only the keywords given are passed on: a keyword with no value after it is read differently
  # before and after CMake 3.31 (policy CMP0174).
  set(options)
  foreach(keyword WORKERS TIMEOUT)
    if(DEFINED arg_${keyword} AND NOT arg_${keyword} STREQUAL "")
      list(APPEND options ${keyword} ${arg_${keyword}})
    endif()
  endforeach()
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.py)
  foreach(file ${files})
    get_filename_component(stem ${file} NAME_WE)
    string(REGEX REPLACE "^test_" "" stem ${stem})
    nightwalk_pytest(NAME ${arg_PREFIX}.${stem} FILES ${file} ${options} LABELS ${arg_LABELS})
  endforeach()
endfunction()
