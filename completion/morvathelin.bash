# Bash completion for morvathelin: its subcommands, their options (the long forms; the short ones
# are read as given) and the values those take, and file names where the command expects a file.
# Needs nothing but bash itself.

# The options of each subcommand ("" for the program without one); every subcommand takes --help.
_morvathelin_options() {
  case $1 in
    encrypt) echo "--keys --force --message --pad --out-dir --jobs --overwrite --quiet --verbose --help" ;;
    decrypt) echo "--keys --force --out-dir --jobs --overwrite --quiet --verbose --help" ;;
    info) echo "--json --strict --help" ;;
    check) echo "--keys --iterations --help" ;;
    analyze) echo "--keys --steps --sensitivity --json --help" ;;
    keygen) echo "--block-size --bits --printable --comment --steps --overwrite --help" ;;
    plot) echo "--keys --section --values --fit --overwrite --help" ;;
    orbit) echo "--keys --sweep --of --columns --rows --skip --steps --jobs --overwrite --help" ;;
    stream) echo "--keys --count --integers --paginate --overwrite --help" ;;
    "") echo "--drive --help --version" ;;
  esac
}

_morvathelin_subcommands="encrypt decrypt info check analyze keygen plot orbit stream help"

# The long form of an option word as given: "-k" is --keys, "--keys=k.key" is --keys.
_morvathelin_long() {
  case $1 in
    -k) echo --keys ;;
    -o) echo --out-dir ;;
    -j) echo --jobs ;;
    -f) echo --force ;;
    -w) echo --overwrite ;;
    -q) echo --quiet ;;
    -v) echo --verbose ;;
    -h) echo --help ;;
    *) echo "${1%%=*}" ;;
  esac
}

# Whether the option word takes the next word as its value.
_morvathelin_takes_value() {
  [[ $1 == *=* ]] && return 1
  case $(_morvathelin_long "$1") in
    --keys | --message | --out-dir | --jobs | --iterations | --section | --values | --count | \
      --integers | --drive | --steps | --block-size | --bits | --printable | --comment | \
      --sensitivity) return 0 ;;
    --sweep | --of | --columns | --rows | --skip) return 0 ;;
  esac
  return 1
}

# Adds the names of files (or of directories only, with -d) starting with $2 to the replies.
_morvathelin_add_paths() {
  local kind=$1 prefix=$2 name
  compopt -o filenames 2>/dev/null || true
  while IFS= read -r name; do
    COMPREPLY+=("$name")
  done < <(compgen "$kind" -- "$prefix")
}

# The words (blank-separated) that start with the prefix.
_morvathelin_words() {
  mapfile -t COMPREPLY < <(compgen -W "$1" -- "$2")
}

_morvathelin() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  # --drive L=DIR: the directory after the "=", which bash may or may not split off as a word of
  # its own (it does when "=" is in COMP_WORDBREAKS).
  if [[ $COMP_CWORD -ge 3 && $prev == "=" && ${COMP_WORDS[COMP_CWORD - 3]} == --drive ]]; then
    _morvathelin_add_paths -d "$cur"
    return
  fi
  if [[ $cur == "=" && ${COMP_WORDS[COMP_CWORD - 2]} == --drive ]]; then
    local dir
    while IFS= read -r dir; do COMPREPLY+=("=$dir"); done < <(compgen -d)
    compopt -o filenames -o nospace 2>/dev/null || true
    return
  fi
  if [[ $prev == --drive ]]; then
    if [[ $cur == [A-Za-z]=* ]]; then
      local dir
      while IFS= read -r dir; do
        COMPREPLY+=("${cur:0:2}$dir")
      done < <(compgen -d -- "${cur:2}")
      compopt -o filenames 2>/dev/null || true
    fi
    return
  fi

  if [[ $COMP_CWORD -eq 1 ]]; then
    if [[ $cur == -* ]]; then
      _morvathelin_words "$(_morvathelin_options "")" "$cur"
    else
      _morvathelin_words "$_morvathelin_subcommands" "$cur"
    fi
    return
  fi

  # Without a subcommand only more drives may follow a --drive; nothing follows --help.
  if [[ ${COMP_WORDS[1]} == -* ]]; then
    if [[ ${COMP_WORDS[1]} == --drive && $cur == -* ]]; then
      _morvathelin_words "--drive" "$cur"
    fi
    return
  fi
  local sub=${COMP_WORDS[1]}

  # help takes the name of a subcommand, once (or --help).
  if [[ $sub == help ]]; then
    if [[ $COMP_CWORD -eq 2 && $cur == -* ]]; then
      _morvathelin_words "--help" "$cur"
    elif [[ $COMP_CWORD -eq 2 ]]; then
      _morvathelin_words "$_morvathelin_subcommands" "$cur"
    fi
    return
  fi

  # The option before the word, if that word is its value (not one given after "=").
  local option_before=
  [[ $prev == *=* ]] || option_before=$(_morvathelin_long "$prev")
  case $option_before in
    --keys) _morvathelin_add_paths -f "$cur"; return ;;
    --out-dir) _morvathelin_add_paths -d "$cur"; return ;;
    --section) _morvathelin_words "1 2 3" "$cur"; return ;;
    --jobs) _morvathelin_words "$(nproc 2>/dev/null)" "$cur"; return ;;
    --bits) _morvathelin_words "7 8" "$cur"; return ;;
    --printable) _morvathelin_words "y n" "$cur"; return ;;
    --sweep) _morvathelin_words "R=20..60 B=0..5 D=0..0.02 M=2..400" "$cur"; return ;;
    --of) _morvathelin_words "x d1" "$cur"; return ;;
    --columns | --rows | --skip) return ;;
    --sensitivity) _morvathelin_words "M O R B D X Y Z" "$cur"; return ;;
    --message | --iterations | --values | --count | --integers | --steps | --block-size | \
      --comment) return ;;
  esac

  # An option already given is not offered again; a value is not taken for an option.
  local given=" " i
  for ((i = 2; i < COMP_CWORD; i++)); do
    if _morvathelin_takes_value "${COMP_WORDS[i]}"; then
      given+="$(_morvathelin_long "${COMP_WORDS[i]}") "
      ((i++))
    elif [[ ${COMP_WORDS[i]} == -* ]]; then
      given+="$(_morvathelin_long "${COMP_WORDS[i]}") "
    fi
  done
  local option remaining=()
  for option in $(_morvathelin_options "$sub"); do
    [[ $given == *" $option "* ]] || remaining+=("$option")
  done

  # check and analyze name no file: only their options are left to complete.
  if [[ $cur == -* || $sub == check || $sub == analyze ]]; then
    _morvathelin_words "${remaining[*]}" "$cur"
  else
    _morvathelin_add_paths -f "$cur"
  fi
}

complete -F _morvathelin morvathelin
