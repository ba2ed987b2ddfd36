#!/usr/bin/env bash
# Makes the pirate machines' sounds with sox into data/audio/Pirates/. Run from anywhere.
set -euo pipefail
out="$(cd "$(dirname "$0")/../.." && pwd)/data/audio/Pirates"
mkdir -p "$out"
r=22050
# A machine bursting: a noise blast with a low thump, falling away.
sox -n -r $r -c 1 "$out/Machine Crash.wav" synth 1.6 brownnoise synth 1.6 sine mix 55 \
    fade q 0.01 1.6 1.4 gain -n -2
# A rock bursting: sharp crack then rumble.
sox -n -r $r -c 1 "$out/Rock Burst.wav" synth 1.2 whitenoise lowpass 900 fade q 0.002 1.2 1.1 \
    overdrive 8 gain -n -2
# The bio-mechanic's murmurs: a warbling low drone, and a grinding one.
sox -n -r $r -c 1 "$out/Bio Murmur 1.wav" synth 1.1 sine 70 tremolo 6 80 fade q 0.1 1.1 0.3 gain -n -4
sox -n -r $r -c 1 "$out/Bio Murmur 2.wav" synth 0.9 sawtooth 48 lowpass 400 tremolo 11 60 fade q 0.1 0.9 0.3 \
    gain -n -4
# Its death: a descending electric wail.
sox -n -r $r -c 1 "$out/Bio Die.wav" synth 2.0 square 400-60 lowpass 1500 tremolo 18 50 fade q 0.01 2.0 0.8 \
    gain -n -3
# A machine arriving on the field.
sox -n -r $r -c 1 "$out/Warp In.wav" synth 0.8 pinknoise synth 0.8 sine mix 200-900 fade q 0.05 0.8 0.4 \
    gain -n -6
