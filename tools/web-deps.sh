#!/usr/bin/env bash
# Builds the libraries of the web version for WebAssembly, from Debian's source packages, with
# Debian's emscripten. Nothing comes from anywhere else: emscripten's own ports download at
# build time and are never used. Each library is built only when its stamp is missing, so a
# second run does nothing; a stamp is keyed by the text of the step that made it (its
# function, the helpers and the common flags), so a change to a step builds that step again.
#   tools/web-deps.sh            into build/web-deps (or SKYREACH_WEB_DEPS when set, so that
#                                CI can keep the folder between runs on one machine)
# It prints the folder's path as its last line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deps="${SKYREACH_WEB_DEPS:-$root/build/web-deps}"
jobs="${SKYREACH_JOBS:-$(nproc 2>/dev/null || echo 2)}" # a shared machine sets a lower one
prefix="$deps/prefix"
src="$deps/src"
stamps="$deps/stamps"
logs="$deps/logs"

as_root() {
    if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi
}

# The tools: emscripten, the packers of the source packages, and what the web build and its
# tests need (oggenc for the music, Python for the icons, chromium and npm for the tests).
# Installed only when missing; a program already there from elsewhere (a node with its own
# npm) is left as it is.
need_programs=(emcc:emscripten dpkg-source:dpkg-dev tclsh:tcl chromium:chromium
               oggenc:vorbis-tools cmake:cmake make:make pkg-config:pkg-config
               python3:python3 node:nodejs npm:npm)
need_packages=(libglm-dev nlohmann-json3-dev fonts-dejavu-core)
missing=()
for entry in "${need_programs[@]}"; do
    if ! command -v "${entry%%:*}" >/dev/null 2>&1; then
        missing+=("${entry#*:}")
    fi
done
for p in "${need_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing missing packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -q
    as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# apt-get source needs deb-src entries: one for every deb entry the machine already uses,
# with the same addresses, suites, components and keys, written once beside them.
ensure_sources() {
    local list=/etc/apt/sources.list.d/skyreach-deb-src.sources
    if [ -f "$list" ] || apt-get source --print-uris -q zlib >/dev/null 2>&1; then
        return
    fi
    local tmp
    tmp="$(mktemp)"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # Every stanza again with the type "deb-src"; nothing else changes.
        sed -E 's/^Types:.*$/Types: deb-src/' "$f" >>"$tmp"
        echo >>"$tmp"
    done
    if [ -s "$tmp" ]; then
        as_root install -m 644 "$tmp" "$list"
    fi
    rm -f "$tmp"
    # One-line lists in the old format get their deb-src twins in a list of their own.
    local old=/etc/apt/sources.list.d/skyreach-deb-src.list
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        grep -E '^[[:space:]]*deb[[:space:]]' | grep -v 'skyreach' |
        sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >"$tmp" || true
    if [ -s "$tmp" ]; then
        as_root install -m 644 "$tmp" "$old"
    fi
    rm -f "$tmp"
    as_root apt-get update -q
}

mkdir -p "$prefix/include" "$prefix/lib" "$src" "$stamps" "$logs"

# The node that emscripten runs: its optimised link needs Debian's node modules, and node 20's
# built-in fetch makes the configure checks' test programs exit early.
export NODE_PATH=/usr/share/nodejs
export EM_NODE_JS_FLAGS="--no-experimental-fetch"
emulator="node;--no-experimental-fetch"
common_cmake=(
    -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix"
    -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" -DBUILD_SHARED_LIBS=OFF
    -DCMAKE_POLICY_DEFAULT_CMP0074=NEW -DCMAKE_C_FLAGS="-O2" -DCMAKE_CXX_FLAGS="-O2"
)

# Unpacks a source package once; prints its folder.
unpack() {
    local package="$1"
    local dir
    # The version follows the name: "libsdl2-2.26.5+dfsg", never "libsdl2-mixer-...".
    dir="$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$package-[0-9]*" | head -n1)"
    if [ -z "$dir" ]; then
        (cd "$src" && apt-get source -q "$package" >"$logs/source-$package.log" 2>&1) || {
            echo "apt-get source $package failed; see $logs/source-$package.log" >&2
            exit 1
        }
        dir="$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$package-[0-9]*" | head -n1)"
    fi
    echo "$dir"
}

# Configures, builds and installs one CMake project of a source package.
cmake_build() {
    local name="$1" dir="$2"
    shift 2
    rm -rf "$deps/build-$name"
    emcmake cmake -S "$dir" -B "$deps/build-$name" "${common_cmake[@]}" "$@" \
        >"$logs/$name.log" 2>&1 &&
        cmake --build "$deps/build-$name" -j "$jobs" >>"$logs/$name.log" 2>&1 &&
        cmake --install "$deps/build-$name" >>"$logs/$name.log" 2>&1 || {
        echo "building $name failed; the end of $logs/$name.log:" >&2
        tail -n 30 "$logs/$name.log" >&2
        exit 1
    }
}

