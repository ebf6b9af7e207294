# umberleaf_options: how every target of the tree compiles and links. Each target links it
# (the libraries PUBLIC, so that what builds on them, tests and benchmarks, takes the same
# warnings and the same sanitizers, which must be alike in everything linked together), in
# place of options given to a whole folder.
if(TARGET umberleaf_options)
    return()
endif()
add_library(umberleaf_options INTERFACE)
# -pthread everywhere: the program is threaded, and some of the libraries it takes (enchant,
# libgit2) ask for it, which would leave their users' files unable to take the precompiled
# header (it defines _REENTRANT).
target_compile_options(umberleaf_options INTERFACE -Wall -Wextra -Wshadow -pthread)
target_link_options(umberleaf_options INTERFACE -pthread)
if(UMBERLEAF_SANITIZE)
    target_compile_options(umberleaf_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(umberleaf_options INTERFACE -fsanitize=address,undefined)
endif()

# umberleaf_core_options: the core's stricter reading of strings (localization/, storage/,
# markdown/): no text is made from a char array without saying its encoding. Linked PRIVATE:
# the core's users keep their own habits.
add_library(umberleaf_core_options INTERFACE)
target_compile_definitions(umberleaf_core_options INTERFACE QT_NO_CAST_FROM_ASCII)

# ul_precompile_qt(TARGET Core|Widgets): Qt's headers parsed once rather than once for each file,
# which is most of what a file of this tree costs to compile. The header is made once for the
# whole tree, Qt Core's for the targets without widgets and Qt Widgets' for the others, and
# taken by every target (REUSE_FROM): one made for each target would cost the build more than it
# saves, each one holding back its target's files. The core's stricter strings
# (QT_NO_CAST_FROM_ASCII) change what Qt's headers declare, so the core has its own. ccache takes
# them as they are (sloppiness pch_defines,time_macros; the header comes by an absolute -include).
function(ul_precompile_qt target module)
    get_target_property(strict ${target} LINK_LIBRARIES)
    if("umberleaf_core_options" IN_LIST strict)
        set(holder umberleaf_pch_core_strict)
        set(qt Core)
    elseif(module STREQUAL "Widgets")
        set(holder umberleaf_pch_widgets)
        set(qt Widgets)
    else()
        set(holder umberleaf_pch_core)
        set(qt Core)
    endif()
    if(NOT TARGET ${holder})
        set(source ${CMAKE_BINARY_DIR}/${holder}.cpp)
        file(WRITE ${source} "// Only for the precompiled header.\n")
        add_library(${holder} STATIC ${source})
        set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
        target_link_libraries(${holder} PRIVATE Qt6::${qt} umberleaf_options)
        if(holder STREQUAL "umberleaf_pch_core_strict")
            target_link_libraries(${holder} PRIVATE umberleaf_core_options)
        endif()
        target_precompile_headers(${holder} PRIVATE <Qt${qt}>)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()
