# perchkin_layer(<target> [INTERFACE] ROOT <dir> FOLDERS <folder>...
#                [SOURCES <file>...] [HEADERS <header>...] [PRIVATE_HEADERS <header>...]
#                [USES <target>...] [SHOWS <target>...] [LINKS_ONLY <target>...]
#                [LIBS <library>...])
#
# One layer of the program or the platform: a static library of SOURCES, all
# paths relative to ROOT. Code includes a layer's headers as "folder/name.h".
# Whoever links the layer sees its HEADERS, or its whole FOLDERS when no
# HEADERS are listed; its own sources see PRIVATE_HEADERS as well. A layer sees
# the layers it USES, and shows them to nobody above: what a layer above needs
# of them it uses itself. SHOWS are used and shown too, for a layer whose
# headers include theirs (say which header at the call). LINKS_ONLY are linked
# and seen by its own sources only, as USES. For that each layer puts a folder
# of its own on the include path, holding only links to what it shows, and
# every build checks that no include of the layer climbs out of that view
# (check_includes.cmake).
function(perchkin_layer target)
    cmake_parse_arguments(L "INTERFACE" "ROOT" "FOLDERS;SOURCES;HEADERS;PRIVATE_HEADERS;USES;SHOWS;LINKS_ONLY;LIBS"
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
    # An INTERFACE layer has no sources of its own: what it uses, its headers show.
    if(L_INTERFACE)
        target_link_libraries(${target} INTERFACE ${L_USES} ${L_SHOWS} ${L_LIBS})
    else()
        target_link_libraries(${target} PUBLIC ${L_SHOWS} ${L_LIBS})
        target_link_libraries(${target} PRIVATE ${L_USES} ${L_LINKS_ONLY})
    endif()

    set(files ${L_SOURCES})
    foreach(folder ${L_FOLDERS})
        file(GLOB headers CONFIGURE_DEPENDS ${L_ROOT}/${folder}/*.h)
        list(APPEND files ${headers})
    endforeach()
    set(folders ${L_FOLDERS})
    list(TRANSFORM folders PREPEND ${L_ROOT}/)
    perchkin_check_includes(${target} FOLDERS ${folders} FILES ${files})
endfunction()

# perchkin_check_includes(<target> FOLDERS <folder>... FILES <file>...)
# Makes building <target> fail when an #include "..." of FILES (absolute)
# climbs out of what the target sees: its own FOLDERS (absolute) and its
# include path. Run before the target's sources compile and again whenever
# one of FILES changes.
function(perchkin_check_includes target)
    cmake_parse_arguments(C "" "" "FOLDERS;FILES" ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        set(dirs "$<TARGET_PROPERTY:${target},INTERFACE_INCLUDE_DIRECTORIES>")
    else()
        set(dirs "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
    endif()
    set(dir ${CMAKE_BINARY_DIR}/layers/${target}.includes)
    file(GENERATE OUTPUT ${dir}/list.cmake CONTENT
"set(LAYER ${target})
set(FOLDERS \"${C_FOLDERS}\")
set(DIRS \"${dirs}\")
set(FILES \"${C_FILES}\")
set(STAMP \"${dir}/checked\")
")
    add_custom_command(OUTPUT ${dir}/checked
        COMMAND ${CMAKE_COMMAND} -DLIST=${dir}/list.cmake -P ${PERCHKIN_CHECK_INCLUDES}
        DEPENDS ${C_FILES} ${dir}/list.cmake ${PERCHKIN_CHECK_INCLUDES}
        COMMENT "Checking the includes of ${target}"
        VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${dir}/checked)
    add_dependencies(${target} ${target}_includes)
endfunction()
set(PERCHKIN_CHECK_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)

function(_perchkin_layer_link original link)
    if(NOT EXISTS ${original})
        message(FATAL_ERROR "perchkin_layer: ${original} does not exist")
    endif()
    get_filename_component(dir ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${original} ${link} SYMBOLIC)
endfunction()
