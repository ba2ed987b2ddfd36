#!/usr/bin/env bash
# Makes the elite creatures' and the orbital strike's sounds with sox (Debian package "sox"), 16 kHz
# mono like the game's other effects. Run from the repository root: bash tools/sounds/elites.sh
set -euo pipefail
bugs=data/audio/Bugs
fx=data/audio/Effects
mkdir -p "$bugs" "$fx"
opts=(-r 16000 -c 1 -b 16)

# Two low growls for the ambient rumble of a living elite.
sox -n "${opts[@]}" "$bugs/Elite Rumble 1.wav" synth 1.8 brownnoise synth 1.8 sine amod 9 \
    lowpass 260 gain -n -3 fade q 0.2 1.8 0.6
sox -n "${opts[@]}" "$bugs/Elite Rumble 2.wav" synth 2.2 brownnoise synth 2.2 sine amod 5 \
    lowpass 180 overdrive 8 gain -n -4 fade q 0.3 2.2 0.8
# Its strike: a heavy swish ending in a thump.
sox -n "${opts[@]}" "$bugs/Elite Strike.wav" synth 0.6 pinknoise bandpass 500 300 \
    synth 0.6 sine fmod 120-40 gain -n -3 fade q 0.02 0.6 0.3
# Its death: a long falling roar.
sox -n "${opts[@]}" "$bugs/Elite Death.wav" synth 2.8 sawtooth 140-35 synth 2.8 brownnoise mix \
    lowpass 900 overdrive 10 gain -n -2 fade q 0.05 2.8 1.4
# A weak spot bursting: a wet pop.
sox -n "${opts[@]}" "$bugs/Weak Spot Burst.wav" synth 0.35 whitenoise bandpass 1400 800 \
    synth 0.35 sine fmod 700-150 gain -n -2 fade q 0.005 0.35 0.25
# The strike: a crack as the beam comes down, then its hum for as long as it stands.
sox -n "${opts[@]}" "$fx/Laser Strike.wav" synth 2.5 whitenoise synth 2.5 sine fmod 2400-80 \
    overdrive 15 lowpass 5000 gain -n -1 fade q 0.003 2.5 2.0
sox -n "${opts[@]}" "$fx/Laser Hum.wav" synth 2.0 sine 110 synth 2.0 sine amod 220 \
    synth 2.0 square amod 7 lowpass 1200 gain -n -8
