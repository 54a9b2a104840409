# Layer views: each target's include path is a folder of symbolic links to exactly the
# source folders it may use (its own and those of the libraries below it), so that an
# include of a higher layer's header ("ui/MainWindow.h" in the engine) fails to compile
# instead of passing review unseen. Headers are named from the source root either way.
# Where links cannot be made (Windows without the right to make them), the view is the
# source root itself and the rule goes unchecked.

# kw_layer_view(target PATHS path... [DEPS target...]): gives `target` the view of its
# own PATHS (folders or single headers, relative to the source root) and of the paths
# its DEPS see. Users of `target` see its paths too, and nothing above them.
function(kw_layer_view target)
    cmake_parse_arguments(ARG "" "" "PATHS;DEPS" ${ARGN})
    set(paths ${ARG_PATHS})
    foreach(dep ${ARG_DEPS})
        if(TARGET ${dep})
            get_target_property(dep_paths ${dep} KW_LAYER_PATHS)
            if(dep_paths)
                list(APPEND paths ${dep_paths})
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES paths)
    list(SORT paths)
    set_property(TARGET ${target} PROPERTY KW_LAYER_PATHS ${paths})
    kw_make_view(view ${target} ${paths})
    set_property(TARGET ${target} PROPERTY KW_LAYER_VIEW ${view})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${view})
    elseif(type STREQUAL "EXECUTABLE")
        target_include_directories(${target} PRIVATE ${view})
    else()
        target_include_directories(${target} PUBLIC ${view})
    endif()
endfunction()

# Makes build/layers/<name>/ with a link per path, skipping paths inside a folder that
# is already linked (a link inside a link would be made in the source tree).
function(kw_make_view out name)
    set(view ${CMAKE_BINARY_DIR}/layers/${name})
    file(REMOVE_RECURSE ${view})  # removes the links, never what they point to
    set(linked)
    foreach(path ${ARGN})
        set(covered FALSE)
        foreach(done ${linked})
            string(FIND "${path}/" "${done}/" at)
            if(at EQUAL 0)
                set(covered TRUE)
            endif()
        endforeach()
        if(covered)
            continue()
        endif()
        get_filename_component(parent ${view}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${view}/${path} SYMBOLIC RESULT failed)
        if(failed)
            message(STATUS "Layer views unavailable (${failed}); includes are not checked")
            set(${out} ${PROJECT_SOURCE_DIR} PARENT_SCOPE)
            return()
        endif()
        list(APPEND linked ${path})
    endforeach()
    set(${out} ${view} PARENT_SCOPE)
endfunction()
