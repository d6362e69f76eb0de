# cmake -DLIST=<file> -P check_includes.cmake
#
# Reads every #include "..." of one layer's files and fails when one climbs out
# of the layer's view. The layer's folder of links (layers.cmake) keeps an
# include by the right name from finding another layer's header, but the
# compiler looks beside the including file first, and follows "..", through
# the links too: "../app/windows.h", "l10n/../character/perch.h" and a bare
# "host.h" beside a file of another layer would all compile. So:
#   - no ".." anywhere in the path (in #include <...> either, which the
#     include path would otherwise let climb out of a layer's folder of links);
#   - a header found beside the file must be in one of the layer's own folders;
#   - anything else must be found on the layer's include path, which holds
#     only what the layer and the layers it uses show.
# LIST names a file, written at generation, that sets LAYER, FOLDERS (the
# layer's own folders), DIRS (its include path) and FILES (what to read), all
# absolute, and STAMP, touched when every include passes.
cmake_minimum_required(VERSION 3.25) # IN_LIST, as in the build
include(${LIST})

set(problems)
foreach(file IN LISTS FILES)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    get_filename_component(beside ${file} DIRECTORY)
    foreach(line IN LISTS lines)
        if(line MATCHES "include[ \t]*<([^>]*)>")
            set(name ${CMAKE_MATCH_1})
            if(name MATCHES "(^|/)\\.\\.(/|$)")
                list(APPEND problems "${file}: #include <${name}>: \"..\" climbs out of the layer's folders")
            endif()
            continue()
        endif()
        if(NOT line MATCHES "\"([^\"]*)\"")
            continue()
        endif()
        set(name ${CMAKE_MATCH_1})
        set(where "${file}: #include \"${name}\"")
        if(name MATCHES "(^|/)\\.\\.(/|$)")
            list(APPEND problems "${where}: \"..\" climbs out of the layer's folders: name the header as \"folder/name.h\"")
            continue()
        endif()
        if(EXISTS ${beside}/${name} AND NOT IS_DIRECTORY ${beside}/${name})
            get_filename_component(folder ${beside}/${name} DIRECTORY)
            if(NOT folder IN_LIST FOLDERS)
                list(APPEND problems "${where}: found beside the file, in ${folder}, which is not a folder of ${LAYER}")
            endif()
            continue()
        endif()
        set(found OFF)
        foreach(dir IN LISTS DIRS)
            if(EXISTS ${dir}/${name} AND NOT IS_DIRECTORY ${dir}/${name})
                set(found ON)
                break()
            endif()
        endforeach()
        if(NOT found)
            list(APPEND problems "${where}: not in the view of ${LAYER}: neither its own nor shown by a layer it uses")
        endif()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n" text)
    message(FATAL_ERROR "Includes out of layer ${LAYER}:\n${text}")
endif()
file(TOUCH ${STAMP})
