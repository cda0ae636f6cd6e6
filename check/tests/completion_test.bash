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

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/libquarnel.so"
[ "$(complete_words --quarnel "$folder/libq")" = "$folder/libquarnel.so" ] ||
    fail "--quarnel does not complete a file name"

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures != 0))
