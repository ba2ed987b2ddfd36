#!/usr/bin/env bash
# Makes the sounds of the bombers, flies, tankers, queens, scarab shells, titans and ungoliants with
# sox, into data/audio/Bugs/. Run from anywhere: bash tools/creatures/make_sounds.sh
set -euo pipefail
out="$(cd "$(dirname "$0")/../.." && pwd)/data/audio/Bugs"
mkdir -p "$out"
fmt=(-r 22050 -c 1 -b 16)
s() { sox -n "${fmt[@]}" "$out/$1.wav" "${@:2}"; }

# A wet bubbling: low noise shaken by a fast tremolo.
s "Bomber Gurgle" synth 0.8 brownnoise synth 0.8 sine amod 9 lowpass 500 tremolo 14 80 fade 0.05 0.8 0.2 gain -3
# A hissing fuse that rises.
s "Bomber Fuse" synth 0.6 whitenoise highpass 2500 synth 0.6 sine amod 40 fade 0.02 0.6 0.1 gain -8
# The blast: a thump of low noise with a long tail.
s "Bomber Blast" synth 1.6 brownnoise lowpass 300 fade p 0 1.6 1.5 overdrive 20 gain -2
# Wings: a buzzing saw with a wobble.
s "Fly Buzz" synth 0.9 sawtooth 180 synth 0.9 sine fmod 170-190 lowpass 1800 tremolo 30 40 fade 0.1 0.9 0.2 gain -10
# A deep growl: two low saws beating, roughened.
s "Tanker Growl" synth 1.2 sawtooth 55 sawtooth 58 lowpass 400 overdrive 15 tremolo 7 60 fade 0.1 1.2 0.3 gain -6
s "Tanker Death" synth 2.0 sawtooth 70-35 lowpass 350 overdrive 10 fade 0.05 2.0 0.8 gain -5
# The queen's call: a wavering high moan over a low hum.
s "Queen Call" synth 1.8 sine 420-300 sine 110 tremolo 5 50 fade 0.3 1.8 0.6 gain -8
# The shell's burst: a sharp crack on top of a short boom.
s "Shell Burst" synth 1.0 pinknoise lowpass 1200 fade p 0 1.0 0.9 overdrive 12 gain -4
# The titan's roar: very low saws sliding down, heavily distorted.
s "Titan Roar" synth 2.5 sawtooth 48-30 sawtooth 50-33 lowpass 300 overdrive 25 reverb 40 fade 0.3 2.5 1.0 gain -4
# The ungoliant's shriek: a high screech with a rasp.
s "Ungoliant Shriek" synth 1.4 square 900-1400 whitenoise lowpass 3500 tremolo 22 50 fade 0.05 1.4 0.5 gain -14
