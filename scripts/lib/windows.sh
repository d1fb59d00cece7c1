# The libraries and tools of the Windows build, cross-built from Debian's source packages and kept
# in the cache. Source it after common.sh.

windows_cache=$cache/windows
mingw=x86_64-w64-mingw32

# fetch_source PACKAGE SUITE: unpacks a Debian source package and enters it.
fetch_source() {
    local apt=$windows_cache/build/apt-$2
    [ -d "$apt" ] || private_apt_init "$apt" deb-src "$2"
    private_apt "$apt" source --download-only --only-source "$1/$2"
    dpkg-source --extract ./*.dsc source
    cd source
}

# cmake_install OPTION...: builds the CMake project in this folder into the prefix.
cmake_install() {
    cmake -S . -B ../objects -G Ninja --toolchain "$root/cmake/mingw.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WINDOWS_PREFIX" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@"
    cmake --build ../objects
    cmake --install ../objects
}

# build_once NAME [DEPENDENCY...]: runs recipe_NAME in an empty folder, unless it has already been run
# as it now stands, over its dependencies as they now stand.
build_once() {
    local name=$1 stamp=$windows_cache/stamps/$1 log=$windows_cache/logs/$1.log
    local folder=$windows_cache/build/$1 hash
    hash=$(declare -f "${@/#/recipe_}" | sha256sum)
    [ "$(cat "$stamp" 2>/dev/null)" != "$hash" ] || return 0

    say "Building $name for Windows"
    rm -rf "$stamp" "$folder"
    mkdir -p "$folder" "${stamp%/*}" "${log%/*}"
    # A trap, because `set -e` has no effect on the left of `||`.
    (
        exec 3>&2 >"$log" 2>&1 9>&-
        trap 'exec 2>&3; tail -n 40 "$log" >&2; die "$name did not build; see $log"' EXIT
        cd "$folder"
        "recipe_$name"
        trap - EXIT
    )
    rm -rf "$folder"
    echo "$hash" >"$stamp"
}

# Programs use these as DLLs: Qt does, and g++ 12 cannot link C++23 against the static libstdc++
# (type_info::operator== ends up defined twice).
recipe_runtime() {
    local name
    for name in libstdc++-6 libgcc_s_seh-1 libwinpthread-1; do
        copy_stripped "$("$mingw-g++-posix" -print-file-name="$name.dll")" "$WINDOWS_PREFIX/bin"
    done
}

recipe_headers() {
    mkdir -p "$WINDOWS_PREFIX/include" "$WINDOWS_PREFIX/share/cmake"
    cp -r /usr/include/date /usr/include/nlohmann "$WINDOWS_PREFIX/include"
    cp -r /usr/share/cmake/nlohmann_json "$WINDOWS_PREFIX/share/cmake"
}

# Debian's own build, without the import library that would tie a program to zlib1.dll.
recipe_zlib() {
    install -D -m 644 -t "$WINDOWS_PREFIX/include" "/usr/$mingw/include/"{zlib,zconf}.h
    install -D -m 644 -t "$WINDOWS_PREFIX/lib" "/usr/$mingw/lib/libz.a"
}

recipe_curl() {
    fetch_source curl bookworm
    cmake_install -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_LIBPSL=OFF -DHTTP_ONLY=ON -DENABLE_UNICODE=ON -DBUILD_CURL_EXE=OFF
}

recipe_sqlite() {
    fetch_source sqlite3 bookworm
    # The amalgamation is made by tools that run on this machine.
    ./configure --disable-tcl
    make sqlite3.c
    "$mingw-gcc-posix" -O2 -DSQLITE_OMIT_LOAD_EXTENSION -c sqlite3.c
    "$mingw-ar" rcs libsqlite3.a sqlite3.o
    install -D -m 644 -t "$WINDOWS_PREFIX/include" sqlite3.h
    install -D -m 644 -t "$WINDOWS_PREFIX/lib" libsqlite3.a
}

recipe_zip() {
    fetch_source libzip bookworm
    cmake_install -DENABLE_{BZIP2,LZMA,ZSTD,COMMONCRYPTO,GNUTLS,MBEDTLS,OPENSSL,WINDOWS_CRYPTO}=OFF \
        -DBUILD_{TOOLS,REGRESS,EXAMPLES,DOC}=OFF
}

recipe_re2() {
    fetch_source re2 bookworm
    # Debian leaves the generated tables out of the source.
    make REBUILD_TABLES=1 re2/perl_groups.cc re2/unicode_casefold.cc re2/unicode_groups.cc
    cmake_install -DRE2_BUILD_TESTING=OFF
}

recipe_fmt() {
    fetch_source fmtlib bookworm
    cmake_install -DFMT_DOC=OFF -DFMT_TEST=OFF
}

recipe_googletest() {
    cp -r /usr/src/googletest source
    cd source
    cmake_install
}

recipe_qt() {
    fetch_source qt6-base bookworm
    local feature without=()
    for feature in pkg_config sql dbus xml concurrent printsupport opengl vulkan tabletevent system_zlib; do
        without+=("-DFEATURE_$feature=OFF")
    done
    cmake_install -DBUILD_SHARED_LIBS=ON -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
        -DINPUT_opengl=no -DINPUT_openssl=no -DFEATURE_schannel=ON "${without[@]}"
}

recipe_qt_webp() {
    fetch_source qt6-imageformats bookworm
    cmake_install -DBUILD_SHARED_LIBS=ON -DFEATURE_tiff=OFF
}

# For the stand-in services only: the programs speak TLS through Schannel.
recipe_openssl() {
    fetch_source openssl bookworm
    CC=gcc-posix ./Configure mingw64 -O1 --cross-compile-prefix="$mingw-" \
        --prefix="$WINDOWS_PREFIX" --libdir=lib \
        no-{shared,module,dso,engine,legacy,tests,asm,autoload-config,comp,cmp,cms,ct,ts,srp,srtp,dtls} \
        no-{aria,bf,camellia,cast,idea,md4,mdc2,rc2,rc4,rmd160,seed,sm2,sm3,sm4,whirlpool,ec2m}
    make -j "$(nproc)" build_libs
    make install_dev
}

recipe_x264() {
    fetch_source x264 bookworm
    CC=$mingw-gcc-posix ./configure --host="$mingw" --cross-prefix="$mingw-" --prefix="$WINDOWS_PREFIX" \
        --enable-static --bit-depth=8 --disable-{cli,asm,opencl}
    make -j "$(nproc)" install-lib-static
}

recipe_x265() {
    fetch_source x265 bookworm
    cd source
    cmake_install -DENABLE_{SHARED,CLI,ASSEMBLY,LIBNUMA}=OFF -DCMAKE_CXX_FLAGS_RELEASE='-O1 -DNDEBUG'
    # Its own list names the shared libgcc, which a static program cannot link.
    sed -i 's/^Libs.private:.*/Libs.private: -lstdc++/' "$WINDOWS_PREFIX/lib/pkgconfig/x265.pc"
}

