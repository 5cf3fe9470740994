# cmake/web.cmake - the web build: `emcmake cmake -S . -B build/web && cmake --build build/web`
# gives nightwalk.html with nightwalk.js, nightwalk.wasm and nightwalk.data (the four images)
# beside it. The program's objects are the same as everywhere; platform/web is the backend and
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
set_target_properties(nightwalk PROPERTIES SUFFIX .html)
target_link_libraries(nightwalk PRIVATE nightwalk_platform)

set(web_shell ${PROJECT_SOURCE_DIR}/web/shell.html)
target_link_options(nightwalk PRIVATE
  # The main loop never waits: SwapBuffers and an idle PeekMessageA yield to the browser. Every
  # yield is reached by direct calls from main, so indirect calls need no instrumenting.
  -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1
  # The program reads data/*.bmp relative to its working directory, which is the root here.
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data@data"
  "SHELL:--shell-file ${web_shell}"
  # WinMain's result is the exit status the page shows.
  -sEXIT_RUNTIME=1
  -sENVIRONMENT=web
  # Debian's emscripten 3.1.6 fails in its HTML minifier (it passes the options as a list).
  -sMINIFY_HTML=0)
set_property(TARGET nightwalk APPEND PROPERTY LINK_DEPENDS ${web_shell})
