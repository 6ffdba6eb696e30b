#!/bin/bash
# Checks that Windows binaries import only DLLs that every Windows x64 installation has, so that
# nothing (no MinGW C++ runtime, no zlib or libpng DLL) has to ship beside them.
#
# Usage: check_imports.sh <objdump for the target> <binary>...
set -u
objdump="$1"
shift

# Windows' own DLLs that the binaries may use; anything else needs a look before it is allowed.
system_dlls="advapi32 bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 dbghelp dwmapi dwrite dxgi gdi32
    imm32 iphlpapi kernel32 msvcrt ntdll ole32 oleaut32 opengl32 psapi rpcrt4 setupapi shell32 shlwapi
    user32 usp10 uxtheme version winhttp wininet winmm ws2_32 wsock32"
system_dlls=" $(echo $system_dlls) "

status=0
for binary in "$@"; do
    imports="$("$objdump" -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: *//p' | tr 'A-Z' 'a-z')"
    if [ -z "$imports" ]; then
        echo "FAIL: $binary: no imports found (not a Windows binary?)"
        status=1
        continue
    fi
    clean=1
    for dll in $imports; do
        case "$system_dlls" in
            *" ${dll%.dll} "*) ;;
            *) echo "FAIL: $binary imports $dll, which is not a Windows system DLL"; clean=0; status=1 ;;
        esac
    done
    [ $clean -eq 1 ] && echo "PASS: $(basename "$binary") imports only Windows system DLLs: $(echo $imports)"
done
exit $status
