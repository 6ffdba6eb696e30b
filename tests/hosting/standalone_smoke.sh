#!/bin/bash
# Starts the stand-alone program under Xvfb with no audio device, checks that it comes up with
# its one window and keeps running, then asks it to quit and checks that it shut down cleanly.
# Then it runs the program twice more, closing it by its window's close button, which saves the
# processor's state: once untouched and once after a click on a gate step of the sequencer, and
# checks that exactly that step changed in the saved state.
#
# Usage: standalone_smoke.sh <path to the stand-alone program>
#
# JUCE 7.0.5's stand-alone shell quits through its message loop on SIGINT; SIGTERM is left at
# the default action and kills it without running the shutdown, so SIGINT is the clean request.
set -u

if [ "${1:-}" != "--inside-display" ]; then
    app="${1:?usage: standalone_smoke.sh <stand-alone program>}"
    [ -x "$app" ] || { echo "FAIL: $app is not an executable"; exit 1; }

    work="$(mktemp -d /tmp/plinkwell-standalone-XXXXXX)"
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/home"

    # The instrument's settings switch its automatic update check off: the run sends no request.
    data="$work/home/.config/Corvessa/Plinkwell"
    mkdir -p "$data"
    printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<PKW_SETTINGS autoUpdateCheck="0"/>\r\n' > "$data/Settings.xml"

    # An empty ALSA configuration defines no PCM or control devices, so the program finds no
    # audio or MIDI device even on a machine that has a sound card.
    : > "$work/alsa.conf"

    HOME="$work/home" ALSA_CONFIG_PATH="$work/alsa.conf" \
        timeout --kill-after=5 170 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside-display "$app" "$work"
    exit $?
fi

app="$2"
work="$3"
log="$work/program.log"
settings="$HOME/.config/Plinkwell.settings"

