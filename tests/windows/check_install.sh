#!/bin/bash
# Installs the Windows build into a scratch prefix and checks the layout Windows hosts expect:
# <prefix>/VST3/Plinkwell.vst3/Contents/x86_64-win/Plinkwell.vst3 (the prefix standing for
# "C:\Program Files\Common Files"), and the stand-alone program in <prefix>/bin.
#
# Usage: check_install.sh <cmake> <build folder> <scratch prefix>
set -u
cmake="$1"
build="$2"
prefix="$3"

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install failed"; exit 1; }

status=0
expect() {
    if [ -f "$prefix/$1" ]; then
        echo "PASS: installed $1"
    else
        echo "FAIL: no $1 in the installed tree"
        status=1
    fi
}
expect VST3/Plinkwell.vst3/Contents/x86_64-win/Plinkwell.vst3
expect bin/Plinkwell.exe

# Nothing else belongs inside the bundle's binary folder.
extra="$(find "$prefix/VST3/Plinkwell.vst3/Contents/x86_64-win" -mindepth 1 ! -name Plinkwell.vst3 2>/dev/null)"
[ -z "$extra" ] || { echo "FAIL: unexpected files in the bundle: $extra"; status=1; }

rm -rf "$prefix"
exit $status
