#!/usr/bin/env bash
# What a start of the program costs, as whole processes beside /bin/true on this machine: the
# wall time of each run from spawn to reaped, and the page faults the kernel counted for it
# (getrusage of the child, minor and major). The two commands run in turn, A B A B ..., and the
# ratio is the median of the pair by pair ratios, so that a load that comes and goes falls on
# both alike.
#
#   --version                               vs /bin/true     goal: at most 1.05 x
#   --help                                  vs /bin/true     (the same start, a page more text)
#   one 10,000-byte encrypt, stdin to stdout vs /bin/true     (the start beside a whole run)
#
# Beside them, the same for a C program that writes one line (libc only) and for one also linked
# with the maths library, which tell what the loader alone costs for a second library here; and
# for a C++ program that writes its line from a std::string and may throw, linked as the program
# is (its own copy of the C++ library, lld where there is one): what the C++ library's own start
# (its emergency exception pool, its error categories) costs before any of the program's.
#
# How a binary came to be in the page cache counts too: one written through a shared mapping (lld's
# default) is held there as single pages, and each start maps them in more and slower steps than
# for one written with write(2) or read back from the disk, as /bin/true is: 4 % of a --version
# here. The program and the C++ reference are linked with --no-mmap-output-file for that reason
# (CMakeLists.txt); a copy made with cp starts as fast.
#
# Usage: bench/start_up.sh [BUILD [OTHER]]   (BUILD: an optimised build, default build/; OTHER:
# a second one, such as a build of the branch a change starts from, which the three runs are then
# also paired against, side by side). RUNS sets the pairs per figure (default 1500). Not part of
# the tests: the figures are a machine's, not a pass or a fail. What each run loads and maps can be read with `ldd BUILD/morvathelin` and
# `LD_DEBUG=libs BUILD/morvathelin --version`.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
other=${2:+$(cd "$2" && pwd)}
runs=${RUNS:-1500}
program=$build/morvathelin
[ -x "$program" ] || { echo "start_up: no $program" >&2; exit 1; }
command -v python3 >/dev/null || { echo "start_up: needs python3" >&2; exit 1; }
command -v cc >/dev/null || { echo "start_up: needs a C compiler (cc)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
key=$top/tests/vectors/v3_b100_pn8.key
python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 131 + 3) % 256 for i in range(10000)))' \
  >"$work/plain"

printf '#include <unistd.h>\nint main(void) { return write(1, "line\\n", 5) == 5 ? 0 : 1; }\n' \
  >"$work/line.c"
cc -O2 "$work/line.c" -o "$work/c_line"
cc -O2 "$work/line.c" -o "$work/c_line_libm" -Wl,--no-as-needed -lm
cat >"$work/line.cpp" <<'EOF'
#include <unistd.h>
#include <stdexcept>
#include <string>
int main(int argc, char**) {
  const std::string line = "line\n";
  if (argc > 1) throw std::runtime_error("no arguments");
  return write(1, line.data(), line.size()) == 5 ? 0 : 1;
}
EOF
cpp_flags=(-O2 -static-libstdc++ -static-libgcc -Wl,--as-needed -Wl,--gc-sections)
c++ "${cpp_flags[@]}" -fuse-ld=lld -Wl,--no-mmap-output-file "$work/line.cpp" -o "$work/cpp_line" \
  2>/dev/null ||
  c++ "${cpp_flags[@]}" "$work/line.cpp" -o "$work/cpp_line"

cat >"$work/pairs.py" <<'EOF'
import os, statistics, sys, time

def run(argv, stdin_path):
    source = os.open(stdin_path, os.O_RDONLY)
    sink = os.open(os.devnull, os.O_WRONLY)
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, source, 0),
                                       (os.POSIX_SPAWN_DUP2, sink, 1)])
    _, status, usage = os.wait4(pid, 0)
    took = time.perf_counter_ns() - start
    os.close(source)
    os.close(sink)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit("start_up: %s did not succeed" % " ".join(argv))
    return took, usage.ru_minflt + usage.ru_majflt

label, runs, a, b, stdin_path = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), \
    sys.argv[4].split(), sys.argv[5]
for _ in range(max(runs // 50, 5)):
    run(a, stdin_path)
    run(b, stdin_path)
times_a, times_b, faults_a, faults_b = [], [], [], []
for _ in range(runs):
    took, faults = run(a, stdin_path)
    times_a.append(took)
    faults_a.append(faults)
    took, faults = run(b, stdin_path)
    times_b.append(took)
    faults_b.append(faults)
ratios = sorted(x / y for x, y in zip(times_a, times_b))
quarter = len(ratios) // 4
print("%-34s %6.3f (%5.3f-%5.3f) %8.0f %8.0f %7d %7d" % (
    label, statistics.median(ratios), ratios[quarter], ratios[-1 - quarter],
    statistics.median(times_a) / 1e3, statistics.median(times_b) / 1e3,
    statistics.median(faults_a), statistics.median(faults_b)))
EOF

pair() {
  python3 "$work/pairs.py" "$1" "$runs" "$2" "$3" "${4:-/dev/null}"
}
echo "$runs pairs each; ratio: median of A/B (middle half); times in microseconds (medians);"
echo "faults: page faults per run (medians)"
printf '%-34s %6s %13s %8s %8s %7s %7s\n' figure ratio "" "A us" "B us" "A flt" "B flt"
pair "--version / true" "$program --version" /bin/true
pair "--help / true" "$program --help" /bin/true
pair "encrypt 10 KB, stdin>stdout / true" "$program encrypt -k $key - -" /bin/true "$work/plain"
if [ -n "$other" ]; then
  [ -x "$other/morvathelin" ] || { echo "start_up: no $other/morvathelin" >&2; exit 1; }
  pair "--version / other" "$program --version" "$other/morvathelin --version"
  pair "--help / other" "$program --help" "$other/morvathelin --help"
  pair "encrypt 10 KB / other" "$program encrypt -k $key - -" \
    "$other/morvathelin encrypt -k $key - -" "$work/plain"
fi
pair "C, libc only / true" "$work/c_line" /bin/true
pair "C, libc and libm / true" "$work/c_line_libm" /bin/true
pair "C++, its own C++ library / true" "$work/cpp_line" /bin/true
echo "libraries loaded by --version: $(LD_DEBUG=libs "$program" --version 2>&1 >/dev/null |
  sed -n 's/.*calling init: //p' | xargs -n1 basename | tr '\n' ' ')"
