#!/usr/bin/env bash
# The bash completion for quiv and quiv-board, sourced as bash-completion
# loads it and sourced alone: each line below is completed as bash would at
# its end, and the words offered are compared.
# Usage: completion_test.sh SCRIPT QUIV QUIV_BOARD [QUIV_SET]
set -uo pipefail
script=$1
quiv=$2
board=$3
set_tool=${4:-}
failed=0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/board" "$work/bridge"
# The serial devices there are; a PC port of UART type 0 has no UART behind it.
ports=$(for port in $(compgen -G '/dev/ttyS*'); do
          [ "$(cat "/sys/class/tty/${port#/dev/}/type" 2>/dev/null)" = 0 ] || echo "$port"
        done)
devices=$(compgen -G '/dev/ttyUSB*'; compgen -G '/dev/ttyACM*'; echo "$ports")

# The checks, run in a fresh bash for each way of loading the script.
checks() {
  # Splits the line into words as bash does for completion (blanks between
  # words, "=" and ":" words of their own) and calls the program's completion.
  complete_line() {
    local line=$1 word="" i c
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
      c=${line:i:1}
      case $c in
        ' ') [ -n "$word" ] && COMP_WORDS+=("$word"); word="" ;;
        [=:]) [ -n "$word" ] && COMP_WORDS+=("$word"); COMP_WORDS+=("$c"); word="" ;;
        *) if [[ ${word:0:1} == [=:] ]]; then COMP_WORDS+=("$word"); word=""; fi; word+=$c ;;
      esac
    done
    COMP_WORDS+=("$word")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    local function
    function=$(complete -p "${COMP_WORDS[0]}" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    [ -n "$function" ] || { echo "no completion for ${COMP_WORDS[0]}"; return; }
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
  }
  expect() {
    local line=$1 got want
    shift
    got=$(complete_line "$line")
    want=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
    if [ "$got" != "$want" ]; then
      echo "FAILED ($mode): '$line' completes to [$(echo $got)], not [$(echo $want)]"
      failed=1
    fi
  }
  # One of the lines (after the option) completes to the option, with "=" after it or without.
  expect_option() {
    local option=$2 got="" line
    for line in "$1" "${@:3}"; do
      got+=$(complete_line "$line")$'\n'
    done
    if ! grep -qxF -e "$option" -e "$option=" <<< "$got"; then
      echo "FAILED ($mode): '$1' does not complete to $option (got [$(echo $got)])"
      failed=1
    fi
  }

  expect "quiv --com" --com{1..4}= --com{1..4}-irq=
  expect "quiv --co" --com{1..4}= --com{1..4}-irq= --console-screen=
  expect "quiv --com2-" --com2-irq=
  expect "quiv --m" --mono
  expect "quiv --com1=" sim tcp: $devices
  expect "quiv --com4=s" sim
  expect "quiv --com1=t" tcp:
  [ -z "$ports" ] || expect "quiv --com2=/dev/ttyS" $ports
  expect "quiv --com3=$work/bo" "$work/board"
  expect "quiv --com3-irq=" 3 4 5 6 7
  expect "quiv " 1 2 3 4
  expect "quiv --mono 2 " 3 4 5 6 7
  expect "quiv --com1=sim 3 5 " ""
  expect "quiv -- 2 " 3 4 5 6 7
  expect "quiv-board --s" --status= --screen= --silent
  expect "quiv-board --screen=$work/bo" "$work/board"
  expect "quiv --console-screen=$work/br" "$work/bridge"
  expect "quiv --symbols=$work/bo" "$work/board"
  expect "quiv --load=$work/bo" "$work/board"
  expect "quiv --script=$work/br" "$work/bridge"
  expect_option "quiv --script=" -
  expect "quiv-board --link=$work/br" "$work/bridge"
  expect "quiv-board --status=" 00 04 20 40 80
  # Every option that --help names, N standing for 1 to 4.
  for option in $(help_options "$quiv"); do
    expect_option "quiv -" "${option/comN/com1}"
  done
  for option in $(help_options "$board"); do
    expect_option "quiv-board -" "$option"
  done

  [ -n "$set_tool" ] || return 0
  expect "quiv-set " list png import
  expect "quiv-set p" png
  expect "quiv-set png HERO --s" --set= --scale=
  expect "quiv-set import in.png HERO --" --set= --colours= --colors=
  expect "quiv-set import in.png HERO --set=" 0 1
  expect "quiv-set list $work/bo" "$work/board"
  expect "quiv-set png $work/bo" "$work/board"
  for option in $(help_options "$set_tool"); do
    expect_option "quiv-set -" "$option" "quiv-set png -" "quiv-set import -"
  done
}

source "$(dirname "$0")/help_options.sh"

run() {
  mode=$1
  (
    [ "$mode" = alone ] || source "$2"
    source "$script" || { echo "FAILED ($mode): the script does not source"; exit 1; }
    checks
    exit $failed
  ) || failed=1
}

run alone
bash_completion=/usr/share/bash-completion/bash_completion
if [ -f "$bash_completion" ]; then
  run "with bash-completion" "$bash_completion"
else
  echo "bash-completion is not installed: the script was tried alone"
fi
[ $failed = 0 ] && echo "ok   completion"
exit $failed
