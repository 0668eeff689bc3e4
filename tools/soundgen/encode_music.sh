#!/usr/bin/env bash
# After tethered_soundgen: the music tracks become Ogg Vorbis (the browser's download and a
# phone's package stay small); the effects stay WAV. Needs oggenc (Debian's vorbis-tools).
#   tools/soundgen/encode_music.sh [sounds-dir]   (default: assets/sounds)
set -euo pipefail
dir=${1:-"$(dirname "$0")/../../assets/sounds"}
command -v oggenc >/dev/null || { echo "encode_music.sh: needs oggenc (apt-get install vorbis-tools)" >&2; exit 1; }
for track in menu_music level_music_sky level_music_heat; do
  [ -f "$dir/$track.wav" ] || { echo "encode_music.sh: no $dir/$track.wav (run tethered_soundgen)" >&2; exit 1; }
  # Quality 2 at 22.05 kHz mono: about 40 kbit/s, and the loop's seam survives it (sounds_test).
  oggenc -Q -q 2 -o "$dir/$track.ogg" "$dir/$track.wav"
  rm "$dir/$track.wav"
  echo "$track.ogg $(stat -c %s "$dir/$track.ogg") bytes"
done
