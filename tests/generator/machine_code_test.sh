#!/usr/bin/env bash
# The generator's arithmetic is part of the file format, so the machine code of the program is
# checked: no fused multiply-add anywhere (every product and sum rounded on its own, in every
# compiled copy of a step loop, the AVX2 ones above all, on whose CPUs FMA is always at hand), and
# on x86-64 rounding instructions only inside the dispatched copies of the step loops, each of
# which has its own kind: the SSE4.1 copies roundsd and the AVX2 copies vroundsd, never the other.
# The rest of the program must run on any x86-64, and a copy without its instruction would mean the
# step was not compiled for that path after all. An unoptimised build (second argument
# "unoptimised") calls the library's floor instead, in every copy, so there only the fused
# multiply-adds and the rounding instructions outside the dispatched copies are looked for.
set -euo pipefail
binary=$1
optimised=${2:-optimised}
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
objdump -d -C --no-show-raw-insn "$binary" >"$listing"

status=0
fused='[[:space:]](vfn?m(add|sub)[0-9a-z]*|vfm(addsub|subadd)[0-9a-z]*|fn?m(add|sub)|fml[as])[[:space:]]'
if grep -Eq "$fused" "$listing"; then
  echo "machine code: fused multiply-add in $binary:" >&2
  grep -E "$fused" "$listing" | head -5 >&2
  status=1
fi

case $(uname -m) in
  x86_64)
    # One line per function: whether it has the legacy rounding instruction, whether it has the
    # VEX one, and its name.
    summary=$(awk '
      function flush() { if (name != "") print legacy "\t" vex "\t" name }
      /^[0-9a-f]+ <.*>:$/ { flush(); name = $0; legacy = 0; vex = 0; next }
      /[[:space:]]round[sp][sd][[:space:]]/ { legacy = 1 }
      /[[:space:]]vround[sp][sd][[:space:]]/ { vex = 1 }
      END { flush() }' "$listing")
    if [ "$optimised" = optimised ]; then
      for copy in Sse41 Avx2; do
        if ! grep -q "stepLoop$copy<" <<<"$summary"; then
          echo "machine code: no $copy copy of a step loop in $binary" >&2
          status=1
        fi
      done
    fi
    while IFS=$'\t' read -r legacy vex name; do
      # Which instruction the function must have (own), and which it must not (other). The
      # cycle search's loop of two generators stepped together has an SSE4.1 copy too, and so has
      # the sensitivity's.
      case $name in
        *stepLoopSse41\<* | *stepTogetherSse41\(* | *stepUntilApartSse41\(*)
          own=$legacy other=$vex ;;
        *stepLoopAvx2\<*) own=$vex other=$legacy ;;
        *) own=none other=$((legacy | vex)) ;;
      esac
      if [ "$other" = 1 ]; then
        echo "machine code: a rounding instruction that does not belong there: $name" >&2
        status=1
      elif [ "$own" = 0 ] && [ "$optimised" = optimised ] && [[ "$name" != *"[clone .cold]"* ]]
      then
        echo "machine code: a dispatched step loop without its rounding instruction: $name" >&2
        status=1
      fi
    done <<<"$summary"
    ;;
esac
exit $status
