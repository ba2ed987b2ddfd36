#!/usr/bin/env bash
# The module order holds by construction: with the include flags of the physics library, its own and
# core's headers compile, and a header of a module above it (resources) or of the game is not found.
set -u
cxx="$1"
shift
# The system folder stays where the compiler puts it, after its own headers.
flags=()
for f in "$@"; do [ "$f" = "-I/usr/include" ] || flags+=("$f"); done
compile() { printf '%s\n' "$1" | "$cxx" -std=c++20 -fsyntax-only "${flags[@]}" -x c++ - 2>&1; }
fail=0

if ! out=$(compile '#include "engine/physics/Collider.h"
#include "engine/core/Layers.h"'); then
  echo "FAIL: physics cannot include its own or core's headers: $out"; fail=1
fi
for header in engine/resources/Resources.h engine/ui/Canvas.h game/core/manager/Manager.h; do
  out=$(compile "#include \"$header\"") && { echo "FAIL: physics sees $header"; fail=1; continue; }
  grep -q "$header: No such file" <<<"$out" || { echo "FAIL: $header: unexpected error: $out"; fail=1; }
done
exit $fail