step() {
    local name="$1"
    shift
    local stamp
    stamp="$stamps/$name-$( (declare -f "$1" cmake_build unpack; echo "${common_cmake[*]}") |
        sha256sum | cut -c1-16)"
    if [ -f "$stamp" ]; then
        return
    fi
    echo "web-deps: $name"
    local begin
    begin=$(date +%s)
    "$@"
    echo "$name $(($(date +%s) - begin)) s" | tee -a "$deps/times.txt"
    touch "$stamp"
}

# zlib's own configure (the Debian tree leaves out the files its CMake project names).
build_zlib() {
    local dir out="$deps/build-zlib"
    dir="$(unpack zlib)"
    rm -rf "$out"
    cp -r "$dir" "$out"
    (cd "$out" && CFLAGS=-O2 emconfigure ./configure --static --prefix="$prefix" \
        >"$logs/zlib.log" 2>&1 && emmake make -j "$jobs" libz.a >>"$logs/zlib.log" 2>&1 &&
        emmake make install >>"$logs/zlib.log" 2>&1) || {
        echo "building zlib failed; see $logs/zlib.log" >&2
        exit 1
    }
}

build_libpng() {
    cmake_build libpng "$(unpack libpng1.6)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
        -DZLIB_INCLUDE_DIR="$prefix/include" -DSKIP_INSTALL_PROGRAMS=ON
}

build_libogg() {
    cmake_build libogg "$(unpack libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}

build_libvorbis() {
    cmake_build libvorbis "$(unpack libvorbis)" -DOGG_ROOT="$prefix" \
        -DOGG_INCLUDE_DIR="$prefix/include" -DOGG_LIBRARY="$prefix/lib/libogg.a"
}

build_sdl2() {
    cmake_build sdl2 "$(unpack libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
}

build_sdl2_mixer() {
    cmake_build sdl2_mixer "$(unpack libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF \
        -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VORBIS=VORBISFILE \
        -DSDL2MIXER_VORBIS_VORBISFILE_SHARED=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF \
        -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_WAVPACK=OFF \
        -DSDL2MIXER_CMD=OFF -DSDL2MIXER_WAVE=ON -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
        -DVorbis_ROOT="$prefix" -DOgg_ROOT="$prefix"
}

build_sdl2_image() {
    cmake_build sdl2_image "$(unpack libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF \
        -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
        -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SHARED=OFF \
        -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_JXL=OFF \
        -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF \
        -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF \
        -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF \
        -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
        -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
        -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_bullet() {
    cmake_build bullet "$(unpack bullet)" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
        -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
        -DINSTALL_LIBS=ON -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
}

build_freetype() {
    cmake_build freetype "$(unpack freetype)" -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$prefix" \
        -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

# SQLite's amalgamation, made from the source package's tree and compiled as one library.
build_sqlite() {
    local dir out="$deps/build-sqlite"
    dir="$(unpack sqlite3)"
    rm -rf "$out"
    mkdir -p "$out"
    (cd "$out" && "$dir/configure" --disable-tcl >"$logs/sqlite.log" 2>&1 &&
        make sqlite3.c >>"$logs/sqlite.log" 2>&1 &&
        emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 \
            -DSQLITE_DEFAULT_MEMSTATUS=0 >>"$logs/sqlite.log" 2>&1 &&
        emar rcs libsqlite3.a sqlite3.o) || {
        echo "building sqlite failed; see $logs/sqlite.log" >&2
        exit 1
    }
    cp "$out/sqlite3.h" "$out/sqlite3ext.h" "$prefix/include/"
    cp "$out/libsqlite3.a" "$prefix/lib/"
}

# The header-only libraries are the same Debian packages the desktop build uses, with their
# CMake package files (they find their headers relative to themselves).
copy_headers() {
    cp -r /usr/include/glm /usr/include/nlohmann "$prefix/include/"
    mkdir -p "$prefix/share/cmake"
    cp -r /usr/share/cmake/glm /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

# Static SDL2_mixer and SDL2_image install no pkg-config files; these name what they link.
write_pc() {
    local name="$1" libs="$2"
    cat >"$prefix/lib/pkgconfig/$name.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: $name
Description: $name, static, for WebAssembly
Version: 2
Requires: sdl2
Libs: -L\${libdir} $libs
Cflags: -I\${includedir}/SDL2
PC
}

write_pcs() {
    write_pc SDL2_mixer "-lSDL2_mixer -lvorbisfile -lvorbis -logg"
    write_pc SDL2_image "-lSDL2_image -lpng16 -lz"
}

ensure_sources
step headers copy_headers
step zlib build_zlib
step libpng build_libpng
step libogg build_libogg
step libvorbis build_libvorbis
step sdl2 build_sdl2
step sdl2_mixer build_sdl2_mixer
step sdl2_image build_sdl2_image
step bullet build_bullet
step freetype build_freetype
step sqlite build_sqlite
step pkgconfig write_pcs
echo "$deps"
