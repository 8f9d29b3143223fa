#!/usr/bin/env bash
# Yosys's FSM flows against ormelo_fsm, machine by machine: cells after
# `synth`, AND nodes after `abc -g AND`, and LUTs after `synth -lut 4` and
# `synth -lut 6`. Prints one Markdown table, its totals and how often
# ormelo_fsm is at most the fewest of Yosys's three.
#
#   bash bench/yosys_fsm_table.sh [time limit per FSM, seconds] [machines...]
#
# A machine is a Verilog file or a KISS2 file (written out as a case
# statement by yosys_kiss2_verilog.sh). Without any: the designs of
# tests/data/yosys and the LGSynth91 machines of ../shared/benchmarks.
#
# Yosys's flows are `fsm [-encoding E]; synth -nofsm`, so that synth's own
# fsm pass does not recode the mapped machine once more; ormelo_fsm marks its
# registers itself. Every flow starts with `proc -norom`: proc's ROM
# inference would otherwise turn a table-like case statement into a ROM
# before any FSM pass sees it. ormelo_fsm runs with -cost and for the cells
# and AND columns, -cost lut4 and -cost lut6 for the LUT columns.

set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
plugin="${ORMELO_BUILD:-$root/build}/yosys/ormelo.so"
limit="${1:-10}"
shift || true
machines=("$@")
if [ ${#machines[@]} -eq 0 ]; then
  machines=("$root"/tests/data/yosys/*.v)
  for k in "$root"/../shared/benchmarks/lgsynth91/*.kiss2; do [ -f "$k" ] && machines+=("$k"); done
fi
timeout_s="${ORMELO_BENCH_TIMEOUT:-300}"

if [ ! -f "$plugin" ]; then
  echo "No plugin at $plugin: build first (it needs yosys-dev)." >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

flows=(auto binary one-hot ormelo)
front="proc -norom; opt -nodffe -nosdff"

# cells FILE / count FILE TYPE: figures from a `stat` output.
cells() { awk '/Number of cells:/ { n = $NF } END { print n + 0 }' "$1"; }
count() { awk -v p="$2" '$1 == p { n = $NF } END { print n + 0 }' "$1"; }

declare -A fig states
start=$(date +%s)
total=${#machines[@]}
done_count=0
for m in "${machines[@]}"; do
  name="$(basename "$m")"
  name="${name%.*}"
  src="$m"
  if [[ "$m" == *.kiss2 ]]; then
    src="$work/$name.v"
    bash "$root/bench/yosys_kiss2_verilog.sh" "$m" >"$src"
  fi
  for flow in "${flows[@]}"; do
    out="$work/$name.$flow"
    if [ "$flow" = ormelo ]; then
      runs=("and" lut4 lut6)
    else
      runs=(all)
    fi
    for run in "${runs[@]}"; do
      case "$flow.$run" in
        auto.all) fsm="fsm" ;;
        binary.all) fsm="fsm -encoding binary" ;;
        one-hot.all) fsm="fsm -encoding one-hot" ;;
        ormelo.*) fsm="ormelo_fsm -cost $run -time-limit $limit -j ${ORMELO_BENCH_THREADS:-4}" ;;
      esac
      case "$run" in
        all)
          script="design -save fsm; synth -nofsm; tee -q -o $out.cells stat; abc -g AND; \
            tee -q -o $out.and stat; design -load fsm; synth -nofsm -lut 4; tee -q -o $out.lut4 stat; \
            design -load fsm; synth -nofsm -lut 6; tee -q -o $out.lut6 stat" ;;
        and) script="synth -nofsm; tee -q -o $out.cells stat; abc -g AND; tee -q -o $out.and stat" ;;
        lut4) script="synth -nofsm -lut 4; tee -q -o $out.lut4 stat" ;;
        lut6) script="synth -nofsm -lut 6; tee -q -o $out.lut6 stat" ;;
      esac
      if ! timeout "$timeout_s" yosys -q -m "$plugin" -l "$out.$run.log" \
        -p "read_verilog $src; $front; $fsm; $script" >/dev/null 2>&1; then
        echo "  $name: $flow ($run) failed or ran past ${timeout_s}s" >&2
      fi
    done
    fig[$name.$flow.cells]="$( [ -f "$out.cells" ] && cells "$out.cells" || echo -)"
    fig[$name.$flow.and]="$( [ -f "$out.and" ] && count "$out.and" '$_AND_' || echo -)"
    fig[$name.$flow.lut4]="$( [ -f "$out.lut4" ] && count "$out.lut4" '$lut' || echo -)"
    fig[$name.$flow.lut6]="$( [ -f "$out.lut6" ] && count "$out.lut6" '$lut' || echo -)"
  done
  states[$name]="$(grep -ho '[0-9]* states' "$work/$name".ormelo.*.log 2>/dev/null | head -n 1 | cut -d' ' -f1)"
  done_count=$((done_count + 1))
  elapsed=$(($(date +%s) - start))
  left=$((elapsed * (total - done_count) / done_count))
  echo "[$done_count/$total] $name: 6-LUTs auto ${fig[$name.auto.lut6]}, binary ${fig[$name.binary.lut6]}, one-hot ${fig[$name.one-hot.lut6]}, ormelo ${fig[$name.ormelo.lut6]}; ${elapsed}s, about ${left}s left" >&2
done

echo
echo "| machine | states | cells: auto | binary | one-hot | ormelo | AND: auto | binary | one-hot | ormelo | 4-LUT: auto | binary | one-hot | ormelo | 6-LUT: auto | binary | one-hot | ormelo |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
declare -A sum best_sum wins
for m in "${machines[@]}"; do
  name="$(basename "$m")"
  name="${name%.*}"
  printf '| %s | %s |' "$name" "${states[$name]:-?}"
  for f in cells and lut4 lut6; do
    least=""
    for flow in auto binary one-hot; do
      v="${fig[$name.$flow.$f]}"
      [[ "$v" =~ ^[0-9]+$ ]] || continue
      if [ -z "$least" ] || [ "$v" -lt "$least" ]; then least=$v; fi
    done
    for flow in "${flows[@]}"; do
      v="${fig[$name.$flow.$f]}"
      printf ' %s |' "$v"
      [[ "$v" =~ ^[0-9]+$ ]] && sum[$flow.$f]=$((${sum[$flow.$f]:-0} + v))
    done
    o="${fig[$name.ormelo.$f]}"
    if [ -n "$least" ] && [[ "$o" =~ ^[0-9]+$ ]]; then
      best_sum[$f]=$((${best_sum[$f]:-0} + least))
      [ "$o" -le "$least" ] && wins[$f]=$((${wins[$f]:-0} + 1))
    fi
  done
  echo
done
printf '| total | |'
for f in cells and lut4 lut6; do
  for flow in "${flows[@]}"; do printf ' %s |' "${sum[$flow.$f]:-0}"; done
done
echo
echo
for f in cells and lut4 lut6; do
  b=${best_sum[$f]:-0}
  o=${sum[ormelo.$f]:-0}
  pct=$(awk -v b="$b" -v o="$o" 'BEGIN { if (b > 0) printf "%.1f", 100 * (b - o) / b; else print "0" }')
  echo "$f: ormelo_fsm at most the fewest of Yosys's three on ${wins[$f]:-0} of $total machines; total $o against $b for the fewest of Yosys's per machine (${pct}% fewer)."
done
