# The patches in cmake/juce-patches/, each with the JUCE file (under JUCE's modules folder) it was
# made for and that file's SHA-256: "patch|file|sha256".
set(ZVVELL_JUCE_PATCHES
    "vst3-wrapper.patch|juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp|394b2e7f715833b8400e08b500cc1ccaf41dc1e780ab72c00e100a2c18fb4fc9"
    "vst3-common.patch|juce_audio_processors/format_types/juce_VST3Common.h|bd22209c331dda6a1bc7eab610a440a581bf24058db16fab9312563893bb80ac"
    "xembed-component.patch|juce_gui_extra/native/juce_linux_XEmbedComponent.cpp|9efc733bd14574f4a007e1aa6872325eb15cb34976c965abe36ab473257186df")

# zvvell_expect_juce_file(<JUCE file> <SHA-256> <patch name>)
# Stops with an error when JUCE's file is missing or is not the one <patch name> was made for.
function(zvvell_expect_juce_file original expected_sha256 patch_name)
    if(NOT EXISTS "${original}")
        message(FATAL_ERROR "JUCE patch ${patch_name}: JUCE has no file ${original}")
    endif()

    file(SHA256 "${original}" actual_sha256)
    if(NOT actual_sha256 STREQUAL expected_sha256)
        message(FATAL_ERROR
            "JUCE patch ${patch_name}: ${original} is not the file the patch was made for "
            "(SHA-256 ${actual_sha256}, expected ${expected_sha256}). JUCE has changed: check whether "
            "it still has the fault the patch mends, then update or drop the patch (cmake/JucePatches.cmake).")
    endif()
endfunction()

# zvvell_patch_juce_source(<JUCE modules folder> <module-relative path> <SHA-256 of JUCE's file>
#                          <patch file> <output folder> <out var>)
# Copies JUCE's file to <output folder>/<module-relative path> with its line ends made plain (the
# patches are plain text), applies the patch, and sets <out var> to the patched copy's full path.
# Stops with an error when JUCE's file is not the one the patch was made for, or the patch does not
# apply cleanly. Works in a project and in script mode (cmake -P).
function(zvvell_patch_juce_source modules_dir relative_path expected_sha256 patch_file output_dir out_var)
    set(original "${modules_dir}/${relative_path}")
    set(patched "${output_dir}/${relative_path}")
    get_filename_component(patch_name "${patch_file}" NAME)

    zvvell_expect_juce_file("${original}" "${expected_sha256}" "${patch_name}")

    find_program(ZVVELL_PATCH_PROGRAM patch)
    if(NOT ZVVELL_PATCH_PROGRAM)
        message(FATAL_ERROR "The 'patch' program is needed to mend JUCE sources (Debian package 'patch')")
    endif()

    file(READ "${original}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    get_filename_component(patched_dir "${patched}" DIRECTORY)
    file(MAKE_DIRECTORY "${patched_dir}")
    file(WRITE "${patched}.orig-text" "${text}")

    execute_process(
        COMMAND "${ZVVELL_PATCH_PROGRAM}" --batch --forward --silent --no-backup-if-mismatch
                --fuzz=0 -o "${patched}" -i "${patch_file}" "${patched}.orig-text"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    file(REMOVE "${patched}.orig-text")
    if(NOT result EQUAL 0)
        file(REMOVE "${patched}")
        message(FATAL_ERROR "JUCE patch ${patch_name} does not apply to ${original}:\n${output}")
    endif()

    set(${out_var} "${patched}" PARENT_SCOPE)
endfunction()

# zvvell_apply_juce_patch(<JUCE modules folder> <patch folder> <patch name> <output folder> <out var>
#                         [<JUCE file var>])
# Applies one patch of the list above; <JUCE file var>, when given, is set to the module-relative
# path of the JUCE file it mends.
function(zvvell_apply_juce_patch modules_dir patch_dir patch_name output_dir out_var)
    foreach(entry IN LISTS ZVVELL_JUCE_PATCHES)
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 name)
        if(name STREQUAL patch_name)
            list(GET fields 1 relative_path)
            list(GET fields 2 sha256)
            zvvell_patch_juce_source("${modules_dir}" "${relative_path}" "${sha256}" "${patch_dir}/${patch_name}"
                "${output_dir}" patched)
            set(${out_var} "${patched}" PARENT_SCOPE)
            if(ARGC GREATER 5)
                set(${ARGV5} "${relative_path}" PARENT_SCOPE)
            endif()
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "No JUCE patch named ${patch_name}")
endfunction()
