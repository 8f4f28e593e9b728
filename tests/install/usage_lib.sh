# The forms and option names that the program's --help and its manual page give, for comparing
# them. A subcommand is "-" for the program without one.
# Usage: source usage_lib.sh; help_signatures BIN; manual_synopsis PAGE | form_signatures; ...
export LC_ALL=C

# The forms of a usage text, one a line from "morvathelin" on: the lines that start with it
# (after "Usage:" or blanks), each with the more deeply indented lines that carry it on.
usage_forms() {
  awk '
    /^(Usage:)? *morvathelin( |$)/ {
      if (form != "") print form
      form = $0
      sub(/^(Usage:)? */, "", form)
      next
    }
    form != "" && /^ +[^ ]/ { sub(/^ +/, " "); form = form $0; next }
    { if (form != "") print form; form = "" }
    END { if (form != "") print form }
  '
}

# Each form read on standard input as one line: its subcommand (the word after "morvathelin"
# unless that is an option or an optional part), then its options in name order.
form_signatures() {
  awk '{
    line = ($2 ~ /^[-[]/) ? "-" : $2
    count = 0
    for (i = 2; i <= NF; i++) {
      word = $i
      while (match(word, /--[a-z][a-z-]*/)) {
        options[++count] = substr(word, RSTART, RLENGTH)
        word = substr(word, RSTART + RLENGTH)
      }
    }
    # Few options to a form: an insertion sort will do.
    for (i = 2; i <= count; i++)
      for (j = i; j > 1 && options[j - 1] > options[j]; j--) {
        t = options[j]; options[j] = options[j - 1]; options[j - 1] = t
      }
    for (i = 1; i <= count; i++) line = line " " options[i]
    print line
  }' | sort
}

# The forms' options as lines "SUBCOMMAND --OPTION", each once.
form_options() { form_signatures | awk '{ for (i = 2; i <= NF; i++) print $1, $i }' | sort -u; }

# The subcommands a usage text names.
form_subcommands() { awk '$2 !~ /^[-[]/ { print $2 }' | sort -u; }

help_options() { "$1" --help | usage_forms | form_options; }
help_signatures() { "$1" --help | usage_forms | form_signatures; }
help_subcommands() { "$1" --help | usage_forms | form_subcommands; }

# The page as plain text, wide enough that no synopsis line wraps.
manual_text() { groff -man -Tascii -P-cbou -rLL=250n "$1" 2>/dev/null; }

# The lines of one section of the page (headings are the lines that start in column 1).
manual_section() {
  awk -v name="$1" '/^[^ ]/ { inside = ($0 == name); next } inside'
}

manual_synopsis() { manual_text "$1" | manual_section SYNOPSIS | usage_forms; }

# The options the page describes one by one, as lines "SUBCOMMAND [-S] --LONG" ("-" for the
# program without one): the tags of OPTIONS and those under each subcommand's heading in
# SUBCOMMANDS ("-k, --keys KEYFILE" gives "encrypt -k --keys").
manual_option_tags() {
  manual_text "$1" | awk '
    /^[^ ]/ { section = $0; sub_name = "-"; next }
    section == "SUBCOMMANDS" && /^   [a-z]+$/ { sub_name = $1; next }
    (section == "OPTIONS" || section == "SUBCOMMANDS") && /^       (-[a-z], )?--[a-z]/ {
      tag = ($1 ~ /,$/) ? substr($1, 1, 2) " " $2 : $1
      print sub_name, tag
    }
  ' | sort -u
}

# The same without the short forms, to compare with the forms of --help.
manual_described_options() { manual_option_tags "$1" | awk '{ print $1, $NF }' | sort -u; }

# The options each subcommand's own help lists, as manual_option_tags gives them (its -h, --help
# aside, which every subcommand takes).
help_option_tags() {
  local sub
  for sub in $(help_subcommands "$1"); do
    "$1" "$sub" --help | awk -v s="$sub" '
      /^Options:$/ { inside = 1; next }
      /^$/ { inside = 0 }
      inside && /^  (-[a-z], |    )--[a-z]/ && !/^  -h, --help / {
        print s, ($1 ~ /,$/) ? substr($1, 1, 2) " " $2 : $1
      }'
  done | sort -u
}

# Prints what one list has that the other lacks, under the given names; fails when they differ.
same_lines() {
  local left_name=$1 left=$2 right_name=$3 right=$4
  if [ "$left" = "$right" ]; then return 0; fi
  echo "only in $left_name:"
  comm -23 <(echo "$left") <(echo "$right") | sed 's/^/  /'
  echo "only in $right_name:"
  comm -13 <(echo "$left") <(echo "$right") | sed 's/^/  /'
  return 1
}
