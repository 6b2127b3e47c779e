# What an installation holds, and the Debian package made from it with
# `cpack -G DEB` in the build directory: the executable, the manual page and
# the package's changelog compressed as Debian installs them, the copyright
# file, and the examples in the documentation folder.
include(GNUInstallDirs)

find_program(PELTOVAR_GZIP gzip)
# Installs `file` into `destination`, compressed (gzip -9n) when gzip is there.
function(peltovar_install_compressed file destination)
  get_filename_component(name ${file} NAME)
  if(PELTOVAR_GZIP)
    set(compressed ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${PELTOVAR_GZIP} -9 -n -c ${file} > ${compressed}
      DEPENDS ${file}
      COMMENT "Compressing ${name}")
    add_custom_target(peltovar_compress_${name} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${destination})
  else()
    install(FILES ${file} DESTINATION ${destination})
  endif()
endfunction()

set(PELTOVAR_PACKAGE_MAINTAINER "PELTOVAR maintainers <${PELTOVAR_MAINTAINER_EMAIL}>"
    CACHE STRING "The Maintainer field of the Debian package")
# The changelog's date is the time of configuring, or SOURCE_DATE_EPOCH when set.
string(TIMESTAMP PELTOVAR_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)

install(TARGETS peltovar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
peltovar_install_compressed(${CMAKE_SOURCE_DIR}/doc/peltovar.1 ${CMAKE_INSTALL_MANDIR}/man1)
peltovar_install_compressed(${CMAKE_BINARY_DIR}/packaging/changelog ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME peltovar)
set(CPACK_PACKAGE_VENDOR "PELTOVAR maintainers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chi-square test of every row of a table of frequencies")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "PELTOVAR tests every row of a table of frequencies against one probability\n"
  "distribution with a chi-square goodness-of-fit test. It computes the\n"
  "standardised residual of every cell and the chi-square of every row, flags\n"
  "the large ones, and writes a boxed report to the console and to a listing\n"
  "file, and a fixed-column results file for other programs. A job is\n"
  "described by its answers to a short dialog on standard input.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PELTOVAR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
