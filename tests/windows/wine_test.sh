#!/bin/bash
# Runs one test of the Windows binaries under Wine, on an X display of its own (Xvfb).
#
#   wine_test.sh program    <wine folder> <.exe> [arguments...]
#   wine_test.sh vst3-host  <wine folder> <host test .exe> <Plinkwell.vst3 DLL>
#   wine_test.sh standalone <wine folder> <Plinkwell.exe> <window tool .exe>
#
# The wine folder holds the Wine prefix and a private HOME; the prefix is made on first use.
# Every session gets an empty application-data folder, as every Linux test gets its own HOME,
# so that nothing an earlier run stored (a window scale, presets, the stand-alone's settings)
# reaches it. A wineserver keeps the display of the session that started it, and JUCE's
# display code crashes on a server left over from a display that is gone: so every session
# first waits for the prefix's wineserver to exit, runs Wine only while its own display is up,
# and lets the server finish before the display goes.
set -u

mode="${1:?usage: wine_test.sh program|vst3-host|standalone <wine folder> <program> [arguments...]}"
folder="${2:?wine folder}"
program="${3:?program}"

export WINEPREFIX="$folder/prefix"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="$folder/home"

waitForWineserver() {
    timeout 60 wineserver -w 2>/dev/null
    if [ $? -eq 124 ]; then
        echo "note: the prefix's wineserver did not exit within 60 s; ending it"
        wineserver -k 2>/dev/null
        timeout 30 wineserver -w 2>/dev/null
    fi
}

# Windows' name for a path of this machine: Wine maps drive Z: to the root.
windowsPath() {
    local path
    path="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
    printf 'Z:%s' "${path//\//\\}"
}

if [ "$mode" != "--inside-display" ]; then
    shift 3
    for tool in wine wineserver xvfb-run; do
        command -v "$tool" >/dev/null 2>&1 || {
            echo "FAIL: $tool is missing; run scripts/install-windows-deps"
            exit 1
        }
    done
    [ -f "$program" ] || { echo "FAIL: $program does not exist"; exit 1; }
    if [ "$mode" != program ]; then
        [ -f "${1:-}" ] || { echo "FAIL: ${1:-the second file} does not exist"; exit 1; }
    fi
    mkdir -p "$folder/home"
    # Wine takes only an absolute prefix.
    folder="$(cd "$folder" && pwd)"
    export WINEPREFIX="$folder/prefix" HOME="$folder/home"

    waitForWineserver
    timeout --kill-after=10 280 xvfb-run -a -s "-screen 0 1600x1000x24" \
        "$0" --inside-display "$mode" "$folder" "$program" "$@"
    status=$?
    # Normally already done inside the session; this only matters after a time-out.
    waitForWineserver
    [ $status -eq 124 ] && echo "FAIL: the Wine session did not finish within 280 s"
    exit $status
fi

# ------------------------------------------------------------------ inside the display
mode="$2"
folder="$3"
program="$4"
shift 4
export WINEPREFIX="$folder/prefix"

# A prefix made by another Wine version would be upgraded on first use, with a progress
# window: make a new one instead.
wine_version="$(wine --version 2>/dev/null)"
[ -n "$wine_version" ] || { echo "FAIL: wine --version says nothing"; exit 1; }
if [ ! -f "$WINEPREFIX/system.reg" ] || [ "$(cat "$folder/prefix-wine-version" 2>/dev/null)" != "$wine_version" ]; then
    echo "Creating the Wine prefix $WINEPREFIX ($wine_version)"
    rm -rf "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1
    # No audio driver: the tests need no sound card, whatever the machine has.
    wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d '' /f >/dev/null 2>&1
    # A crash prints its report to the log instead of waiting in a dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || { echo "FAIL: wineboot made no prefix at $WINEPREFIX"; exit 1; }
    echo "$wine_version" > "$folder/prefix-wine-version"
fi

appdata_unix="$folder/appdata"
appdata="$(windowsPath "$appdata_unix")"

finish() {
    wineserver -w
    rm -rf "$appdata_unix"
    exit "$1"
}

# The session's application-data folder: where the shell reports it (SHGetSpecialFolderPathW,
# which the instrument and JUCE ask) and what new processes find in %APPDATA%. Wine makes the
# folder again when one of its processes finds it missing, so it is emptied only once the
# registry names it.
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'
wine reg add "$shell_folders\User Shell Folders" /v AppData /t REG_EXPAND_SZ /d "$appdata" /f >/dev/null 2>&1 &&
    wine reg add "$shell_folders\Shell Folders" /v AppData /d "$appdata" /f >/dev/null 2>&1 &&
    wine reg add 'HKCU\Volatile Environment' /v APPDATA /d "$appdata" /f >/dev/null 2>&1 ||
    { echo "FAIL: could not point the prefix's application-data folder at $appdata"; finish 1; }