# What the programs ask of FFmpeg, and what the tests need to make media and to judge it.
recipe_ffmpeg() {
    fetch_source ffmpeg trixie
    local parts=(
        --enable-protocol={file,pipe,fd,data,concat,http,https,httpproxy,tcp,tls,crypto}
        --enable-indev=lavfi
        --enable-demuxer={flv,live_flv,mov,concat,hls,mpegts,matroska,h264,hevc,aac,mp3,wav,nut}
        --enable-demuxer={rawvideo,pcm_s16le,pcm_f32le,image2,image2pipe,image_png_pipe,image_jpeg_pipe}
        --enable-muxer={flv,segment,stream_segment,mp4,mov,hls,mpegts,matroska,h264,hevc,adts,wav,nut}
        --enable-muxer={null,crc,md5,hash,framecrc,framemd5,framehash,streamhash,data}
        --enable-muxer={rawvideo,pcm_s16le,pcm_f32le,image2,image2pipe}
        --enable-{en,de}coder={aac,flv,mpeg4,png,mjpeg,rawvideo,wrapped_avframe,adpcm_swf}
        --enable-{en,de}coder=pcm_{u8,s16le,s16be,s32le,f32le,f64le,alaw,mulaw}
        --enable-encoder={libx264,libx265}
        --enable-decoder={h264,hevc,mp3,mp3float}
        --enable-parser={h264,hevc,aac,h263,mpeg4video,mpegaudio,png,mjpeg}
        --enable-bsf={aac_adtstoasc,{h264,hevc}_{mp4toannexb,metadata},{extract,dump,remove}_extradata}
        --enable-bsf={filter_units,noise,null,setts,trace_headers}
        --enable-filter={testsrc,testsrc2,color,nullsrc,rgbtestsrc,yuvtestsrc,smptebars,smptehdbars}
        --enable-filter={sine,anullsrc,aevalsrc,anoisesrc,concat,nullsink,anullsink}
        --enable-filter={,a}{null,copy,format,setpts,settb,trim,select,split,fade,loop,showinfo,realtime}
        --enable-filter={scale,pad,tpad,crop,fps,setsar,setdar,setparams,hflip,vflip,transpose,rotate}
        --enable-filter={overlay,hstack,vstack,drawbox,noise,geq,hue,eq,negate,lut,lutyuv,lutrgb,yadif}
        --enable-filter={aresample,apad,adelay,amix,amerge,pan,volume,atempo,asetrate,asetnsamples,loudnorm}
        --enable-filter={metadata,ametadata,signalstats,psnr,ssim,blackdetect,cropdetect,freezedetect}
        --enable-filter={astats,volumedetect,silencedetect}
    )
    PKG_CONFIG_LIBDIR=$WINDOWS_PREFIX/lib/pkgconfig ./configure --target-os=mingw32 --arch=x86_64 \
        --cross-prefix="$mingw-" --cc="$mingw-gcc-posix" --cxx="$mingw-g++-posix" --optflags=-O2 \
        --pkg-config=pkg-config --pkg-config-flags=--static --extra-ldflags=-static \
        --disable-{everything,autodetect,asm,doc,debug,postproc} \
        --enable-{gpl,w32threads,schannel,zlib,libx264,libx265} "${parts[@]}"
    make -j "$(nproc)" ffmpeg.exe ffprobe.exe
    install -D -t "$WINDOWS_FFMPEG" ffmpeg.exe ffprobe.exe
}

