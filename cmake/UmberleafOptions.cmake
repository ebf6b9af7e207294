# umberleaf_options: how every target of the tree compiles and links. Each target links it
# (the libraries PUBLIC, so that what builds on them, tests and benchmarks, takes the same
# warnings and the same sanitizers, which must be alike in everything linked together), in
# place of options given to a whole folder.
if(TARGET umberleaf_options)
    return()
endif()
add_library(umberleaf_options INTERFACE)
target_compile_options(umberleaf_options INTERFACE -Wall -Wextra -Wshadow)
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

# ul_precompile_qt(TARGET MODULE): the Qt module's headers (Core, Gui or Widgets) parsed once
# for the target rather than once for each of its files, which is most of what a file of this
# tree costs to compile. A target's own header is made with its own flags, so that the core's
# stricter definitions stay valid in it.
function(ul_precompile_qt target module)
    target_precompile_headers(${target} PRIVATE <Qt${module}>)
endfunction()
