#!/usr/bin/env bash
# The tool's manual page shows every command with its options and the exit codes, with no troff
# complaints; the bash completion completes command names and a command's options.
#   manual_test.sh MAN_PAGE COMPLETION
set -euo pipefail
page=$1 completion=$2
fail() { echo "manual_test: $*" >&2; exit 1; }

warnings=$(MANWIDTH=100 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || fail "troff warnings: $warnings"
text=$(MANWIDTH=100 LC_ALL=C.UTF-8 MAN_KEEP_FORMATTING=0 man -l "$page" 2>/dev/null | col -b)
for command in status cert sign verify envelope digest help; do
  grep -Eq "^   $command\$" <<<"$text" || fail "no section for the command $command"
  grep -q "Usage: vexo $command" <<<"$text" || fail "no usage of $command"
done
for option in --p12 --pin-source --CAfile --outform; do
  grep -q -- "$option" <<<"$text" || fail "the option $option is not shown"
done
grep -q '^EXIT STATUS' <<<"$text" || fail "no exit status section"

complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _complete_vexo; printf "%s\n" "${COMPREPLY[@]}"' complete "$completion" "$@"
}
commands=$(complete_words vexo s | sort | tr '\n' ' ')
[ "$commands" = "sign status " ] || fail "vexo s<TAB> gives: $commands"
# Read whole before it is searched: grep -q would stop reading early, and under pipefail the
# writer's broken pipe would count as a failure.
options=$(complete_words vexo sign --p)
grep -qx -- --p12 <<<"$options" || fail "vexo sign --p<TAB> does not offer --p12"
echo "manual_test: the manual shows every command; completion works"