fail() {
    echo "FAIL: $*"
    if [ -s "$log" ]; then
        echo "--- program output ---"
        cat "$log"
    fi
    [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
    exit 1
}

# Waits until the panel is drawn: the header's title plate (canvas 200, 30) is lighter than an
# empty window. A slow machine (or a sanitized build) may take a while over the first paint.
waitForPanel() {
    local brightness=0
    for _ in $(seq 40); do
        # A window that is not mapped yet cannot be captured: that counts as not drawn yet.
        if import -window "$window_id" "$work/window.png" 2>/dev/null; then
            brightness="$(convert "$work/window.png" -crop 1x1+164+54 -colorspace Gray -format '%[fx:int(255*p{0,0})]' info:)"
            [ "${brightness:-0}" -gt 8 ] && return 0
        fi
        sleep 0.5
    done
    fail "the panel was not drawn within 20 s (header pixel brightness ${brightness:-none})"
}

# True once the program has exited, waiting at most the given number of tenths of a second.
exitsWithin() {
    for _ in $(seq "$1"); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    ! kill -0 "$pid" 2>/dev/null
}

# Collects the exited program's status, which must be 0, and reads its output for a crash, a
# failed assertion or leaks.
checkCleanExit() {
    wait "$pid"
    status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "exit status $status $1 (above 128 means killed by signal $((status - 128)))"
    if grep -Eq 'Segmentation fault|Aborted|terminate called|JUCE Assertion|Leaked objects' "$log"; then
        fail "the program reported a crash, an assertion or leaks"
    fi
}

namedTopLevelWindows() {
    xwininfo -root -children | sed -n 's/^ *0x[0-9a-f]* "\(.*\)": .*/\1/p'
}

"$app" >"$log" 2>&1 &
pid=$!

# Wait up to 20 s for the main window.
windows=""
for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || fail "the program exited during start-up"
    windows="$(namedTopLevelWindows)"
    [ -n "$windows" ] && break
    sleep 0.1
done

[ "$windows" = "Plinkwell" ] || fail "expected one window named Plinkwell, found: '${windows}'"

# The window holds the instrument's own panel at its opening scale of 0.8, 1120 x 720, inside
# JUCE's own window frame: a 4-pixel border all round and a 26-pixel title bar.
sleep 1
window_id="$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Plinkwell": .*/\1/p' | head -n 1)"
geometry="$(xwininfo -id "$window_id")"
width="$(sed -n 's/^ *Width: //p' <<<"$geometry")"
height="$(sed -n 's/^ *Height: //p' <<<"$geometry")"
[ "$((width - 8))" = "1120" ] && [ "$((height - 34))" = "720" ] ||
    fail "window of $width x $height, expected the 1120 x 720 panel in JUCE's frame (1128 x 754)"

waitForPanel

# A device error or any other dialog would show as a second window.
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program exited after showing its window"
windows="$(namedTopLevelWindows)"
[ "$windows" = "Plinkwell" ] || fail "expected only the Plinkwell window after 3 s, found: '${windows}'"

kill -INT "$pid"
exitsWithin 200 || fail "the program did not quit within 20 s of SIGINT"
checkCleanExit "after SIGINT"

# The shell writes its window position while its window is deleted and saves the settings file
# last; finding both shows that the whole shutdown ran.
[ -f "$settings" ] || fail "no settings file at $settings after quitting"
grep -q 'name="windowX"' "$settings" || fail "the settings file holds no window position"

# The editor stored its scale beside the switched-off check: the program read that very file.
instrument_settings="$HOME/.config/Corvessa/Plinkwell/Settings.xml"
grep -q 'autoUpdateCheck="0"' "$instrument_settings" && grep -q 'uiScale=' "$instrument_settings" ||
    fail "the instrument's settings file lost its switched-off update check or got no scale"

# The steps lane of the state saved in the settings file. The shell stores the state as JUCE's own
# base64 ("size.chars", six bits per character, least significant first) of the binary XML block,
# in which the pattern is a one-line JSON property.
savedGates() {
    sed -n 's/.*name="filterState" val="\([^"]*\)".*/\1/p' "$settings" | LC_ALL=C awk '
    BEGIN { table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+" }
    {
        s = substr($0, index($0, ".") + 1); acc = 0; bits = 0; scale = 1
        for (i = 1; i <= length(s); i++) {
            v = index(table, substr(s, i, 1)) - 1
            if (v < 0) continue
            acc += v * scale; scale *= 64; bits += 6
            while (bits >= 8) {
                b = acc % 256; acc = int(acc / 256); scale /= 256; bits -= 8
                if (b >= 32 && b < 127) printf "%c", b
            }
        }
    }' | sed -n 's/.*&quot;steps&quot;: {&quot;len&quot;: [0-9]*, &quot;v&quot;: \[\([^]]*\)\].*/\1/p'
}

startProgram() {
    "$app" >"$log" 2>&1 &
    pid=$!
    window_id=""
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || fail "the program exited during start-up"
        window_id="$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Plinkwell": .*/\1/p' | head -n 1)"
        [ -n "$window_id" ] && break
        sleep 0.1
    done
    [ -n "$window_id" ] || fail "no Plinkwell window"
    waitForPanel
}

# The close button sits at the right end of JUCE's 26-pixel title bar. Under a sanitizer on a loaded
# machine, JUCE's title-bar button now and then drops a synthetic click: the program sits idle in
# its message loop with the button drawn hovered, and a second click closes it. So a click that
# goes unanswered for 10 s gets one more; a program that answers neither still fails.
closeByButton() {
    local attempt
    for attempt in 1 2; do
        xdotool mousemove --window "$window_id" $((width - 20)) 14 click 1
        exitsWithin 100 && break
        echo "the close button's click $attempt went unanswered for 10 s"
    done
    exitsWithin 0 || fail "the program did not quit within 20 s of two clicks on its close button"
    checkCleanExit "after the close button"
}

startProgram
closeByButton
before="$(savedGates)"
[ -n "$before" ] || fail "no pattern in the state saved at the close button"

# Gate step 2 of the sequencer: canvas (272, 456), the panel at 0.8 inside the 4-pixel border and
# under the 26-pixel title bar.
startProgram
xdotool mousemove --window "$window_id" $((4 + 272 * 8 / 10)) $((26 + 456 * 8 / 10)) click 1
sleep 0.5
closeByButton
after="$(savedGates)"

expected="$(awk -F', ' '{ $2 = ($2 == "1.0") ? "0.0" : "1.0"; print }' OFS=', ' <<<"$before")"
[ "$after" = "$expected" ] ||
    fail "the click on gate step 2 did not reach the saved state: before [$before], after [$after]"

echo "PASS: started without an audio device, kept running and quit cleanly; a gate clicked on the sequencer reached the saved state"
exit 0
