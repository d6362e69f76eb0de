# perchkin_layer(<target> [INTERFACE] ROOT <dir> FOLDERS <folder>...
#                [SOURCES <file>...] [HEADERS <header>...] [PRIVATE_HEADERS <header>...]
#                [USES <target>...] [LINKS_ONLY <target>...] [LIBS <library>...])
#
# One layer of the program or the platform: a static library of SOURCES, all
# paths relative to ROOT. Code includes a layer's headers as "folder/name.h".
# Whoever links the layer sees its HEADERS, or its whole FOLDERS when no
# HEADERS are listed; its own sources see PRIVATE_HEADERS as well; and every
# layer sees the layers it USES, nothing more (LINKS_ONLY: linked, seen by its
# own sources, shown to nobody above). For that each layer puts a
# folder of its own on the include path, holding only links to what it shows,
# so an include that climbs to a layer not below fails to compile.
function(perchkin_layer target)
    cmake_parse_arguments(L "INTERFACE" "ROOT" "FOLDERS;SOURCES;HEADERS;PRIVATE_HEADERS;USES;LINKS_ONLY;LIBS"
                          ${ARGN})
    set(view ${CMAKE_BINARY_DIR}/layers/${target})
    file(REMOVE_RECURSE ${view})
    if(L_INTERFACE)
        add_library(${target} INTERFACE)
        set(scope INTERFACE)
    else()
        list(TRANSFORM L_SOURCES PREPEND ${L_ROOT}/)
        add_library(${target} STATIC ${L_SOURCES})
        set(scope PUBLIC)
    endif()

    set(shown ${L_HEADERS})
    if(NOT L_HEADERS)
        set(shown ${L_FOLDERS})
    endif()
    foreach(path ${shown})
        _perchkin_layer_link(${L_ROOT}/${path} ${view}/public/${path})
    endforeach()
    target_include_directories(${target} ${scope} ${view}/public)
    if(L_PRIVATE_HEADERS)
        foreach(path ${L_PRIVATE_HEADERS})
            _perchkin_layer_link(${L_ROOT}/${path} ${view}/private/${path})
        endforeach()
        target_include_directories(${target} PRIVATE ${view}/private)
    endif()
    target_link_libraries(${target} ${scope} ${L_USES} ${L_LIBS})
    if(L_LINKS_ONLY)
        target_link_libraries(${target} PRIVATE ${L_LINKS_ONLY})
    endif()
endfunction()

function(_perchkin_layer_link original link)
    if(NOT EXISTS ${original})
        message(FATAL_ERROR "perchkin_layer: ${original} does not exist")
    endif()
    get_filename_component(dir ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${original} ${link} SYMBOLIC)
endfunction()
