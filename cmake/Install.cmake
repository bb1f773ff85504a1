# Installing tqfill: the command in bin, the effect module in a library folder
# of its own (tqfill looks there when the module is not beside it), the README
# and a manual page; and a Debian package of the same by CPack.
#
#   cmake --install BUILD --prefix PREFIX
#   cd BUILD && cpack -G DEB

include(GNUInstallDirs)

# Installing and packaging need only what they install, not the tests too.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

# Fixed, not CMAKE_INSTALL_LIBDIR: tqfill finds the module as ../lib/tqfill
# from itself, whatever the distribution's multiarch folder is called.
set(TQ_INSTALL_MODULEDIR lib/tqfill)

install(TARGETS tqfill RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS TQFill LIBRARY DESTINATION ${TQ_INSTALL_MODULEDIR})
# The frei0r filter in the one folder ffmpeg, GStreamer and MLT all search
# (ffmpeg does not look in the multiarch folder); from there it finds the
# module as ../tqfill/TQFill.so.
install(TARGETS tqfill_frei0r LIBRARY DESTINATION lib/frei0r-1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tqfill)

# The manual page, compressed as Debian keeps them; made when configuring,
# and again whenever the page changes.
set(TQ_MAN_PAGE ${CMAKE_SOURCE_DIR}/doc/tqfill.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TQ_MAN_PAGE})
execute_process(COMMAND gzip -9 -n -c ${TQ_MAN_PAGE} OUTPUT_FILE ${CMAKE_BINARY_DIR}/tqfill.1.gz RESULT_VARIABLE gzipped)
if(gzipped EQUAL 0)
  install(FILES ${CMAKE_BINARY_DIR}/tqfill.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${TQ_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME tqfill)
set(CPACK_PACKAGE_VENDOR "Tavrolin")
set(CPACK_PACKAGE_CONTACT "Tavrolin <tqfill@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GPU fill effect: solid colours and gradients blended over pictures")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries' packages as dpkg-shlibdeps finds them from the binaries;
# the GL driver is loaded by name at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0 | libegl-vendor, libgl1-mesa-dri")
set(CPACK_STRIP_FILES OFF)
include(CPack)

# The test that installs into a temporary prefix, renders with the installed
# tool and builds the package.
if(TQ_BUILD_TESTS)
  add_test(NAME install.InstalledToolAndPackage
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install.InstalledToolAndPackage PROPERTIES TIMEOUT 300)
  # The packaged frei0r filter found by ffmpeg, GStreamer and melt with no
  # variable naming it (not in a sanitizer build: see tests/CMakeLists.txt).
  if(NOT TQ_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    add_test(NAME install.PackagedFrei0rFilterInEachHost
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/frei0r/installed_filter_test.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(install.PackagedFrei0rFilterInEachHost PROPERTIES TIMEOUT 300)
  endif()
endif()
