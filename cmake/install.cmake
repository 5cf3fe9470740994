# cmake/install.cmake - installs the program with its images, a launcher and a desktop entry:
#   prefix/bin/nightwalk                       launcher: changes to the images' folder, runs the program
#   prefix/lib/nightwalk/nightwalk             the program, which reads data/ from its working directory
#   prefix/share/nightwalk/data/*.bmp          the four scene images
#   prefix/share/applications/nightwalk.desktop
include(GNUInstallDirs)

set(NIGHTWALK_INSTALL_PROGRAMDIR lib/nightwalk CACHE STRING "Where the program goes, under the prefix")
set(nightwalk_datadir ${CMAKE_INSTALL_DATADIR}/nightwalk)

install(TARGETS nightwalk RUNTIME DESTINATION ${NIGHTWALK_INSTALL_PROGRAMDIR})
install(FILES data/wall.bmp data/boden.bmp data/wand.bmp data/light3.bmp
        DESTINATION ${nightwalk_datadir}/data)

# The launcher finds the program and the images relative to its own folder.
foreach(dir CMAKE_INSTALL_BINDIR NIGHTWALK_INSTALL_PROGRAMDIR nightwalk_datadir)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the install prefix for the launcher")
  endif()
endforeach()
file(RELATIVE_PATH launcher_to_data /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${nightwalk_datadir})
file(RELATIVE_PATH launcher_to_program /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${NIGHTWALK_INSTALL_PROGRAMDIR}/nightwalk)
configure_file(packaging/nightwalk-launcher.in ${PROJECT_BINARY_DIR}/packaging/nightwalk @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/packaging/nightwalk DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop entry names the launcher by its absolute path, known only when installing
# (cmake --install --prefix may differ from the configured prefix).
install(CODE "
  set(desktop_exec \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/nightwalk\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/nightwalk.desktop.in\"
                 \"${PROJECT_BINARY_DIR}/packaging/nightwalk.desktop\" @ONLY)
")
install(FILES ${PROJECT_BINARY_DIR}/packaging/nightwalk.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
