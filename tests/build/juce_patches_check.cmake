# Checks that the JUCE patches guard the build (cmake -P, run by CTest):
#   - every patch applies to the JUCE file it was made for, and the copy holds the patch's lines;
#   - a JUCE file differing by one byte stops configuring with an error naming the file;
#   - a patch that does not apply to its file stops configuring too, and leaves no patched copy.
# -DMODULES=<JUCE modules folder> -DSOURCE=<repository> -DWORK=<scratch folder>
cmake_minimum_required(VERSION 3.22)
include("${SOURCE}/cmake/JucePatchSource.cmake")
set(patch_dir "${SOURCE}/cmake/juce-patches")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Runs this script's mode again on one case, so that a FATAL_ERROR ends that run, not this one.
function(expect_refusal what modules patch_dir_used patch_name words)
    file(WRITE "${WORK}/case.cmake" "
        include(\"${SOURCE}/cmake/JucePatchSource.cmake\")
        zvvell_apply_juce_patch(\"${modules}\" \"${patch_dir_used}\" \"${patch_name}\" \"${WORK}/refused\" patched)")
    execute_process(COMMAND "${CMAKE_COMMAND}" -P "${WORK}/case.cmake"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        message(FATAL_ERROR "${what}: configuring went on")
    endif()
    string(REGEX REPLACE "[ \n]+" " " output "${output}") # CMake wraps its error messages
    if(NOT output MATCHES "${words}")
        message(FATAL_ERROR "${what}: the error does not say '${words}':\n${output}")
    endif()
    message(STATUS "${what}: refused")
endfunction()

foreach(entry IN LISTS ZVVELL_JUCE_PATCHES)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 patch_name)
    list(GET fields 1 relative_path)

    # Applies to JUCE as installed; the copy holds every line the patch adds.
    zvvell_apply_juce_patch("${MODULES}" "${patch_dir}" "${patch_name}" "${WORK}/applied" patched)
    file(READ "${patched}" text)
    file(STRINGS "${patch_dir}/${patch_name}" added REGEX "^\\+[^+]")
    foreach(line IN LISTS added)
        string(SUBSTRING "${line}" 1 -1 line)
        string(FIND "${text}" "${line}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${patch_name}: the patched copy lacks '${line}'")
        endif()
    endforeach()
    message(STATUS "${patch_name}: applies to ${relative_path}")

    # JUCE's file with one byte more: a JUCE that has changed.
    file(READ "${MODULES}/${relative_path}" original)
    get_filename_component(folder "${WORK}/changed-juce/${relative_path}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(WRITE "${WORK}/changed-juce/${relative_path}" "${original} ")
    expect_refusal("${patch_name} on a changed JUCE file" "${WORK}/changed-juce" "${patch_dir}" "${patch_name}"
        "${relative_path} is not the file the patch was made for")
endforeach()

# A patch whose context is not in the file: the file's checksum is right, the patch is wrong.
file(MAKE_DIRECTORY "${WORK}/small-juce/small")
file(WRITE "${WORK}/small-juce/small/file.cpp" "int a = 1;\nint b = 2;\n")
file(SHA256 "${WORK}/small-juce/small/file.cpp" small_sha)
file(MAKE_DIRECTORY "${WORK}/small-patches")
file(WRITE "${WORK}/small-patches/small.patch" "--- a/small/file.cpp\n+++ b/small/file.cpp\n@@ -1,2 +1,2 @@\n int a = 1;\n-int b = 3;\n+int b = 4;\n")
file(WRITE "${WORK}/case.cmake" "
    include(\"${SOURCE}/cmake/JucePatchSource.cmake\")
    zvvell_patch_juce_source(\"${WORK}/small-juce\" small/file.cpp ${small_sha} \"${WORK}/small-patches/small.patch\" \"${WORK}/refused\" patched)")
execute_process(COMMAND "${CMAKE_COMMAND}" -P "${WORK}/case.cmake" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \n]+" " " output "${output}")
if(result EQUAL 0 OR NOT output MATCHES "does not apply to")
    message(FATAL_ERROR "a patch that does not apply was not refused (${result}):\n${output}")
endif()
if(EXISTS "${WORK}/refused/small/file.cpp")
    message(FATAL_ERROR "a patch that does not apply left a patched copy behind")
endif()
message(STATUS "a patch that does not apply: refused")
