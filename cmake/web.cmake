# cmake/web.cmake - the web build: `emcmake cmake -S . -B build/web && cmake --build build/web`
# gives nightwalk.html with nightwalk-loader.js, nightwalk.css, nightwalk.js, nightwalk.wasm and
# nightwalk.data (the four images) beside it, each carrying the build's id (web/build_page.py).
# The program's objects are the same as everywhere; platform/web is the backend and
# platform/gles2 the GL, both over the browser's HTML5 and WebGL interfaces.

# Debian's emscripten finds its node modules (acorn) only through Debian's module path, which a
# node from elsewhere does not search.
if(EXISTS /usr/share/nodejs)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

# The page is downloaded each time: optimise for size (about 15 % less wasm than -O3 here, at
# no measurable cost in frame rate, which the browser's GL decides). Set before any target is
# generated, so the program's objects get it too.
foreach(config RELEASE MINSIZEREL RELWITHDEBINFO)
  string(REGEX REPLACE "-O[0-3s]" "-Os" CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
  string(REGEX REPLACE "-O[0-3s]" "-Os" CMAKE_EXE_LINKER_FLAGS_${config} "${CMAKE_EXE_LINKER_FLAGS_${config}} -Os")
endforeach()

# The backend, platform_web (platform/CMakeLists.txt), and the program's GL 1.1 and GLU on WebGL 1
# (platform/gles2), after the flags above.
add_subdirectory(${PROJECT_SOURCE_DIR}/platform/gles2 ${CMAKE_BINARY_DIR}/platform/gles2)
add_subdirectory(${PROJECT_SOURCE_DIR}/platform ${CMAKE_BINARY_DIR}/platform)

add_executable(nightwalk $<TARGET_OBJECTS:program_objs>)
set_target_properties(nightwalk PROPERTIES SUFFIX .js)
target_link_libraries(nightwalk PRIVATE nightwalk_platform)

target_link_options(nightwalk PRIVATE
  # The main loop never waits: SwapBuffers and an idle PeekMessageA yield to the browser. Every
  # yield is reached by direct calls from main, so indirect calls need no instrumenting.
  -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1
  # The page puts the images into the program's files itself (web/loader.js), from the build's own
  # list of them: the program reads data/*.bmp relative to its working directory, the root.
  -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS=FS_createPath,FS_createDataFile
  # WinMain's result is the exit status the page shows.
  -sEXIT_RUNTIME=1
  -sENVIRONMENT=web)

# The page's files, made from the linked program, the images and web/'s own (build_page.py says
# how): whenever the program links, and it links again when any of them changes.
find_program(NIGHTWALK_PYTHON NAMES python3 REQUIRED)
file(GLOB web_images CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
set(web_page_sources ${PROJECT_SOURCE_DIR}/web/shell.html ${PROJECT_SOURCE_DIR}/web/loader.js
    ${PROJECT_SOURCE_DIR}/web/page.css ${PROJECT_SOURCE_DIR}/web/build_page.py ${web_images})
set_property(TARGET nightwalk APPEND PROPERTY LINK_DEPENDS ${web_page_sources})
add_custom_command(TARGET nightwalk POST_BUILD
  COMMAND ${NIGHTWALK_PYTHON} ${PROJECT_SOURCE_DIR}/web/build_page.py ${CMAKE_BINARY_DIR}
          ${PROJECT_SOURCE_DIR}/web ${PROJECT_SOURCE_DIR}/data
  VERBATIM)
