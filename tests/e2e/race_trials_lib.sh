# Races against the key file, for tests/e2e/output_edges_test.sh (short) and scripts/crash-trials
# (at length): a name in the output's folder swapped in a loop between a device node and a link
# to the key file while runs of the program write to it, and every descriptor form that can reach
# the key file. Sourced after lib.sh ($BIN, fail). Device nodes are made in the race's own folder.

# Swaps NAME between hard links of DIR/null (a null device made there) and links to KEY, renamed
# over it in turn, until killed.
race_swapper() {
  local dir=$1 name=$2 key=$3
  exec perl -e '
    my ($dir, $name, $key) = @ARGV;
    while (1) {
      link("$dir/null", "$dir/next"); rename("$dir/next", $name);
      symlink($key, "$dir/next"); rename("$dir/next", $name);
    }' "$dir" "$name" "$key"
}

# RUNS runs of FORM ("one-file" or "many-file") encrypting DIR/p.txt with KEY while the output's
# name is swapped; fails unless KEY still holds what SAVED holds. Needs root for the device node.
race_trial() {
  local form=$1 runs=$2 dir=$3 key=$4 saved=$5 swapper run target
  mkdir -p "$dir/od"
  [ -e "$dir/null" ] || mknod "$dir/null" c 1 3
  [ -e "$dir/p.txt" ] || cp "$VECTORS/v1_b16_py8.plain" "$dir/p.txt"
  case $form in
    one-file) target=$dir/out ;;
    many-file) target=$dir/od/p.txt.enc ;;
  esac
  race_swapper "$dir" "$target" "$key" &
  swapper=$!
  for ((run = 0; run < runs; run++)); do
    if [ "$form" = one-file ]; then
      "$BIN" encrypt -k "$key" "$dir/p.txt" "$target" 2>/dev/null || true
    else
      "$BIN" encrypt -k "$key" -o "$dir/od" -w "$dir/p.txt" 2>/dev/null || true
    fi
    cmp -s "$key" "$saved" || break
  done
  kill "$swapper"
  wait "$swapper" 2>/dev/null || true
  cmp -s "$key" "$saved" || { echo "$form: the key file was written at run $((run + 1)) of $runs"; return 1; }
}

# Every descriptor form that names KEY (given as a redirection or a /proc or /dev/fd name) as the
# output of every subcommand that reads it: each must fail, name the key file, and leave it as
# SAVED holds it. Prints the forms tried, one a line, and fails at the first that is not refused.
descriptor_trials() {
  local key=$1 saved=$2 input=$3 err=$4 how got
  local -a runs=(
    "encrypt -k $key $input /proc/self/fd/3 3>>$key"
    "encrypt -k $key $input /dev/fd/3 3<>$key"
    "encrypt -k $key $input - 1<>$key"
    "encrypt -k $key $input - 1>>$key"
    "decrypt -k $key --force $input /dev/stdout 1<>$key"
    "stream -k $key --count 3 - 1>>$key"
    "stream -k $key --count 3 /proc/self/fd/1 1<>$key"
    "plot -k $key --section 1 --values 10 - 1<>$key"
    "check -k $key --iterations 10 1<>$key"
    "analyze -k $key --steps 1000 1>>$key"
    "analyze -k $key --steps 1000 --json 1<>$key"
  )
  for how in "${runs[@]}"; do
    set +e
    eval "\"\$BIN\" $how" 2>"$err" </dev/null
    got=$?
    set -e
    echo "$how"
    [ "$got" -eq 1 ] && grep -q 'is the key file' "$err" && cmp -s "$key" "$saved" ||
      { echo "not refused (status $got): $(cat "$err")"; return 1; }
  done
}
