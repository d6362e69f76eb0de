# The window sources of Wayland sessions: JSON over the compositors' IPC
# sockets (nlohmann-json), D-Bus to KWin and GNOME Shell (sd-bus). The KWin
# script goes into the program as text: KWin is handed a copy at run time.
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
file(GLOB PM_SOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
set(PM_KWIN_SCRIPT ${CMAKE_SOURCE_DIR}/desktop/kwin/perchkin.js)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PM_KWIN_SCRIPT})
file(READ ${PM_KWIN_SCRIPT} PM_KWIN_SCRIPT_TEXT)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kwin_script.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/kwin_script.cpp @ONLY)
target_sources(pm PRIVATE ${PM_SOURCE_FILES} ${CMAKE_CURRENT_BINARY_DIR}/kwin_script.cpp)
# XWayland is told by its RandR outputs' names.
target_link_libraries(pm PRIVATE nlohmann_json::nlohmann_json PkgConfig::SYSTEMD X11::Xrandr)
