# tools/compare_images.cmake - runs the image generator into OUTPUT_DIR and compares each of its
# files byte for byte with the one in DATA_DIR.
file(REMOVE_RECURSE ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${OUTPUT_DIR})
execute_process(COMMAND ${GENERATOR} ${OUTPUT_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_images failed: ${status}")
endif()
foreach(name wall boden wand light3)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT_DIR}/${name}.bmp ${DATA_DIR}/${name}.bmp
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "data/${name}.bmp is not what make_images writes")
  endif()
  message(STATUS "data/${name}.bmp matches")
endforeach()
