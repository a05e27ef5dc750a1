# skyreach_render_sounds(SYNTH DEPENDENCY): the target skyreach_sounds, which renders every
# recipe of assets/sounds with the program SYNTH (made by the target DEPENDENCY) into WAV
# files in SKYREACH_SOUNDS_DIR. One command per recipe, so editing one recipe renders only that
# sound again; a change of the tool renders them all.
function(skyreach_render_sounds synth dependency)
    set(SKYREACH_SOUNDS_DIR ${CMAKE_BINARY_DIR}/assets/sounds CACHE INTERNAL
        "Folder of the synthesised sounds the game loads")
    get_filename_component(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../.. REALPATH)
    file(GLOB sound_recipes CONFIGURE_DEPENDS ${root}/assets/sounds/*.json)
    set(sound_files "")
    foreach(recipe ${sound_recipes})
        get_filename_component(sound_name ${recipe} NAME_WE)
        set(sound_file ${SKYREACH_SOUNDS_DIR}/${sound_name}.wav)
        add_custom_command(OUTPUT ${sound_file}
            COMMAND ${synth} --out ${SKYREACH_SOUNDS_DIR} ${recipe}
            DEPENDS ${dependency} ${recipe}
            COMMENT "Synthesising ${sound_name}.wav"
            VERBATIM)
        list(APPEND sound_files ${sound_file})
    endforeach()
    add_custom_target(skyreach_sounds ALL DEPENDS ${sound_files})
endfunction()

# skyreach_pack_sounds(): the target skyreach_packed_sounds, the sounds as the game ships them
# (the music as Ogg Vorbis, PackSounds.cmake) in SKYREACH_PACKED_SOUNDS_DIR.
function(skyreach_pack_sounds)
    find_program(SKYREACH_OGGENC oggenc REQUIRED)
    set(SKYREACH_MUSIC_QUALITY 3 CACHE STRING "oggenc quality of the music tracks (-1 to 10)")
    set(SKYREACH_PACKED_SOUNDS_DIR ${CMAKE_BINARY_DIR}/assets/packed-sounds CACHE INTERNAL
        "The sounds as the game ships them")
    get_filename_component(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../.. REALPATH)
    add_custom_target(skyreach_packed_sounds ALL
        COMMAND ${CMAKE_COMMAND} -DSOUNDS=${SKYREACH_SOUNDS_DIR} -DOUT=${SKYREACH_PACKED_SOUNDS_DIR}
                -DOGGENC=${SKYREACH_OGGENC} -DQUALITY=${SKYREACH_MUSIC_QUALITY}
                -P ${root}/tools/synth/PackSounds.cmake
        DEPENDS skyreach_sounds
        COMMENT "Encoding the music as Ogg Vorbis"
        VERBATIM)
endfunction()
