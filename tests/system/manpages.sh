#!/usr/bin/env bash
# The manual pages name every option each program's --help lists, in their
# synopsis and as an entry of OPTIONS, and no option --help does not.
# Usage: manpages.sh MANDIR PROGRAM...
set -uo pipefail
mandir=$1
shift
bad=0
for program in "$@"; do
    name=$(basename "$program")
    page=$mandir/$name.1
    # Options as --help lists them: "  --name [ARG]  text".
    listed=$("$program" --help | sed -nE 's/^  (--[a-z-]*)( [A-Z]+)?  .*/\1\2/p' | sort)
    # Options as the page's entries give them: ".B \-\-name" or ".BI \-\-name " ARG"" after .TP.
    entries=$(awk '/^\.SH OPTIONS/ { on = 1; next } /^\.SH / { on = 0 } on && prev == ".TP" { print } { prev = $0 }' "$page" |
        sed -nE 's/^\.BI? (\\-\\-[a-z\\-]*)( "[ ]*([A-Z]+)")?$/\1 \3/p' | sed -e 's/\\-/-/g' -e 's/ $//' | sort)
    synopsis=$(awk '/^\.SH SYNOPSIS/ { on = 1; next } /^\.SH / { on = 0 } on' "$page" | sed 's/\\-/-/g')
    if [ "$listed" != "$entries" ]; then
        echo "FAIL: $name: --help lists"; echo "$listed" | sed 's/^/    /'
        echo "  but $page has the entries"; echo "$entries" | sed 's/^/    /'
        bad=1
    fi
    while read -r option _; do
        [ -n "$option" ] || continue
        if ! grep -qE -- "(^|[ \[])$option( |\]|$)" <<<"$synopsis"; then
            echo "FAIL: $name: $option is not in the synopsis of $page"
            bad=1
        fi
    done <<<"$listed"
    [ $bad -ne 0 ] || echo "ok: $name: $(wc -l <<<"$listed") options, in --help and on the page alike"
done
exit $bad
