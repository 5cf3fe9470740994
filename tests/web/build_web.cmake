# Builds the web version for the browser tests: cmake -DSOURCE=... -DBINARY=... -DEMCMAKE=... -P
execute_process(
  COMMAND ${EMCMAKE} cmake -S ${SOURCE} -B ${BINARY} -DCMAKE_BUILD_TYPE=Release -DNIGHTWALK_WERROR=${WERROR}
  OUTPUT_QUIET RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "emcmake cmake failed (${configured})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} -j4 RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the web build failed (${built})")
endif()
