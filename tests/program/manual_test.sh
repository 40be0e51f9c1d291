#!/bin/sh
# The manual page describes every option the program's --help lists, so an
# option added to the program without its paragraph in the manual fails.
#   manual_test.sh PROGRAM MANUAL.6
set -eu
program=$1
manual=$2
options=$("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || { echo "no options in --help"; exit 1; }
missing=0
for option in $options; do
  # roff writes each hyphen as \-, and an option's paragraph opens with .B or .BI.
  escaped=$(printf '%s' "$option" | sed 's/-/\\-/g')
  if ! grep -Eq "^\.BI? $(printf '%s' "$escaped" | sed 's/\\/\\\\/g')( |$)" "$manual"; then
    echo "$manual does not describe $option"
    missing=1
  fi
done
exit $missing
