# The web build finds its libraries in the folder tools/web-deps.sh builds (build/web-deps, or
# SKYREACH_WEB_DEPS), and nowhere else: pkg-config reads only that folder's files, and every
# find_* looks under it as under a root.
if(DEFINED ENV{SKYREACH_WEB_DEPS} AND NOT "$ENV{SKYREACH_WEB_DEPS}" STREQUAL "")
    set(skyreach_web_deps_default "$ENV{SKYREACH_WEB_DEPS}")
else()
    set(skyreach_web_deps_default "${CMAKE_SOURCE_DIR}/build/web-deps")
endif()
set(SKYREACH_WEB_DEPS "${skyreach_web_deps_default}" CACHE PATH
    "Folder of the web build's libraries (tools/web-deps.sh)")
set(SKYREACH_WEB_PREFIX "${SKYREACH_WEB_DEPS}/prefix")
if(NOT EXISTS "${SKYREACH_WEB_PREFIX}/lib/libSDL2.a")
    message(FATAL_ERROR "The web build's libraries are missing from ${SKYREACH_WEB_PREFIX}: "
                        "run tools/web-deps.sh first")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${SKYREACH_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${SKYREACH_WEB_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${SKYREACH_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# C++ exceptions (the JSON reader reports bad content with them) as WebAssembly's own.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# The toolchain's libc++ has only <experimental/coroutine> (platform/portable/Coroutine.h), and
# its compiler says at every coroutine that it will stop looking there in a later version.
add_compile_options(-Wno-deprecated-experimental-coroutine)
