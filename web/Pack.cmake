# Gathers the web data into PACK: assets/scenes, assets/templates and assets/sounds (the music
# as Ogg Vorbis, tools/synth/PackSounds.cmake).
foreach(dir scenes templates)
    file(COPY ${SOURCE}/assets/${dir} DESTINATION ${PACK}/assets)
endforeach()
set(OUT ${PACK}/assets/sounds)
include(${SOURCE}/tools/synth/PackSounds.cmake)
