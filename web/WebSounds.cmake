# The web build's sounds: the synthesiser is built for the build machine (tools/synth on its
# own), renders every recipe into WAV files, and the long tracks (music) are encoded as Ogg
# Vorbis with oggenc; the game picks the .ogg of a sound where there is one.
include(ExternalProject)
set(host_synth_dir ${CMAKE_BINARY_DIR}/host-synth)
ExternalProject_Add(skyreach_host_synth
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/synth
    BINARY_DIR ${host_synth_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE= -DCMAKE_CXX_COMPILER=c++
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_synth_dir} --target skyreach_synth
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${host_synth_dir}/skyreach_synth)
include(${CMAKE_SOURCE_DIR}/tools/synth/RenderSounds.cmake)
skyreach_render_sounds(${host_synth_dir}/skyreach_synth skyreach_host_synth)
find_program(SKYREACH_OGGENC oggenc REQUIRED)
set(SKYREACH_MUSIC_QUALITY 3 CACHE STRING "oggenc quality of the music tracks (-1 to 10)")