rm -rf "$appdata_unix" && mkdir -p "$appdata_unix/Corvessa/Plinkwell" ||
    { echo "FAIL: could not empty the application-data folder $appdata_unix"; finish 1; }
reported="$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')"
[ "$reported" = "$appdata" ] || { echo "FAIL: %APPDATA% is '$reported', not the session's $appdata"; finish 1; }

# The instrument's settings there switch its automatic update check off, so no test run
# under Wine sends a request.
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<PKW_SETTINGS autoUpdateCheck="0"/>\r\n' \
    > "$appdata_unix/Corvessa/Plinkwell/Settings.xml"

case "$mode" in
program)
    wine "$program" "$@"
    finish $?
    ;;

vst3-host)
    wine "$program" "$(windowsPath "$1")"
    finish $?
    ;;

standalone)
    tool="$1"
    log="$folder/standalone.log"

    fail() {
        echo "FAIL: $*"
        if [ -s "$log" ]; then
            echo "--- program output ---"
            cat "$log"
        fi
        [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
        wineserver -k
        finish 1
    }

    wine "$program" >"$log" 2>&1 &
    pid=$!

    # Up to 60 s for the main window, in short waits so that an early exit shows at once.
    shown=0
    for _ in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || fail "the program exited during start-up"
        if wine "$tool" wait Plinkwell 2; then
            shown=1
            break
        fi
    done
    [ $shown -eq 1 ] || fail "no window named Plinkwell within 60 s; windows: '$(wine "$tool" list | tr -d '\r')'"

    # A device error or any other dialog would show as a second window.
    sleep 3
    kill -0 "$pid" 2>/dev/null || fail "the program exited after showing its window"
    windows="$(wine "$tool" list | tr -d '\r')"
    [ "$windows" = "Plinkwell" ] || fail "expected only the Plinkwell window after 3 s, found: '${windows}'"

    # The editor redraws by itself: a click on the chord grid's "m7" key lights the key on the
    # screen, with nothing but the click asking for a repaint (the tool reads the screen, which
    # asks the window for nothing).
    read -r client_width client_height <<<"$(wine "$tool" size Plinkwell | tr -d '\r')"
    [ -n "${client_height:-}" ] || fail "could not read the size of the Plinkwell window"
    # A fresh data folder opens the editor at 1120 x 720 (scale 0.8), below JUCE's title bar with
    # equal borders left, right and below. "m7", the first key of the minor row, spans 72..104 x
    # 80..98 of it; the middle of the key is sampled.
    border=$(( (client_width - 1120) / 2 ))
    top=$(( client_height - 720 - border ))
    key=( $(( border + 76 )) $(( top + 82 )) 24 12 )
    # Unlit, the key is a grey keycap; lit, it takes the minor family's blue (0x5b9cf0).
    isLit() {
        local red green blue
        read -r red green blue <<<"$1"
        [ -n "${blue:-}" ] && [ $(( blue - red )) -ge 50 ]
    }
    before="$(wine "$tool" colour Plinkwell "${key[@]}" | tr -d '\r')"
    [ -n "$before" ] && ! isLit "$before" || fail "the m7 key is not shown unlit before the click (mean colour '$before')"
    wine "$tool" click Plinkwell $(( border + 88 )) $(( top + 89 )) || fail "could not click the m7 key"
    for _ in $(seq 10); do
        after="$(wine "$tool" colour Plinkwell "${key[@]}" | tr -d '\r')"
        isLit "$after" && break
        sleep 0.5
    done
    isLit "$after" || fail "the screen does not show the m7 key lit after a click (mean colour $before before, $after after)"

    # What the window's close button does.
    wine "$tool" close Plinkwell || fail "could not ask the Plinkwell window to close"

    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not quit within 30 s of closing its window"

    wait "$pid"
    status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"

    # The shell saves its settings file last when it quits: there is one only when the whole
    # shutdown ran.
    settings="$(find "$appdata_unix" -name Plinkwell.settings 2>/dev/null | head -n 1)"
    [ -n "$settings" ] || fail "no Plinkwell.settings in the session's application data after quitting"
    grep -q 'name="windowX"' "$settings" || fail "the settings file holds no window position"

    # The editor stored its scale beside the switched-off check: the program read that very file.
    instrument_settings="$appdata_unix/Corvessa/Plinkwell/Settings.xml"
    grep -q 'autoUpdateCheck="0"' "$instrument_settings" && grep -q 'uiScale=' "$instrument_settings" ||
        fail "the instrument's settings file lost its switched-off update check or got no scale"

    if grep -Eq 'Unhandled exception|page fault|JUCE Assertion|Leaked objects' "$log"; then
        fail "the program reported a crash, an assertion or leaks"
    fi

    echo "PASS: Plinkwell.exe started without an audio device, redrew a clicked key, kept running and quit cleanly"
    finish 0
    ;;

*)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