recipe_wine() {
    rm -rf "$WINEPREFIX"
    unset DISPLAY
    wine wineboot --init
    wine winecfg -v win10
    # The registry reaches the disk when the server ends.
    wineserver --wait
}

# with_windows_lock COMMAND...: checkouts share the cache, so only one at a time may build in it.
with_windows_lock() {
    mkdir -p "$windows_cache"
    {
        flock 9
        rm -rf "$windows_cache/build"  # What a failed run left.
        "$@"
        rm -rf "$windows_cache/build"
    } 9>"$windows_cache/lock"
}

build_windows_libraries() {
    build_once runtime
    build_once headers
    build_once zlib
    build_once curl
    build_once sqlite
    build_once zip
    build_once re2
    build_once fmt
    build_once googletest
    build_once qt
    build_once qt_webp qt
}

build_windows_test_tools() {
    build_once openssl
    build_once x264
    build_once x265
    build_once ffmpeg x264 x265
    build_once wine
}

# Provides the cross compiler and the programs' libraries. Exports WINDOWS_PREFIX.
prepare_windows() {
    install_packages g++-mingw-w64-x86-64-posix libz-mingw-w64-dev g++ make cmake ninja-build ccache dpkg-dev \
        debian-archive-keyring python3 tcl unicode-data googletest libhowardhinnant-date-dev \
        nlohmann-json3-dev qt6-base-dev
    export WINDOWS_PREFIX=$windows_cache/prefix
    with_windows_lock build_windows_libraries
}

# Also provides OpenSSL, FFmpeg and Wine. Exports WINDOWS_FFMPEG, the folder of ffmpeg.exe and
# ffprobe.exe, and the environment in which `wine` runs the tests.
prepare_windows_tests() {
    prepare_windows
    install_packages pkgconf wine wine64 fonts-noto-cjk xvfb xauth
    export WINDOWS_FFMPEG=$windows_cache/ffmpeg
    export WINEPREFIX=$windows_cache/wine WINEDEBUG=-all
    export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
    export WINEPATH=Z:$WINDOWS_FFMPEG
    # Windows' C library reads this variable too, and knows no zone names.
    export TZ=CST-8
    with_windows_lock build_windows_test_tools
}

# deploy_qt FOLDER: puts there the DLLs that a Qt program in that folder needs in order to start.
deploy_qt() {
    local folder=$1 file plugin
    for file in "$WINDOWS_PREFIX"/bin/{Qt6{Core,Gui,Widgets,Network},lib*}.dll; do
        copy_stripped "$file" "$folder"
    done
    for plugin in platforms/q{windows,offscreen} styles/qwindowsvistastyle imageformats/q{gif,ico,jpeg,webp}; do
        copy_stripped "$WINDOWS_PREFIX/plugins/$plugin.dll" "$folder/${plugin%/*}"
    done
}

# copy_stripped FILE FOLDER
copy_stripped() {
    install -D --strip --strip-program="$mingw-strip" -t "$2" "$1"
}

# Makes build/windows/package/reelwatch, a folder that runs as it stands, and the zip of it beside the program.
package_windows() {
    local build=$root/build/windows
    say "Packing build/windows/bin/reelwatch.zip"
    rm -rf "$build/package" "$build/bin/reelwatch.zip"
    copy_stripped "$build/bin/reelwatch.exe" "$build/package/reelwatch"
    deploy_qt "$build/package/reelwatch"
    (cd "$build/package" && cmake -E tar cf ../bin/reelwatch.zip --format=zip reelwatch)
}

# with_wine COMMAND...: runs it on a screen of its own, and stops Wine afterwards.
with_wine() (
    deploy_qt "$root/build/windows/bin"
    copy_stripped "$WINDOWS_PREFIX/bin/Qt6Test.dll" "$root/build/windows/bin"
    coproc screen { exec Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null; }
    trap "wineserver --kill || true; kill $screen_PID" EXIT
    read -r number <&"${screen[0]}"
    export DISPLAY=:$number

    # Wine's services start now, detached: started by the first test they would keep its output open.
    wineserver --persistent </dev/null &>/dev/null || true
    wine wineboot </dev/null &>/dev/null
    "$@"
)
