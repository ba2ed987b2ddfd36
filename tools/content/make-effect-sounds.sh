#!/usr/bin/env bash
# Makes the missile, explosion, beam, radar and notice sounds with sox (Debian package "sox") into
# data/audio/Effects/. Run from the repository root; the results are committed.
set -euo pipefail
out=data/audio/Effects
mkdir -p "$out"
# A rising whoosh: filtered noise swept up, fading out.
sox -n -r 22050 -c 1 "$out/Missile Launch.wav" synth 0.7 pinknoise synth 0.7 sine amod 6 \
  highpass 400 bend 0,600,0.5 fade q 0.02 0.7 0.4 gain -4
# Blasts: a noise burst over a low thump, longer and deeper for bigger ones.
sox -n -r 22050 -c 1 "$out/Explosion Small.wav" synth 0.6 brownnoise synth 0.6 sine mix 70 \
  lowpass 1800 fade q 0.005 0.6 0.5 gain -2
sox -n -r 22050 -c 1 "$out/Explosion Large.wav" synth 1.6 brownnoise synth 1.6 sine mix 45 \
  lowpass 900 reverb 40 fade q 0.005 1.6 1.3 gain -1
# The anti-missile beam: a buzzing electric hum.
sox -n -r 22050 -c 1 "$out/Beam.wav" synth 1.0 sawtooth 180 synth 1.0 sine fmod 35 \
  lowpass 2500 fade q 0.05 1.0 0.2 gain -10
# The radar alarm: two short high pips.
sox -n -r 22050 -c 1 "$out/Radar Alarm.wav" synth 0.12 square 1320 pad 0 0.08 repeat 1 \
  lowpass 4000 fade q 0.005 0.4 0.05 gain -12
# A side notice sliding in: a soft two-tone chime.
sox -n -r 22050 -c 1 "$out/Notice.wav" synth 0.18 sine 880 synth 0.18 sine mix 1320 \
  pad 0 0.02 fade q 0.005 0.2 0.12 gain -8
