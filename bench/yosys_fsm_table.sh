#!/usr/bin/env bash
# Yosys's own state codes against Ormelo's, machine by machine: logic cells
# after `synth`, AND nodes after `abc -g AND`, and 4-input LUTs after
# `abc -lut 4`. Prints three Markdown tables.
#
#   bash bench/yosys_fsm_table.sh [time limit per FSM, seconds] [designs.v...]
#
# Every flow ends with `synth -nofsm`: synth's own fsm pass would otherwise
# extract the mapped machine again and recode it one-hot, whatever codes
# fsm_recode gave it. (ormelo_recode guards its machines against that, so
# for it plain `synth` gives the same netlist.)

set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
plugin="${ORMELO_BUILD:-$root/build}/yosys/ormelo.so"
limit="${1:-60}"
shift || true
designs=("$@")
[ ${#designs[@]} -ne 0 ] || designs=("$root"/tests/data/yosys/*.v)

if [ ! -f "$plugin" ]; then
  echo "No plugin at $plugin: build first (it needs yosys-dev)." >&2
  exit 1
fi

flows=(auto binary one-hot ormelo)
recode() {
  case "$1" in
    auto) echo "fsm_recode" ;;
    binary) echo "fsm_recode -encoding binary" ;;
    one-hot) echo "fsm_recode -encoding one-hot" ;;
    ormelo) echo "ormelo_recode -time-limit $limit" ;;
  esac
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# count FILE PATTERN: the number stat gives on the line that starts with it.
count() {
  awk -v p="$2" '$1 == p { n = $NF } END { print n + 0 }' "$1"
}

declare -A cells aig luts states
for design in "${designs[@]}"; do
  name="$(basename "$design" .v)"
  for flow in "${flows[@]}"; do
    out="$work/$name.$flow"
    yosys -q -m "$plugin" -l "$out.log" -p "read_verilog $design; proc; fsm_detect; fsm_extract; fsm_opt; \
      $(recode "$flow"); fsm_map; synth -nofsm; tee -q -o $out.cells stat; design -save mapped; \
      abc -g AND; tee -q -o $out.aig stat; design -load mapped; abc -lut 4; tee -q -o $out.lut stat" \
      >/dev/null
    cells[$name.$flow]="$(awk '/Number of cells:/ { n = $NF } END { print n + 0 }' "$out.cells")"
    aig[$name.$flow]="$(count "$out.aig" '$_AND_')"
    luts[$name.$flow]="$(count "$out.lut" '$lut')"
  done
  states[$name]="$(grep -o '[0-9]* states' "$work/$name.ormelo.log" | head -n 1 | cut -d' ' -f1)"
done

table() {
  local title="$1"
  local -n figures="$2"
  echo
  echo "$title"
  echo
  echo "| machine | states | fsm_recode (auto) | binary | one-hot | ormelo_recode |"
  echo "|---|---:|---:|---:|---:|---:|"
  for design in "${designs[@]}"; do
    name="$(basename "$design" .v)"
    printf '| %s | %s |' "$name" "${states[$name]:-?}"
    for flow in "${flows[@]}"; do printf ' %s |' "${figures[$name.$flow]}"; done
    echo
  done
}

table "Cells after \`synth -nofsm; stat\` (flip-flops included):" cells
table "AND nodes after \`abc -g AND\`:" aig
table "4-input LUTs after \`abc -lut 4\`:" luts
