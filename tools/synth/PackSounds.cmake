# Script (cmake -P, or include()): the sounds of SOUNDS as the game ships them, into OUT. A
# sound longer than a few seconds (the music) is encoded as Ogg Vorbis with OGGENC at QUALITY
# (only again when its WAV is newer) and goes without its WAV; the short ones stay WAV, which
# the game reads without a decoder's start-up.
file(MAKE_DIRECTORY ${OUT})
file(GLOB wavs ${SOUNDS}/*.wav)
foreach(wav ${wavs})
    get_filename_component(name ${wav} NAME_WE)
    file(SIZE ${wav} bytes)
    # 44.1 kHz 16-bit stereo is 176 kB a second: anything past a few seconds is a track.
    if(bytes GREATER 1500000)
        set(ogg ${OUT}/${name}.ogg)
        if(NOT EXISTS ${ogg} OR ${wav} IS_NEWER_THAN ${ogg})
            execute_process(COMMAND ${OGGENC} -Q -q ${QUALITY} -o ${ogg} ${wav}
                            RESULT_VARIABLE status)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR "oggenc could not encode ${wav}")
            endif()
        endif()
        file(REMOVE ${OUT}/${name}.wav)
    else()
        file(COPY ${wav} DESTINATION ${OUT})
    endif()
endforeach()
