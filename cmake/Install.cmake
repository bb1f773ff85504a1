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

# The package's documents, as Debian keeps them: the copyright file in its
# machine-readable form, made from LICENSE so that the two cannot differ, and
# the changelog compressed. Made when configuring, and again when either
# source changes.
set(TQ_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(TQ_CHANGELOG ${CMAKE_SOURCE_DIR}/doc/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TQ_LICENSE} ${TQ_CHANGELOG})
file(STRINGS ${TQ_LICENSE} tq_license_lines)
set(tq_license_text "")
set(tq_copyright "")
foreach(line IN LISTS tq_license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(tq_copyright "${CMAKE_MATCH_1}")
  elseif(tq_copyright AND NOT line STREQUAL "")
    string(APPEND tq_license_text " ${line}\n")
  elseif(tq_copyright AND NOT tq_license_text STREQUAL "")
    string(APPEND tq_license_text " .\n")
  endif()
endforeach()
if(NOT tq_copyright)
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) YEAR HOLDER\" line to make the package's copyright file from")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: tqfill\n\n"
  "Files: *\nCopyright: ${tq_copyright}\nLicense: Expat\n${tq_license_text}")
execute_process(COMMAND gzip -9 -n -c ${TQ_CHANGELOG} OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tqfill)

# Hardening, as Debian builds its packages: the GOT read-only and every
# symbol bound at load (relro, bind-now) for what is installed, and checked
# string and memory functions (fortify) in every library they are made from.
# Fortify needs the optimiser and stays out of sanitizer builds, whose own
# checks it would hide.
target_link_options(tqfill PRIVATE -Wl,-z,relro -Wl,-z,now)
target_link_options(TQFill PRIVATE -Wl,-z,relro -Wl,-z,now)
target_link_options(tqfill_frei0r PRIVATE -Wl,-z,relro -Wl,-z,now)
set(tq_hardened OFF)
if(NOT TQ_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(tq_hardened ON)
  get_property(tq_all_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS tq_all_targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      target_compile_options(${t} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
    endif()
  endforeach()
endif()

set(TQ_PACKAGE_MAINTAINER "The TQ Fill authors <tqfill@tavrolin.org>"
  CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME tqfill)
set(CPACK_PACKAGE_VENDOR "The TQ Fill authors")
set(CPACK_PACKAGE_CONTACT "${TQ_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TQ_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GPU fill effect: solid colours and gradients blended over pictures")
# The extended description, below the summary; CPack indents its lines and
# marks the empty one between the paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "TQ Fill fills a layer with a solid colour or a linear, focal radial or
sweep gradient of 2 to 11 stops, and blends it over the layer's own pixels
in one of six modes, rendering through OpenGL 3.3 core in offscreen
contexts of its own (Mesa's software rasteriser does when there is no GPU).

The tqfill command renders the effect over PNG pictures: one frame, a
keyframed sequence of numbered frames that a render farm can split into
chunks, or a gallery of every fill type and blend mode. Looks are saved
and shared as JSON presets, and sequences stream as PNG frames into other
programs such as ffmpeg.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages as dpkg-shlibdeps finds them from the binaries;
# the GL driver is loaded by name at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0 | libegl-vendor, libgl1-mesa-dri")
# Debug symbols stay in the build; the package holds stripped binaries.
set(CPACK_STRIP_FILES ON)
# The module is private, in a folder of its own that the loader never
# searches, yet CPack writes postinst and postrm scripts that run ldconfig
# (and a trigger) for any library under /usr/lib. It writes none when the
# package brings its own; these have nothing to do but say so.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/deb/postinst ${CMAKE_SOURCE_DIR}/cmake/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The test that installs into a temporary prefix, renders with the installed
# tool and builds the package.
if(TQ_BUILD_TESTS)
  add_test(NAME install.InstalledToolAndPackage
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install.InstalledToolAndPackage PROPERTIES TIMEOUT 300 LABELS "slow;e2e")
  # The packaged frei0r filter found by ffmpeg, GStreamer and melt with no
  # variable naming it (not in a sanitizer build: see tests/CMakeLists.txt).
  if(NOT TQ_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    add_test(NAME install.PackagedFrei0rFilterInEachHost
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/frei0r/installed_filter_test.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(install.PackagedFrei0rFilterInEachHost PROPERTIES TIMEOUT 300 LABELS "slow;e2e")
  endif()
endif()
# The package as Debian's checker sees it: no error (a sanitizer build's
# binaries are neither fortified nor what a package ships).
if(TQ_BUILD_TESTS AND tq_hardened)
  add_test(NAME install.LintianAcceptsThePackage
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/lintian_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install.LintianAcceptsThePackage PROPERTIES TIMEOUT 300 LABELS "slow;e2e")
endif()
