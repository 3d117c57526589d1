#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12, then builds
# SDL3 and unpacks Dear ImGui and stb from Debian's source packages into a
# cache.
# A second run skips every step that is already done.
#
# Prints, on its last line, the CMake cache arguments that point at the
# dependencies (used by tools/build.sh).
set -euo pipefail

SDL_SERIES=3.2
IMGUI_SERIES=1.92
# stb_image 2.30 and stb_image_write 1.16: bookworm's 2.27 has public
# decoder faults fixed from 2.28 on.
STB_SERIES=0.0~git20241109
CACHE=${ASHGROVE_CACHE:-/var/cache/ashgrove}
mkdir -p "$CACHE"

log() { printf '[setup] %s\n' "$*" >&2; }

# --- Debian packages -----------------------------------------------------
PACKAGES=(
  build-essential cmake ninja-build pkg-config dpkg-dev binutils
  zlib1g-dev fonts-inter libsndfile1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libegl-dev libegl1 libgl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  clang-14 libclang-rt-14-dev
  genisoimage xorriso bchunk libcdio-utils unzip 7zip sox libsox-fmt-mp3
  libadplug-dev pngcheck imagemagick libjpeg-turbo-progs
  xdotool
  libx11-dev libxext-dev libxcursor-dev libxi-dev libxrandr-dev libxfixes-dev libxss-dev
  libasound2-dev libpulse-dev libdbus-1-dev libudev-dev
  fonts-roboto fonts-font-awesome fonts-dejavu-core
  strace
  librsvg2-bin
  libsodium-dev nlohmann-json3-dev curl zip openssl python3
  g++-12
  adplay
  fontconfig
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  log "installing ${#missing[@]} packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# --- Private apt configuration for source packages -----------------------
# The archive's address comes from the system's own apt sources.
archive_uri() {
  local uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/ {print $2}' /etc/apt/sources.list.d/debian.sources | grep -v security | head -n1)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1=="deb" && $0 !~ /security/ {for (i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || { log "no Debian archive found in the apt sources"; exit 1; }
  printf '%s\n' "$uri"
}

APT_DIR=$CACHE/apt
SRC_DIR=$CACHE/src
mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial" "$SRC_DIR"
APT_OPTS=(
  -o "Dir::Etc::SourceList=$APT_DIR/sources.list"
  -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$APT_DIR/lists"
  -o "Dir::Cache=$APT_DIR/cache"
  -o "APT::Sandbox::User=root"
  -o "Acquire::Check-Valid-Until=false"
)

apt_sources_ready=0
prepare_apt_sources() {
  ((apt_sources_ready)) && return 0
  local uri keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  uri=$(archive_uri)
  cat >"$APT_DIR/sources.list" <<EOF
deb-src [signed-by=$keyring] $uri trixie main
deb-src [signed-by=$keyring] $uri sid main
EOF
  log "updating the private source lists"
  apt-get "${APT_OPTS[@]}" update -qq >&2
  apt_sources_ready=1
}

# Newest version of a source package within a series, e.g. "3.2".
newest_in_series() {
  local pkg=$1 series=$2
  apt-cache "${APT_OPTS[@]}" showsrc "$pkg" 2>/dev/null |
    awk '/^Version:/ {print $2}' | grep -E "^(1:)?${series//./\\.}[.0-9a-z+~]*(-|$)" | sort -V | tail -n1
}

# Unpacks the source package into $SRC_DIR/<pkg>-<version>, once.
fetch_source() {
  local pkg=$1 series=$2 stamp=$SRC_DIR/$1-$2.version
  if [ -f "$stamp" ] && [ -d "$SRC_DIR/$pkg-$(cat "$stamp")" ]; then
    cat "$stamp"; return 0
  fi
  prepare_apt_sources
  local version
  version=$(newest_in_series "$pkg" "$series")
  [ -n "$version" ] || { log "no $pkg $series.x in the archive"; exit 1; }
  local dest=$SRC_DIR/$pkg-$version tmp
  tmp=$(mktemp -d "$SRC_DIR/.fetch.XXXXXX")
  log "fetching $pkg $version"
  (cd "$tmp" && apt-get "${APT_OPTS[@]}" source --download-only -qq "$pkg=$version" >&2 &&
     dpkg-source --no-check -x ./*.dsc unpacked >/dev/null)
  rm -rf "$dest"
  mv "$tmp/unpacked" "$dest"
  mkdir -p "$SRC_DIR/archives"
  mv "$tmp"/*.dsc "$tmp"/*.tar.* "$SRC_DIR/archives/" 2>/dev/null || true
  rm -rf "$tmp"
  printf '%s\n' "$version" >"$stamp"
  printf '%s\n' "$version"
}

exec 9>"$CACHE/.lock"
flock 9

# --- SDL3 ---------------------------------------------------------------
SDL_OPTIONS=(
  -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=ON -DSDL_STATIC=OFF
  -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF
  -DSDL_X11=ON -DSDL_X11_XCURSOR=ON -DSDL_X11_XINPUT=ON -DSDL_X11_XRANDR=ON
  -DSDL_X11_XFIXES=ON -DSDL_X11_XSCRNSAVER=ON -DSDL_X11_XSHAPE=OFF -DSDL_X11_XTEST=OFF
  -DSDL_WAYLAND=OFF -DSDL_KMSDRM=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_VULKAN=OFF
  -DSDL_OPENGL=ON -DSDL_OPENGLES=ON -DSDL_OFFSCREEN=ON -DSDL_DUMMYVIDEO=ON
  -DSDL_DUMMYAUDIO=ON -DSDL_DISKAUDIO=ON -DSDL_ALSA=ON -DSDL_PULSEAUDIO=ON
  -DSDL_PIPEWIRE=OFF -DSDL_JACK=OFF -DSDL_SNDIO=OFF -DSDL_OSS=OFF
  -DSDL_DBUS=ON -DSDL_LIBUDEV=ON -DSDL_IBUS=OFF -DSDL_HIDAPI=ON -DSDL_CAMERA=OFF
  -DSDL_LIBURING=OFF -DSDL_RPATH=ON
)
sdl_version=$(fetch_source libsdl3 "$SDL_SERIES")
sdl_key=$(printf '%s\n' "${SDL_OPTIONS[@]}" | sha1sum | cut -c1-10)
SDL_PREFIX=$CACHE/sdl3-${sdl_version}-${sdl_key}
if [ ! -f "$SDL_PREFIX/.done" ]; then
  log "building SDL3 $sdl_version (takes a couple of minutes once)"
  build=$(mktemp -d "$CACHE/.sdl-build.XXXXXX")
  stage=$SDL_PREFIX.partial
  rm -rf "$stage"
  cmake -S "$SRC_DIR/libsdl3-$sdl_version" -B "$build" -G Ninja \
    -DCMAKE_INSTALL_PREFIX="$SDL_PREFIX" "${SDL_OPTIONS[@]}" >"$build.configure.log" 2>&1 ||
    { tail -n 40 "$build.configure.log" >&2; exit 1; }
  for feature in 'SDL_X11' 'SDL_OPENGL' 'SDL_OFFSCREEN' 'SDL_DUMMYVIDEO' 'SDL_DUMMYAUDIO' 'SDL_DISKAUDIO'; do
    grep -qE "^${feature}:BOOL=ON" "$build/CMakeCache.txt" || { log "SDL3 configured without $feature"; exit 1; }
  done
  cmake --build "$build" -j"$(nproc)" >"$build.build.log" 2>&1 || { tail -n 40 "$build.build.log" >&2; exit 1; }
  DESTDIR="$stage" cmake --install "$build" >/dev/null
  rm -rf "$SDL_PREFIX"
  mv "$stage$SDL_PREFIX" "$SDL_PREFIX"
  rm -rf "$stage" "$build" "$build".*.log
  touch "$SDL_PREFIX/.done"
fi

# --- Dear ImGui -----------------------------------------------------------
imgui_version=$(fetch_source imgui "$IMGUI_SERIES")
IMGUI_DIR=$SRC_DIR/imgui-$imgui_version
[ -f "$IMGUI_DIR/imgui.h" ] || { log "ImGui sources incomplete in $IMGUI_DIR"; exit 1; }

# --- stb -------------------------------------------------------------------
stb_version=$(fetch_source libstb "$STB_SERIES")
STB_DIR=$SRC_DIR/libstb-$stb_version
[ -f "$STB_DIR/stb_image.h" ] || { log "stb sources incomplete in $STB_DIR"; exit 1; }

echo "-DCMAKE_PREFIX_PATH=$SDL_PREFIX -DVREX_IMGUI_DIR=$IMGUI_DIR -DVREX_STB_DIR=$STB_DIR"
