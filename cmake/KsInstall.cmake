# What an install adds besides the programs and the data files: the desktop
# entry and its icon, the manual pages of the tools, the documentation with
# the sample image; and the Debian package made from all of it by CPack
# (scripts/package.sh).

install(FILES ${CMAKE_SOURCE_DIR}/packaging/kestrosim.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kestrosim.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/sample.hex DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# Manual pages, compressed as Debian keeps them (-n: no name or time stamp in
# the file, so a rebuild gives the same bytes).
find_program(KS_GZIP gzip REQUIRED)
file(GLOB ks_man_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/man/*.1)
set(ks_man_pages)
foreach(src ${ks_man_sources})
  get_filename_component(name ${src} NAME)
  set(out ${CMAKE_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "\"${KS_GZIP}\" -9n -c \"${src}\" > \"${out}\""
    DEPENDS ${src}
    VERBATIM)
  list(APPEND ks_man_pages ${out})
endforeach()
add_custom_target(ks_man_pages ALL DEPENDS ${ks_man_pages})
install(FILES ${ks_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- Debian package -----------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrosim)
set(CPACK_PACKAGE_VENDOR "kestrosim developers")
set(CPACK_PACKAGE_CONTACT "kestrosim developers <kestrosim@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control program for TORVAN EPROM simulators")
set(CPACK_PACKAGE_DESCRIPTION
    "Loads Intel HEX, S-record and other data files into four buffers, lets the user inspect and patch them, and downloads a device window into one, two or four TORVAN simulator units over a parallel or serial port with the target held in reset. Includes simconv (data file conversion), torvan-emu (a virtual simulator unit on a pseudo-terminal) and stamp-trailer (data file check values).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps declares the libraries the programs link (the Qt libraries
# bring their platform plugins, xcb and offscreen, with them); the fonts are
# named here because without them Qt draws boxes and says nothing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# Qt's own dialogs in the program's language where Qt has a translation.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
