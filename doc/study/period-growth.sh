#!/usr/bin/env bash
# How the tail and the period of the stream grow with M: a sweep over 140 primes from 10,007 to
# 4,000,000, the other keys those of the test vector v1, a least-squares line through the
# logarithms (with its standard error and a bootstrap interval), and the log-log plot.
# Writes period-growth.jsonl (the sweep; run again, it goes on where it stopped),
# period-growth.tsv (M, tail, period), period-growth-fit.txt and ../period-growth.png.
# Usage: doc/study/period-growth.sh [path/to/morvathelin] [jobs]
# Needs python3 and gnuplot (scripts/install-deps gnuplot-nox), for this study only.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build/morvathelin}
jobs=${2:-6}
cd "$here"

"$bin" sweep --keys ../../tests/vectors/v1_b16_py8.key \
  --grid 'M=10007..4000000:primes:140' --steps 20000000000 --jobs "$jobs" \
  --out period-growth.jsonl

python3 - <<'PY'
import json, math, random

rows, missing = [], []
for line in open("period-growth.jsonl"):
    j = json.loads(line)
    cycle = j.get("analysis", {}).get("cycle")
    if cycle is None:
        missing.append(j["keys"]["M"])
    else:
        rows.append((j["keys"]["M"], cycle["tail"], cycle["period"]))
with open("period-growth.tsv", "w") as out:
    out.write("# M\ttail\tperiod\n")
    for m, tail, period in rows:
        out.write(f"{m}\t{tail}\t{period}\n")

def fit(points):
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    slope = sum((x - mx) * (y - my) for x, y in points) / sxx
    level = my - slope * mx
    rss = sum((y - level - slope * x) ** 2 for x, y in points)
    return slope, level, math.sqrt(rss / (n - 2) / sxx)

lines = []
for name, column in (("period", 2), ("tail", 1)):
    points = [(math.log10(r[0]), math.log10(r[column])) for r in rows if r[column] > 0]
    slope, level, se = fit(points)
    random.seed(1)
    boot = sorted(fit([random.choice(points) for _ in points])[0] for _ in range(2000))
    lines.append(f"{name}\t{slope:.3f}\t{se:.3f}\t{boot[50]:.3f}\t{boot[1949]:.3f}\t{level:.3f}")
with open("period-growth-fit.txt", "w") as out:
    out.write("# what\texponent\tstandard_error\tbootstrap_2.5%\tbootstrap_97.5%\tlog10_factor\n")
    out.write("\n".join(lines) + "\n")
    out.write(f"# {len(rows)} key sets with a cycle; none within the steps for M = {missing}\n")
print(open("period-growth-fit.txt").read(), end="")
PY

read -r _ p_slope p_se _ _ p_level < <(grep '^period' period-growth-fit.txt)
read -r _ t_slope t_se _ _ t_level < <(grep '^tail' period-growth-fit.txt)
gnuplot <<GP
set terminal pngcairo size 900,620 font ",12"
set output "../period-growth.png"
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set xlabel "M (140 primes; the other keys those of v1)"
set ylabel "steps"
set title "Tail and period of the stream against M"
set xrange [9000:4.5e6]
set key bottom right box opaque
set grid
plot "period-growth.tsv" using 1:3 with points pt 7 ps 0.7 lc rgb "#1f5fa8" title "period", \
     "period-growth.tsv" using 1:2 with points pt 6 ps 0.7 lc rgb "#c0392b" title "tail", \
     10**$p_level * x**$p_slope with lines lw 2 lc rgb "#1f5fa8" \
       title sprintf("period fit: M^{%.2f ± %.2f}", $p_slope, $p_se), \
     10**$t_level * x**$t_slope with lines lw 2 dt 2 lc rgb "#c0392b" \
       title sprintf("tail fit: M^{%.2f ± %.2f}", $t_slope, $t_se)
GP
