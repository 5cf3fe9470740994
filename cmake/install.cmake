# cmake/install.cmake - installs the program with its images and, on Linux, a launcher, a desktop
# entry, an icon, AppStream metadata and a manual page:
#   prefix/bin/nightwalk                       launcher: changes to the images' folder, runs the program
#   prefix/lib/nightwalk/nightwalk             the program, which reads data/ from its working directory
#   prefix/share/nightwalk/data/*.bmp          the four scene images
#   prefix/share/applications/nightwalk.desktop
#   prefix/share/icons/hicolor/<n>x<n>/apps/nightwalk.png
#   prefix/share/metainfo/example.c_seed_92249fe6.nightwalk.metainfo.xml   (named by its component id)
#   prefix/share/man/man6/nightwalk.6.gz
#   prefix/share/doc/nightwalk/                README.md, copyright (the licence), changelog.gz
# On Windows the folder is the program's own: nightwalk.exe, data\ with the images, README.md,
# LICENSE.
include(GNUInstallDirs)

set(nightwalk_images data/wall.bmp data/boden.bmp data/wand.bmp data/light3.bmp)

# The version is the top entry of packaging/changelog, so that the package, its changelog and its
# metadata cannot disagree.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_lines)
list(GET changelog_lines 0 changelog_top)
if(NOT changelog_top MATCHES "^nightwalk \\(([0-9][0-9.]*)\\) ")
  message(FATAL_ERROR "packaging/changelog does not start with a nightwalk entry: ${changelog_top}")
endif()
set(nightwalk_version ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)

if(WIN32)
  install(TARGETS nightwalk RUNTIME DESTINATION .)
  install(FILES ${nightwalk_images} DESTINATION data)
  install(FILES README.md LICENSE DESTINATION .)
  return()
endif()

set(NIGHTWALK_INSTALL_PROGRAMDIR lib/nightwalk CACHE STRING "Where the program goes, under the prefix")
set(nightwalk_datadir ${CMAKE_INSTALL_DATADIR}/nightwalk)

install(TARGETS nightwalk RUNTIME DESTINATION ${NIGHTWALK_INSTALL_PROGRAMDIR})
# A stripped install (cpack with CPACK_STRIP_FILES, cmake --install --strip) also drops the
# compilers' .comment and .note sections, as Debian's own packages do.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${NIGHTWALK_INSTALL_PROGRAMDIR}/nightwalk\"
                      RESULT_VARIABLE objcopy_status)
      if(NOT objcopy_status EQUAL 0)
        message(FATAL_ERROR \"objcopy of the installed program failed: \${objcopy_status}\")
      endif()
    endif()
  ")
endif()
install(FILES ${nightwalk_images} DESTINATION ${nightwalk_datadir}/data)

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

# The manual page and the changelog are compressed when installing, with gzip -n so that the
# bytes do not depend on the time.
install(CODE "
  foreach(pair \"nightwalk.6;nightwalk.6.gz\" \"changelog;changelog.gz\")
    list(GET pair 0 plain)
    list(GET pair 1 packed)
    execute_process(COMMAND gzip -9 -n -c
                    INPUT_FILE \"${PROJECT_SOURCE_DIR}/packaging/\${plain}\"
                    OUTPUT_FILE \"${PROJECT_BINARY_DIR}/packaging/\${packed}\"
                    RESULT_VARIABLE gzip_status)
    if(NOT gzip_status EQUAL 0)
      message(FATAL_ERROR \"gzip of packaging/\${plain} failed: \${gzip_status}\")
    endif()
  endforeach()
")
# The desktop entry runs the launcher by its name, found on PATH (prefix/bin: /usr/bin, or
# ~/.local/bin, which Debian's ~/.profile puts on PATH), so it moves with the prefix as the
# launcher does.
install(FILES packaging/nightwalk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon at each size the image generator draws (tools/make_images.cpp).
file(GLOB icon_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/icons/nightwalk-*.png)
foreach(icon ${icon_files})
  string(REGEX REPLACE ".*/nightwalk-([0-9]+)\\.png$" "\\1" icon_size ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon_size}x${icon_size}/apps
          RENAME nightwalk.png)
endforeach()

# The release date for the metadata is that of the changelog's top entry.
list(FILTER changelog_lines INCLUDE REGEX "^ -- .*  [A-Z][a-z][a-z], [ 0-9]?[0-9] [A-Z][a-z][a-z] [0-9][0-9][0-9][0-9] ")
list(GET changelog_lines 0 changelog_signature)
string(REGEX MATCH ", ([ 0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) " _ "${changelog_signature}")
set(release_day ${CMAKE_MATCH_1})
set(release_month ${CMAKE_MATCH_2})
set(release_year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${release_month} month)
math(EXPR month "${month} + 1")
math(EXPR day "${release_day}")
foreach(field month day)
  string(LENGTH "${${field}}" digits)
  if(digits EQUAL 1)
    set(${field} 0${${field}})
  endif()
endforeach()
set(nightwalk_release_date ${release_year}-${month}-${day})
configure_file(packaging/nightwalk.metainfo.xml.in ${PROJECT_BINARY_DIR}/packaging/nightwalk.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/nightwalk.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME example.c_seed_92249fe6.nightwalk.metainfo.xml)

install(FILES ${PROJECT_BINARY_DIR}/packaging/nightwalk.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
