# The plug-in's own sources, folder by folder. Each folder's .cpp and .h files are globbed (with
# CONFIGURE_DEPENDS, so a new file in a listed folder needs no edit here); a source file in a
# folder that is not listed stops the configuration, so every file has a known place.
set(zvvell_source_folders
    # The processor: its shell, block driver, parameters, state, snapshot, analysis and
    # synthesiser calls.
    engine
    engine/state        # state XML, state properties, snapshot names
    engine/analysis     # pitch tracker and its kernels, real FFT
    engine/voices       # the synthesiser and its voices
    engine/modules      # conditioning, the six modules, EQ, width and blend, output
    engine/personality  # the personality stage, one file per engine, engine status texts
    engine/frame        # the engine frame, its builder and the engine tables
    engine/params       # the parameter table
    engine/dsp          # scalar module maths, SIMD lanes, the TPT low-pass
    ui/look
    ui/text
    ui/panels
    ui/editor
    plugin)

function(zvvell_add_sources target)
    set(sources "")
    foreach(folder IN LISTS zvvell_source_folders)
        file(GLOB folder_sources CONFIGURE_DEPENDS
            "${PROJECT_SOURCE_DIR}/${folder}/*.cpp"
            "${PROJECT_SOURCE_DIR}/${folder}/*.h")
        list(APPEND sources ${folder_sources})
    endforeach()

    file(GLOB_RECURSE every_source CONFIGURE_DEPENDS
        "${PROJECT_SOURCE_DIR}/engine/*.cpp" "${PROJECT_SOURCE_DIR}/engine/*.h"
        "${PROJECT_SOURCE_DIR}/ui/*.cpp" "${PROJECT_SOURCE_DIR}/ui/*.h"
        "${PROJECT_SOURCE_DIR}/plugin/*.cpp" "${PROJECT_SOURCE_DIR}/plugin/*.h")
    list(REMOVE_ITEM every_source ${sources})
    if(every_source)
        message(FATAL_ERROR "Sources in a folder that cmake/ZVVellSources.cmake does not list: ${every_source}")
    endif()

    target_sources(${target} PRIVATE ${sources})
endfunction()

# The libraries the plug-in's code links: JUCE's modules it uses, and expat for saved states and
# preset files.
function(zvvell_link_plugin_libraries target)
    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_processors
            juce::juce_dsp
            juce::juce_gui_extra
            EXPAT::EXPAT
        PUBLIC
            juce::juce_recommended_config_flags)
endfunction()
