# Installation, the exported CMake package, boussa.pc and the Debian package.
# Included from the top-level CMakeLists.txt after the library targets exist.
# The shared library with its C header and the static C++ library with its
# header are installed and exported; the object library and the white-box
# tests' static copy are internal to the build.

include(CMakePackageConfigHelpers)

# libboussa.so.1 -> libboussa.so.1.0.0; the soname changes with the major
# version only.
set_target_properties(boussa PROPERTIES
  VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
  SOVERSION ${PROJECT_VERSION_MAJOR})

set(BOUSSA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/boussa)

install(TARGETS boussa boussa_core EXPORT boussaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/boussa.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/boussa/model.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/boussa)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian documents: copyright (machine-readable, its licence text taken
# from LICENSE) and the changelog, compressed as Debian policy wants it.
file(STRINGS LICENSE BOUSSA_COPYRIGHT REGEX "^Copyright ")
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" BOUSSA_COPYRIGHT "${BOUSSA_COPYRIGHT}")
file(READ LICENSE boussa_license)
string(REGEX REPLACE "^.*\n\n(Permission)" "\\1" boussa_license "${boussa_license}")
string(STRIP "${boussa_license}" boussa_license)
string(REGEX REPLACE "\n\n" "\n.\n" boussa_license "${boussa_license}")
string(REPLACE "\n" "\n " BOUSSA_LICENSE_TEXT " ${boussa_license}")
configure_file(cmake/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
configure_file(cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
file(ARCHIVE_CREATE OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  PATHS ${PROJECT_BINARY_DIR}/debian/changelog FORMAT raw COMPRESSION GZip)
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# find_package(boussa 1.0): the imported targets boussa::boussa and boussa::core.
install(EXPORT boussaTargets NAMESPACE boussa:: DESTINATION ${BOUSSA_CMAKE_DIR})
configure_package_config_file(cmake/boussaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/boussaConfig.cmake
  INSTALL_DESTINATION ${BOUSSA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/boussaConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/boussaConfig.cmake
  ${PROJECT_BINARY_DIR}/boussaConfigVersion.cmake
  DESTINATION ${BOUSSA_CMAKE_DIR})

# boussa.pc locates the tree from its own place (${pcfiledir}), so the same
# file serves an install under any prefix and the Debian package.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  message(FATAL_ERROR "boussa.pc needs CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR "
                      "relative to the install prefix")
endif()
file(RELATIVE_PATH BOUSSA_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" BOUSSA_PC_TO_PREFIX ${BOUSSA_PC_TO_PREFIX})
configure_file(cmake/boussa.pc.in ${PROJECT_BINARY_DIR}/boussa.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/boussa.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# cpack -G DEB: one package with the library, its header, the tool and the
# models; the dependencies come from dpkg-shlibdeps. The summary is the
# project's description.
set(CPACK_PACKAGE_NAME boussa)
set(CPACK_PACKAGE_CONTACT "Boussa developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Boussa computes the declination, inclination, total intensity and grid\n"
  "variation of the Earth's main magnetic field at a place and time from a\n"
  "degree-12 spherical-harmonic model read from a coefficient file in the\n"
  "World Magnetic Model layout, with bit-reproducible single-precision results.\n"
  "This package holds the shared library, its C header, the static C++\n"
  "library and its header, the CMake and pkg-config files, the command-line\n"
  "tool and the bundled models: IGRF-14 from 1900 to 2030, the tool's default,\n"
  "and its 2025.0 epoch for the library.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# DEBIAN/shlibs: packages built against libboussa.so.1 depend on boussa of at
# least this version.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
include(CPack)
