# Shared by every script: where things live, and how Debian packages are fetched.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/reel-recorders
mkdir -p "$cache"

users_locale=("LANG=${LANG:-C.UTF-8}" "LC_ALL=${LC_ALL:-}")
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export CCACHE_DIR=$cache/ccache CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=20G

say() { printf '==> %s\n' "$*" >&2; }

die() {
    printf 'error: %s\n' "$*" >&2
    exit 1
}

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# install_packages NAME...: installs those that are missing.
install_packages() {
    local name missing=()
    for name; do
        [ "$(dpkg-query -W -f '${db:Status-Status}' "$name" 2>/dev/null)" = installed ] || missing+=("$name")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    say "Installing ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
}

# The Debian mirror that this machine is set up to use.
debian_mirror() {
    local query=(apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 'Label: Debian') mirrors
    mirrors=$("${query[@]}")
    if [ -z "$mirrors" ]; then
        as_root apt-get update -qq >&2
        mirrors=$("${query[@]}")
    fi
    [ -n "$mirrors" ] || die "no Debian mirror among this machine's apt sources"
    head -n 1 <<<"$mirrors"
}

# private_apt_init FOLDER KIND SUITE...: an apt that lives in FOLDER and leaves the system's alone.
# KIND is deb or deb-src.
private_apt_init() {
    local folder=$1 kind=$2 mirror suite
    shift 2
    mirror=$(debian_mirror)
    mkdir -p "$folder/lists/partial" "$folder/archives/partial"
    for suite; do
        echo "$kind [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main"
    done >"$folder/sources.list"
    private_apt "$folder" update
}

# private_apt FOLDER ARGUMENT...: runs apt-get there.
private_apt() {
    local folder=$1
    shift
    apt-get -qq -o "Dir::Etc::SourceList=$folder/sources.list" -o Dir::Etc::SourceParts=/dev/null \
        -o "Dir::State::Lists=$folder/lists" -o Dir::State::status=/dev/null -o "Dir::Cache=$folder" \
        -o "APT::Sandbox::User=$(id -un)" -o Debug::NoLocking=1 "$@"
}

# configure PRESET [CMAKE-ARGUMENT...]
configure() {
    cmake -S "$root" --preset "$@" --log-level=WARNING >/dev/null
}

# build PRESET [TARGET...]
build() {
    local preset=$1
    shift
    say "Building $preset"
    [ -f "$root/build/$preset/build.ninja" ] || configure "$preset"
    cmake --build "$root/build/$preset" ${1:+--target "$@"}
}

# run_tests PRESET [CTEST-ARGUMENT...]
run_tests() {
    local preset=$1
    shift
    say "Running the $preset tests"
    ctest --test-dir "$root/build/$preset" --output-on-failure --no-tests=error -j "$(nproc)" "$@"
}
