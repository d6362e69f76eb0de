# The window sources of Wayland sessions: JSON over the compositors' IPC
# sockets (nlohmann-json), D-Bus to KWin and GNOME Shell (sd-bus, its header
# only: libsystemd is loaded at run time when one of them is chosen). The KWin
# script goes into the program as text: KWin is handed a copy at run time. So
# do both variants of the GNOME Shell extension: Perchkin writes the one the
# Shell runs into the user's extensions folder when the Shell has none.
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
set(PM_KWIN_SCRIPT ${CMAKE_SOURCE_DIR}/desktop/kwin/perchkin.js)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PM_KWIN_SCRIPT})
file(READ ${PM_KWIN_SCRIPT} PM_KWIN_SCRIPT_TEXT)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kwin_script.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/kwin_script.cpp @ONLY)
foreach(variant 40 45)
    set(folder ${CMAKE_SOURCE_DIR}/desktop/gnome-shell/${variant}/perchkin@perchkin)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/metadata.json ${folder}/extension.js)
    file(READ ${folder}/metadata.json PM_GNOME_${variant}_METADATA)
    file(READ ${folder}/extension.js PM_GNOME_${variant}_SCRIPT)
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/gnome_extension_variants.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/gnome_extension_variants.cpp @ONLY)

perchkin_layer(pm_window_sources ROOT ${root} FOLDERS backend/sources
    SOURCES backend/sources/answers.cpp backend/sources/bus_library.cpp backend/sources/bus_source.cpp backend/sources/choose.cpp
            backend/sources/compositor_source.cpp backend/sources/gnome.cpp
            backend/sources/gnome_extension.cpp
            backend/sources/hyprland.cpp backend/sources/json_facts.cpp backend/sources/kwin.cpp
            backend/sources/local_socket.cpp backend/sources/script_files.cpp backend/sources/sway.cpp
    HEADERS backend/sources/window_source.h
    PRIVATE_HEADERS backend/sources/answers.h backend/sources/bus_library.h backend/sources/bus_source.h
                    backend/sources/compositor_source.h backend/sources/gnome_extension.h
                    backend/sources/json_facts.h backend/sources/local_socket.h backend/sources/script_files.h
    SHOWS pm_backend # window_source.h: backend/backend.h
    LIBS nlohmann_json::nlohmann_json ${CMAKE_DL_LIBS})
target_include_directories(pm_window_sources PRIVATE ${SYSTEMD_INCLUDE_DIRS})
target_sources(pm_window_sources PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/kwin_script.cpp
                                         ${CMAKE_CURRENT_BINARY_DIR}/gnome_extension_variants.cpp)
