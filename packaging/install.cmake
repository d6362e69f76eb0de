# What `cmake --install` puts where, and the Debian package built from it
# (`cpack -G DEB` in a build folder; scripts/package.sh does it all).
#
#   games/perchkin                        the program
#   lib/perchkin/UCONV.so                 its conversion module (see below)
#   share/perchkin/lang/                  the language files
#   share/applications/perchkin.desktop   the menu entry
#   share/icons/hicolor/NxN/apps/         the icon
#   share/metainfo/                       the AppStream description
#   share/man/man6/perchkin.6.gz          the manual page
#   share/lintian/overrides/perchkin      the language files are data, not documentation
#   share/doc/perchkin/                   README, licence, copyright, changelog,
#                                         the language files' format
#
# The program finds its languages and module from its own folder, through the
# relative paths below, so an installed tree works wherever it is unpacked.
# Tests, benchmarks and the build's tools are never installed.
# A game's program: Debian keeps them in /usr/games, on every user's PATH.
# (A build folder made before this held GNUInstallDirs' "bin": that is moved
# too; any other choice is kept.)
if(NOT DEFINED CACHE{CMAKE_INSTALL_BINDIR} OR CMAKE_INSTALL_BINDIR STREQUAL "bin")
    set(CMAKE_INSTALL_BINDIR games CACHE PATH "User executables (games)" FORCE)
endif()
include(GNUInstallDirs)

set(PERCHKIN_RELEASE_DATE 2026-12-15)
set(PERCHKIN_RELEASE_DATE_RFC "Tue, 15 Dec 2026 12:00:00 +0000")
set(PERCHKIN_MAINTAINER "Perchkin developers <perchkin@example.org>")
set(PERCHKIN_COPYRIGHT "2026 The Perchkin developers")
set(PERCHKIN_LICENSE MIT) # the text is LICENSE

# lib/<multiarch>/perchkin when installed under /usr on Debian, as its policy
# asks of private modules; lib/perchkin elsewhere.
set(PERCHKIN_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/perchkin)
set(PERCHKIN_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/perchkin)
file(RELATIVE_PATH data_from_bin /_/${CMAKE_INSTALL_BINDIR} /_/${PERCHKIN_DATA_INSTALL_DIR})
file(RELATIVE_PATH modules_from_bin /_/${CMAKE_INSTALL_BINDIR} /_/${PERCHKIN_MODULE_INSTALL_DIR})
set_source_files_properties(${CMAKE_SOURCE_DIR}/shared/places.cpp PROPERTIES COMPILE_DEFINITIONS
    "PERCHKIN_DATA_FROM_BIN=\"${data_from_bin}\";PERCHKIN_MODULES_FROM_BIN=\"${modules_from_bin}\"")

# Generated files: the metainfo and man page carry the version, the Debian
# copyright file the licence text, the changelog and man page are compressed.
set(gen ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/perchkin.metainfo.xml.in
               ${gen}/org.example.perchkin.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/perchkin.6.in ${gen}/perchkin.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${gen}/changelog @ONLY)
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE licence_lines)
set(PERCHKIN_LICENSE_TEXT "")
foreach(line IN LISTS licence_lines)
    if(line MATCHES "^(MIT License|Copyright )")
        continue() # said in the header
    endif()
    if(line STREQUAL "")
        string(APPEND PERCHKIN_LICENSE_TEXT " .\n")
    else()
        string(APPEND PERCHKIN_LICENSE_TEXT " ${line}\n")
    endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" PERCHKIN_LICENSE_TEXT "${PERCHKIN_LICENSE_TEXT}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${gen}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)

find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(doc perchkin.6 changelog)
    add_custom_command(OUTPUT ${gen}/${doc}.gz
        COMMAND ${GZIP_PROGRAM} -9nf -k ${gen}/${doc}
        DEPENDS ${gen}/${doc}
        COMMENT "Compressing ${doc}")
endforeach()
add_custom_target(perchkin_docs ALL DEPENDS ${gen}/perchkin.6.gz ${gen}/changelog.gz)

install(TARGETS perchkin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET uconv)
    install(TARGETS uconv LIBRARY DESTINATION ${PERCHKIN_MODULE_INSTALL_DIR})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/lang/ DESTINATION ${PERCHKIN_DATA_INSTALL_DIR}/lang
        FILES_MATCHING PATTERN "*.txt")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/perchkin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${PERCHKIN_ICON_SIZES})
    install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/perchkin.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${gen}/org.example.perchkin.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME perchkin)
install(FILES ${gen}/perchkin.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# No GNOME Shell extension for everybody: which variant a Shell runs depends
# on its version, and the program carries both and writes the right one into
# the user's own extensions folder (desktop/README.md).
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${gen}/copyright
              ${gen}/changelog.gz ${CMAKE_SOURCE_DIR}/docs/language-files.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: perchkin_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME perchkin)
set(CPACK_PACKAGE_VENDOR "The Perchkin developers")
set(CPACK_PACKAGE_CONTACT "${PERCHKIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small desktop mascot that sits on the active window")
set(CPACK_PACKAGE_DESCRIPTION "Perchkin is a small character that sits on the top edge of the
active window, its legs dangling over the title bar, and follows that
window around the desktop. Stroke it or poke it with the mouse; it
answers in a speech balloon, in any of several languages.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The menu lists it under Games and its manual is in section 6.
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://perchkin.example.org)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# FreeType and fontconfig are loaded at the first text, not linked, so
# shlibdeps does not see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfreetype6, libfontconfig1")
# The faces the shipped language files name; without them the texts fall
# back to whatever fontconfig offers. libsystemd is loaded at run time, for
# the KWin and GNOME Shell window sources only, so shlibdeps does not see it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-dejavu-core, fonts-freefont-ttf, fonts-noto-cjk | fonts-wqy-microhei | fonts-droid-fallback, libsystemd0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
