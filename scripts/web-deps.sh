#!/usr/bin/env bash
# The libraries of the web build, compiled to WebAssembly from Debian's own source packages.
# The sources come through a private apt configuration (its own sources list with deb-src
# lines for this machine's suites, its own state and cache), so the machine's apt setup is
# left as it is; apt checks the signed Release files and the hashes of every source file.
# What was built is kept under the cache folder and skipped on the next run.
#
#   VIRLA_WEB_CACHE   the cache folder (default ~/.cache/virla-web)
#   JOBS              parallel compile jobs of each library (default 4)
set -euo pipefail

CACHE="${VIRLA_WEB_CACHE:-$HOME/.cache/virla-web}"
JOBS="${JOBS:-4}"
PREFIX="$CACHE/prefix"
SRC="$CACHE/src"
APT="$CACHE/apt"
PACKAGES=(libsdl2 bullet recastnavigation freetype openssl)

command -v emcmake >/dev/null || { echo "web-deps: emcmake missing (Debian package emscripten)" >&2; exit 1; }
command -v dpkg-source >/dev/null || { echo "web-deps: dpkg-source missing (Debian package dpkg-dev)" >&2; exit 1; }
mkdir -p "$PREFIX" "$SRC" "$CACHE/build"

all_built=1
for p in "${PACKAGES[@]}"; do [[ -f "$CACHE/stamps/$p" ]] || all_built=0; done
if [[ $all_built == 1 ]]; then
    echo "web-deps: all built in $PREFIX"
    exit 0
fi

# --- the private apt configuration -------------------------------------------------------
. /etc/os-release
SUITE="${VERSION_CODENAME:-bookworm}"
KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg
mkdir -p "$APT/etc/apt.conf.d" "$APT/etc/preferences.d" "$APT/etc/sources.list.d" "$APT/etc/trusted.gpg.d" \
         "$APT/state/lists/partial" "$APT/cache/archives/partial"
cat >"$APT/etc/sources.list" <<EOF
deb-src [signed-by=$KEYRING] http://deb.debian.org/debian $SUITE main
EOF
: >"$APT/status"
APT_OPTS=(
    -o "Dir::Etc=$APT/etc"
    -o "Dir::Etc::sourcelist=$APT/etc/sources.list"
    -o "Dir::Etc::sourceparts=$APT/etc/sources.list.d"
    -o "Dir::Etc::parts=$APT/etc/apt.conf.d"
    -o "Dir::Etc::preferencesparts=$APT/etc/preferences.d"
    -o "Dir::Etc::trustedparts=$APT/etc/trusted.gpg.d"
    -o "Dir::State=$APT/state"
    -o "Dir::State::status=$APT/status"
    -o "Dir::Cache=$APT/cache"
    -o "Debug::NoLocking=1"
)
if [[ ! -f "$APT/updated" ]] || ! cmp -s "$APT/etc/sources.list" "$APT/updated"; then
    apt-get "${APT_OPTS[@]}" update
    cp "$APT/etc/sources.list" "$APT/updated"
fi

# Unpacks a source package once; prints its folder.
fetch() {
    local pkg="$1"
    local dir
    dir=$(find "$SRC/$pkg" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n1 || true)
    if [[ -z "$dir" ]]; then
        rm -rf "$SRC/$pkg"
        mkdir -p "$SRC/$pkg"
        (cd "$SRC/$pkg" && apt-get "${APT_OPTS[@]}" source --only-source "$pkg" >&2) || return 1
        dir=$(find "$SRC/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n1)
    fi
    [[ -n "$dir" ]] || return 1
    echo "$dir"
}

stamp() { mkdir -p "$CACHE/stamps"; touch "$CACHE/stamps/$1"; }
built() { [[ -f "$CACHE/stamps/$1" ]]; }

cmake_dep() {
    local pkg="$1"
    shift
    local dir
    dir=$(fetch "$pkg") || { echo "web-deps: no source for $pkg" >&2; return 1; }
    emcmake cmake -S "$dir" -B "$CACHE/build/$pkg" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@"
    cmake --build "$CACHE/build/$pkg" -j "$JOBS"
    cmake --install "$CACHE/build/$pkg"
}

# SDL2 with its own Emscripten backend (WebGL 2 through the browser); no threads.
build_libsdl2() {
    cmake_dep libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
}

build_bullet() {
    cmake_dep bullet -DBUILD_BULLET3=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
        -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON \
        -DUSE_GLUT=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
}

build_recastnavigation() {
    cmake_dep recastnavigation -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
        -DRECASTNAVIGATION_EXAMPLES=OFF
}

build_freetype() {
    cmake_dep freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

# libcrypto only (the world pack's checksum); plain C, no assembly, no threads.
build_openssl() {
    local dir
    dir=$(fetch openssl) || { echo "web-deps: no source for openssl" >&2; return 1; }
    rm -rf "$CACHE/build/openssl"
    cp -a "$dir" "$CACHE/build/openssl"
    (
        set -e
        cd "$CACHE/build/openssl"
        CROSS_COMPILE= ./Configure linux-generic32 no-asm no-threads no-shared no-dso no-engine \
            no-tests no-ui-console no-afalgeng no-async -static --prefix="$PREFIX" \
            --libdir=lib CC=emcc AR=emar RANLIB=emranlib
        make -j "$JOBS" build_generated
        make -j "$JOBS" libcrypto.a
        mkdir -p "$PREFIX/lib" "$PREFIX/include"
        cp libcrypto.a "$PREFIX/lib/"
        cp -r include/openssl "$PREFIX/include/"
    )
}

# The sources first, one at a time (one apt state); then every library at once, each into
# its own build folder and log: SDL2's configuration is a long row of small compiles that
# the other libraries' builds run beside.
todo=()
for p in "${PACKAGES[@]}"; do
    built "$p" && continue
    fetch "$p" >/dev/null || { echo "web-deps: no source for $p" >&2; exit 1; }
    todo+=("$p")
done
declare -A pids=()
for p in "${todo[@]}"; do
    echo "web-deps: building $p (log in $CACHE/build/$p.log)"
    ( set -e; "build_$p"; stamp "$p" ) >"$CACHE/build/$p.log" 2>&1 &
    pids[$p]=$!
done
failed=0
for p in "${todo[@]}"; do
    if wait "${pids[$p]}"; then
        echo "web-deps: $p built"
    else
        echo "web-deps: building $p failed; the end of its log:" >&2
        tail -n 40 "$CACHE/build/$p.log" >&2
        failed=1
    fi
done
[[ $failed == 0 ]] || exit 1
echo "web-deps: all built in $PREFIX"
