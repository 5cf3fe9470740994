# cmake/package.cmake - packages what cmake/install.cmake installs, with CPack:
#   Linux:   cpack -G DEB   nightwalk_<version>_<arch>.deb, installed under /usr, its Depends
#                           computed by dpkg-shlibdeps from the libraries the program links
#   Windows: cpack -G ZIP   nightwalk-<version>-win64.zip: a nightwalk-<version>-win64\ folder with
#                           nightwalk.exe, data\, README.md and LICENSE (the MinGW-w64 cross-build
#                           makes it)
# scripts/package builds either in Release.
set(CPACK_PACKAGE_NAME nightwalk)
set(CPACK_PACKAGE_VERSION ${nightwalk_version})
set(CPACK_PACKAGE_VENDOR "the nightwalk developers")
set(CPACK_PACKAGE_CONTACT "Seed 92249fe6 maintainers <maintainers@users.noreply.c-seed-92249fe6.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time 3D walkthrough of a night-time street scene")
# The long description, as lines of at most 72 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "An interactive, real-time 3D walkthrough of a night-time street scene:"
  "tiled ground, two rows of lamp posts with glowing globes, two terraced"
  "buildings facing each other, and blocks with a light map laid over them."
  ""
  "It starts full screen at 640 x 480 or in a window. The keyboard moves"
  "the eye over the ground and turns the view (T, B, H, F, D, A), switches"
  "the lamps on and off (L), switches between full screen and a window"
  "(F1) and quits (Esc). It draws with fixed-function OpenGL 1.1 and two"
  "texture units.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/out/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # Not "games": Debian keeps games' programs in /usr/games, and the launcher goes to bin/.
  set(CPACK_DEBIAN_PACKAGE_SECTION x11)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # dpkg-shlibdeps sees only the libraries the program links. SDL loads libGL.so.1 itself when it
  # makes the GL context, and nothing else in the list brings it in.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libgl1)
  # SDL draws its message boxes (the start question among them) with the X core fonts, and
  # without them shows none. They matter on the X server's machine, which need not be this one:
  # recommended, not required.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xfonts-base)
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
endif()

include(CPack)
