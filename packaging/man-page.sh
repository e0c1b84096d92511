#!/bin/sh
# man-page.sh PROGRAM SUMMARY VERSION INCLUDE OUT.gz: the manual page of a program, made by
# help2man from its --help in UTF-8, with the sections of INCLUDE and, for a program with
# subcommands, a section of them made from each one's own --help, so that the page says what the
# program says. Its headings are Portuguese, like the program's texts.
set -eu
program=$1 summary=$2 version=$3 include=$4 out=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export LC_ALL=C.UTF-8

commands=$("$program" --help 2>/dev/null | sed -n '/^Comandos:/,/^$/p' | awk 'NR > 1 && /^  [^ ]/ { print $1 }')
{
  if [ -n "$commands" ]; then
    echo '[COMANDOS]'
    echo 'Cada comando tem sua ajuda:'
    echo ".B $(basename "$program") COMANDO \\-\\-help"
    echo '(as opções \-h, \-\-help e \-\-version valem para todos).'
    for command in $commands; do
      echo ".SS $command"
      # uso: line, blank, summary, blank, Opções: and the options
      "$program" "$command" --help 2>/dev/null | awk '
        function roff(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); sub(/^[.'"'"']/, "\\\\\\&&", s); return s }
        NR == 1 { sub(/^uso: /, ""); print ".B " roff($0); next }
        /^Opções:$/ { options = 1; next }
        /^  -h, --help/ || /^  --version/ { next }
        options && /^  / {
          line = $0; sub(/^  +/, "", line)
          at = match(line, /  +/)
          name = at ? substr(line, 1, at - 1) : line
          text = at ? substr(line, at + RLENGTH) : ""
          print ".TP"; print ".B " roff(name); print roff(text); next
        }
        /^$/ { if (!options) print ".PP"; next }
        { print roff($0) }'
    done
  fi
  cat "$include"
} >"$tmp/include.h2m"

help2man --no-info --no-discard-stderr --locale=C.UTF-8 --section=1 --name="$summary" \
  --version-string="$version" --include="$tmp/include.h2m" "$program" >"$tmp/page.1"
# help2man's own headings in the program's language, and the date (SOURCE_DATE_EPOCH's, for a
# repeatable build) as the other pages write it
day=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" +%F)
sed -e "s/^\(\.TH [^ ]* \"1\"\) \"[^\"]*\" \(\"[^\"]*\"\) .*/\1 \"$day\" \2 \"Comandos do usuário\"/" -e 's/^\.SH NAME$/.SH NOME/' -e 's/^\.SH SYNOPSIS$/.SH SINOPSE/' -e 's/^\.SH DESCRIPTION$/.SH DESCRIÇÃO/' \
  -e 's/^\.SH OPTIONS$/.SH OPÇÕES/' -e 's/^\.SH "SEE ALSO"$/.SH "VEJA TAMBÉM"/' "$tmp/page.1" | gzip -9n >"$out"
