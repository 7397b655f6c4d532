# A second VST3 module of the plug-in for the X error scenario that releases the module
# (XErrorChecks.cpp): the same code built without GNU unique symbols. Such symbols (the static
# variables of inline functions) make the dynamic loader keep a module mapped for the rest of the
# process, so in the usual build the module never unmaps and nothing could tell whether the
# plug-in keeps itself loaded while its X error handler may still be called. Built as its own
# bundle (ZV_VELL.vst3 in this target's artefacts folder), never installed.
# The same plug-in as the one the top-level CMakeLists.txt describes: its settings read back from
# that target.
foreach(setting COMPANY_NAME VERSION PLUGIN_MANUFACTURER_CODE PLUGIN_CODE IS_SYNTH NEEDS_MIDI_INPUT
        NEEDS_MIDI_OUTPUT IS_MIDI_EFFECT EDITOR_WANTS_KEYBOARD_FOCUS VST3_CATEGORIES)
    get_target_property(zvvell_${setting} ZV_VELL JUCE_${setting})
endforeach()

juce_add_plugin(ZV_VELL_Unpinned
    PRODUCT_NAME "ZV_VELL"
    COMPANY_NAME "${zvvell_COMPANY_NAME}"
    VERSION "${zvvell_VERSION}"
    PLUGIN_MANUFACTURER_CODE "${zvvell_PLUGIN_MANUFACTURER_CODE}"
    PLUGIN_CODE "${zvvell_PLUGIN_CODE}"
    FORMATS VST3
    IS_SYNTH "${zvvell_IS_SYNTH}"
    NEEDS_MIDI_INPUT "${zvvell_NEEDS_MIDI_INPUT}"
    NEEDS_MIDI_OUTPUT "${zvvell_NEEDS_MIDI_OUTPUT}"
    IS_MIDI_EFFECT "${zvvell_IS_MIDI_EFFECT}"
    EDITOR_WANTS_KEYBOARD_FOCUS "${zvvell_EDITOR_WANTS_KEYBOARD_FOCUS}"
    VST3_CATEGORIES ${zvvell_VST3_CATEGORIES}
    COPY_PLUGIN_AFTER_BUILD FALSE)

zvvell_add_sources(ZV_VELL_Unpinned)

# The plug-in's own settings, definitions and libraries (CMakeLists.txt at the top): of the
# definitions its shared-code target passes on, the JUCE options set there (JUCE made the rest for
# this target too).
get_target_property(zvvell_definitions ZV_VELL INTERFACE_COMPILE_DEFINITIONS)
list(FILTER zvvell_definitions INCLUDE REGEX "^JUCE_[A-Z0-9_]+=[0-9]+$")
target_compile_definitions(ZV_VELL_Unpinned PUBLIC ${zvvell_definitions})
target_include_directories(ZV_VELL_Unpinned PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ZV_VELL_Unpinned
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_extra
        EXPAT::EXPAT
    PUBLIC
        juce::juce_recommended_config_flags)
target_compile_options(ZV_VELL_Unpinned PUBLIC -fno-gnu-unique)
# The same mended JUCE wrapper as the plug-in's own module.
zvvell_use_patched_vst3_wrapper(ZV_VELL_Unpinned_VST3)

get_target_property(zvvell_unpinned_bundle ZV_VELL_Unpinned_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
