#!/usr/bin/env bash
# quarnel-check's bash completion and manual page against its --help: every option that
# --help lists is completed and described, and a path option completes file names.
#
#   completion_test.bash QUARNEL_CHECK COMPLETION MANUAL_PAGE
set -uo pipefail
checker=$1
completion=$2
manual=$3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$completion"

# What the completion offers for the words given, the last being the one under the cursor.
complete_words() {
    COMP_WORDS=(quarnel-check "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _quarnel_check
    printf '%s\n' "${COMPREPLY[@]}"
}

options=$("$checker" --help | grep -oE '^ +(-[a-z],)?--[a-z0-9-]+' | tr ',' '\n' | tr -d ' ')
[ -n "$options" ] || fail "--help lists no options"
offered=$(complete_words "")
for option in $options; do
    grep -qxF -- "$option" <<<"$offered" || fail "$option is not completed"
    grep -qF -- "${option//-/\\-}" "$manual" || fail "$option is not in the manual page"
done

[ "$(complete_words --ti)" = --time-limit ] || fail "--ti does not complete to --time-limit"
[ -z "$(complete_words --jobs "")" ] || fail "a number after --jobs is offered words"
[ "$(complete_words --parse-longs a)" = all ] || fail "--parse-longs a does not complete to all"
[ -z "$(complete_words -- --j)" ] || fail "an option is offered after --"
[ -z "$(complete_words --merge a.json --range "")" ] ||
    fail "a range after --merge is offered file names"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/libquarnel.so"
[ "$(complete_words --quarnel "$folder/libq")" = "$folder/libquarnel.so" ] ||
    fail "--quarnel does not complete a file name"
[ "$(complete_words --junit "$folder/libq")" = "$folder/libquarnel.so" ] ||
    fail "--junit does not complete a file name"

# Each default that --help gives, the manual page gives too.
for option in --examples --time-limit; do
    default=$("$checker" --help | grep -E "^ +$option " | grep -oE 'default [0-9.]+' | head -n 1)
    [ -n "$default" ] || fail "--help gives no default for $option"
    start=$(grep -nF -- ".BI ${option//-/\\-} " "$manual" | head -n 1 | cut -d: -f1)
    section=$(tail -n +"${start:-1}" "$manual" | sed '1d;/^\.TP/q')
    grep -qF -- "${default#default } by default" <<<"$section" ||
        fail "the manual page does not give $option's default (${default#default })"
done

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures != 0))
