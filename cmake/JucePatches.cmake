# Mends in Debian's JUCE 7.0.5 that no code outside JUCE can make, each a small patch file in
# cmake/juce-patches/ applied to a copy of the one JUCE source file it mends, made in the build tree
# (build/juce-patched/). The JUCE tree itself is never touched, and no JUCE code is kept in this
# repository.
#
# Each patch was made for one exact version of its file: when the file's SHA-256 is not the one
# recorded (JucePatchSource.cmake), or the patch does not apply cleanly, configuring stops with an
# error that names the file. A newer JUCE may mend the fault itself; then review the patch and drop it.
#
#   vst3-wrapper.patch       juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp (the VST3 module)
#     - Closing one editor unregistered every editor of the module from a host that gives all its
#       plug-in windows one run loop (Ardour): the other editors froze. It now takes away one
#       registration only.
#     - The host's MIDI-controller questions indexed the controller table with the host's numbers
#       unchecked; a channel or controller out of range is now answered kResultFalse.
#   vst3-common.patch        juce_audio_processors/format_types/juce_VST3Common.h (the VST3 module)
#     - Every system exclusive event a host sent was made into a MidiMessage before the plug-in saw
#       it, which allocates on the audio thread; the plug-in plays none, so they are passed over.
#     - Every block copied each input bus's channel mapping, which allocates on the audio thread;
#       it is read in place.
#   xembed-component.patch   juce_gui_extra/native/juce_linux_XEmbedComponent.cpp (the VST3 host
#                            check only)
#     - A configure event of the embedded window queued a call on the component that embeds it,
#       which ran after a host had deleted that component; the call now checks it is still there.

set(ZVVELL_JUCE_PATCH_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-patches")

get_target_property(ZVVELL_JUCE_MODULES_DIR juce::juce_core INTERFACE_JUCE_MODULE_PATH)
if(NOT ZVVELL_JUCE_MODULES_DIR OR NOT IS_DIRECTORY "${ZVVELL_JUCE_MODULES_DIR}")
    message(FATAL_ERROR "Cannot find JUCE's module folder (from juce::juce_core): '${ZVVELL_JUCE_MODULES_DIR}'")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/JucePatchSource.cmake")

# One JUCE file, patched into build/juce-patched/ (or the folder given after the out var);
# configuring runs again when JUCE's file or the patch changes.
function(zvvell_patch_juce patch_name out_var)
    set(output_dir "${CMAKE_BINARY_DIR}/juce-patched")
    if(ARGC GREATER 2)
        set(output_dir "${ARGV2}")
    endif()
    zvvell_apply_juce_patch("${ZVVELL_JUCE_MODULES_DIR}" "${ZVVELL_JUCE_PATCH_DIR}" "${patch_name}"
        "${output_dir}" patched relative_path)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${ZVVELL_JUCE_MODULES_DIR}/${relative_path}" "${ZVVELL_JUCE_PATCH_DIR}/${patch_name}")
    set(${out_var} "${patched}" PARENT_SCOPE)
endfunction()

# The VST3 module's wrapper: JUCE's one-line translation unit that includes the wrapper is left
# out of the target and a unit of ours includes the patched copy instead. The copy's own relative
# includes ("../utility/...") find JUCE's files through the wrapper's folder on the include path.
# The header the wrapper includes as <juce_audio_processors/format_types/juce_VST3Common.h> is
# found patched first, in a folder of its own at the front of the target's include path (only the
# wrapper includes it in this target).
function(zvvell_use_patched_vst3_wrapper target)
    zvvell_patch_juce(vst3-wrapper.patch patched_wrapper)
    zvvell_patch_juce(vst3-common.patch patched_common "${CMAKE_BINARY_DIR}/juce-patched-headers")
    target_include_directories(${target} BEFORE PRIVATE "${CMAKE_BINARY_DIR}/juce-patched-headers")

    set(unit "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client_VST3.cpp")
    file(CONFIGURE OUTPUT "${unit}" CONTENT "#include \"@patched_wrapper@\"\n" @ONLY)

    get_target_property(target_dir ${target} SOURCE_DIR)
    set_source_files_properties("${ZVVELL_JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp"
        DIRECTORY "${target_dir}" PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE "${unit}")
    set_source_files_properties("${unit}" DIRECTORY "${target_dir}" PROPERTIES
        INCLUDE_DIRECTORIES "${ZVVELL_JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3"
        OBJECT_DEPENDS "${patched_wrapper};${patched_common}")
endfunction()

# JUCE's XEmbedComponent, for a target that hosts plug-ins: juce_gui_extra's translation unit is
# compiled from a verbatim copy beside the patched XEmbed file, so that its include of
# "native/juce_linux_XEmbedComponent.cpp" finds the patched one first; its other includes find
# JUCE's files through the module's folder on the include path. The copy of the unit is checked
# like a patched file, so a changed JUCE stops the build here too.
function(zvvell_use_patched_xembed_component target)
    zvvell_patch_juce(xembed-component.patch patched_xembed)

    set(original_unit "${ZVVELL_JUCE_MODULES_DIR}/juce_gui_extra/juce_gui_extra.cpp")
    zvvell_expect_juce_file("${original_unit}" 435e2baeef9343a6462d7db2f01ac19667b2fb5313b53293509215649e02c6f0
        xembed-component.patch)
    set(unit "${CMAKE_BINARY_DIR}/juce-patched/juce_gui_extra/juce_gui_extra.cpp")
    configure_file("${original_unit}" "${unit}" COPYONLY)

    get_target_property(target_dir ${target} SOURCE_DIR)
    set_source_files_properties("${original_unit}" DIRECTORY "${target_dir}" PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE "${unit}")
    set_source_files_properties("${unit}" DIRECTORY "${target_dir}" PROPERTIES
        INCLUDE_DIRECTORIES "${ZVVELL_JUCE_MODULES_DIR}/juce_gui_extra"
        OBJECT_DEPENDS "${patched_xembed}")
endfunction()
