# The plug-in's own sources: every .cpp under engine/, ui/ and plugin/ belongs to the shared code.
# Globbed so that a new source file needs no edit here; CONFIGURE_DEPENDS re-runs the glob on build.
function(zvvell_add_sources target)
    file(GLOB_RECURSE zvvell_sources CONFIGURE_DEPENDS
        "${PROJECT_SOURCE_DIR}/engine/*.cpp"
        "${PROJECT_SOURCE_DIR}/ui/*.cpp"
        "${PROJECT_SOURCE_DIR}/plugin/*.cpp")
    file(GLOB_RECURSE zvvell_headers CONFIGURE_DEPENDS
        "${PROJECT_SOURCE_DIR}/engine/*.h"
        "${PROJECT_SOURCE_DIR}/ui/*.h"
        "${PROJECT_SOURCE_DIR}/plugin/*.h")
    target_sources(${target} PRIVATE ${zvvell_sources} ${zvvell_headers})
endfunction()
