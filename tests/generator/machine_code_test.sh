#!/usr/bin/env bash
# The generator's arithmetic is part of the file format, so the machine code of the program is
# checked: no fused multiply-add anywhere (every product and sum rounded on its own, in every
# compiled copy of a step loop), and on x86-64 the rounding instruction of SSE4.1 only inside the
# SSE4.1 copies of the step loops, each of which has it: the rest of the program must run on any
# x86-64, and a copy without it would mean the step was not compiled for SSE4.1 after all. An
# unoptimised build (second argument "unoptimised") calls the library's floor instead, in both
# copies, so there only the fused multiply-adds are looked for.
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
    # One line per function: its name, and whether it has a rounding instruction.
    summary=$(awk '
      /^[0-9a-f]+ <.*>:$/ { if (name != "") print found "\t" name; name = $0; found = 0; next }
      /[[:space:]]v?round[sp][sd][[:space:]]/ { found = 1 }
      END { if (name != "") print found "\t" name }' "$listing")
    if [ "$optimised" = optimised ] && ! grep -q 'stepLoopSse41<' <<<"$summary"; then
      echo "machine code: no SSE4.1 copy of a step loop in $binary" >&2
      status=1
    fi
    while IFS=$'\t' read -r found name; do
      # The step loops of runSteps, and the cycle search's loop of two generators stepped together.
      if [[ "$name" == *stepLoopSse41\<* || "$name" == *stepTogetherSse41\(* ]]; then
        if [ "$optimised" = optimised ] && [ "$found" = 0 ] && [[ "$name" != *"[clone .cold]"* ]]
        then
          echo "machine code: an SSE4.1 step loop without its rounding instruction: $name" >&2
          status=1
        fi
      elif [ "$found" = 1 ]; then
        echo "machine code: a rounding instruction outside the SSE4.1 step loops: $name" >&2
        status=1
      fi
    done <<<"$summary"
    ;;
esac
exit $status
