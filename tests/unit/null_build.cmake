# tests/unit/null_build.cmake - the whole tree on another backend than the desktop's: configures
# BINARY with NIGHTWALK_PLATFORM=null and the tests on, builds it, runs its unit tests, then the
# program itself, which on no display must end with status 0 after its three unseen boxes.
# cmake -DSOURCE=<checkout> -DBINARY=<folder> -DWERROR=<ON|OFF> -P null_build.cmake
foreach(step
    "${CMAKE_COMMAND};-S;${SOURCE};-B;${BINARY};-DNIGHTWALK_PLATFORM=null;-DBUILD_TESTING=ON;-DNIGHTWALK_WERROR=${WERROR}"
    "${CMAKE_COMMAND};--build;${BINARY};--parallel;4"
    "${CMAKE_CTEST_COMMAND};--test-dir;${BINARY};-L;unit;--no-tests=error;--output-on-failure;--parallel;4")
  execute_process(COMMAND ${step} RESULT_VARIABLE failed)
  if(failed)
    list(JOIN step " " shown)
    message(FATAL_ERROR "failed (${failed}): ${shown}")
  endif()
endforeach()

execute_process(COMMAND ${BINARY}/nightwalk WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE said)
set(unseen "A message box could not be shown. It said:\n")
string(CONCAT expected "${unseen}Start FullScreen?: Would You Like To Run In Fullscreen Mode?\n"
       "${unseen}Orvo GL: The Requested Fullscreen Mode Is Not Supported By\n"
       "Your Video Card. Use Windowed Mode Instead?\n" "${unseen}ERROR: Program Will Now Close.\n")
if(NOT status STREQUAL "0" OR NOT said STREQUAL expected OR NOT out STREQUAL "")
  message(FATAL_ERROR "nightwalk on the null backend: status ${status}, standard output:\n${out}\n"
                      "standard error:\n${said}\nexpected status 0, no output and on standard error:\n${expected}")
endif()
message(STATUS "the null build passes its unit tests; its nightwalk ended with status 0 after its three boxes")
