#!/usr/bin/env bash
# Yosys's FSM flows against ormelo_fsm, machine by machine: cells after
# `synth`, AND nodes after `abc -g AND`, and LUTs after `synth -lut 4` and
# `synth -lut 6`. Prints one Markdown table, its totals and how often
# ormelo_fsm is at most the fewest of Yosys's three, and how often the figure
# the pass measured for its choice is the final netlist's.
#
#   bash bench/yosys_fsm_table.sh [time limit per FSM, seconds] [machines...]
#
# A machine is a Verilog file or a KISS2 file (written out as a case
# statement by yosys_kiss2_verilog.sh). Without any: the designs of
# tests/data/yosys and the LGSynth91 machines of ../shared/benchmarks.
#
# Yosys's flows are `fsm [-encoding E]; synth -nofsm`, so that synth's own
# fsm pass does not recode the mapped machine once more; ormelo_fsm marks its
# registers itself. Each figure comes from a Yosys run of its own, in every
# flow: ABC's result moves with the names earlier runs in the same process
# handed out. Every flow starts with `proc -norom`: proc's ROM
# inference would otherwise turn a table-like case statement into a ROM
# before any FSM pass sees it. ormelo_fsm runs with -cost and for the cells
# and AND columns, -cost lut4 and -cost lut6 for the LUT columns.
#
# A second table scores JEDI's codes (codes/NAME.jedi beside a KISS2 machine
# of at most 16 states) under ormelo_fsm's logic builder alone
# (-codes-only) against ormelo_fsm's own choice. ORMELO_BENCH_FSM_OPTIONS
# goes to every ormelo_fsm run but JEDI's (-minimise-states, say).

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

# measured LOG FIGURE: the figure the log line of the design's one FSM gives
# the candidate it chose; nothing where the log has no such line or more.
measured() {
  awk -v f="$2" '
    /^FSM .*; chose / {
      lines++
      chosen = $0
      sub(/.*; chose /, "", chosen)
      match(chosen, /^[^(;]*/)
      chosen = substr(chosen, 1, RLENGTH)
      sub(/[ .]*$/, "", chosen)
      at = index($0, "; " f ": ")
      list = at == 0 ? "" : substr($0, at + length(f) + 4)
      sub(/; (chose|[0-9]+ not measured).*/, "", list)
      n = split(list, items, ", ")
      for (k = 1; k <= n; k++)
        if (index(items[k], chosen " ") == 1) {
          rest = substr(items[k], length(chosen) + 2)
          if (match(rest, /^[0-9]+/)) figure = substr(rest, 1, RLENGTH)
        }
    }
    END { if (lines == 1 && figure != "") print figure }
  ' "$1"
}

# cells FILE / count FILE TYPE: figures from a `stat` output.
cells() { awk '/Number of cells:/ { n = $NF } END { print n + 0 }' "$1"; }
count() { awk -v p="$2" '$1 == p { n = $NF } END { print n + 0 }' "$1"; }

# jedi_codes KISS2 JEDI: the JEDI codes keyed by the state's code in the
# Verilog yosys_kiss2_verilog.sh writes (states numbered as they first
# appear); nothing for a machine of more than 16 states.
jedi_codes() {
  awk '
    function bin(v, w,   s, k) { s = ""; for (k = 0; k < w; k++) { s = (v % 2) s; v = int(v / 2) } return s }
    function state(s) { if (!(s in code)) { code[s] = n; n++ } }
    FNR == NR { if ($1 !~ /^\./ && NF >= 4) { if ($2 != "*") state($2); if ($3 != "*" && $3 != "-") state($3) } next }
    { jedi[$1] = $2 }
    END {
      if (n > 16) exit
      bits = 1; while (2 ^ bits < n) bits++
      for (s in code) if (s in jedi) print bin(code[s], bits), jedi[s]
    }
  ' "$1" "$2"
}

# synth_script OUT RUN: the synthesis after the FSM pass for one run, its
# stat written to OUT.cells and OUT.and, OUT.lut4 or OUT.lut6.
synth_script() {
  case "$2" in
    and) echo "synth -nofsm; tee -q -o $1.cells stat; abc -g AND; tee -q -o $1.and stat" ;;
    lut4) echo "synth -nofsm -lut 4; tee -q -o $1.lut4 stat" ;;
    lut6) echo "synth -nofsm -lut 6; tee -q -o $1.lut6 stat" ;;
  esac
}

declare -A fig states
agreement_runs=0
agreement_same=0
agreement_apart=""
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
    runs=("and" lut4 lut6)
    for run in "${runs[@]}"; do
      case "$flow" in
        auto) fsm="fsm" ;;
        binary) fsm="fsm -encoding binary" ;;
        one-hot) fsm="fsm -encoding one-hot" ;;
        ormelo) fsm="ormelo_fsm -cost $run -time-limit $limit -j ${ORMELO_BENCH_THREADS:-4} ${ORMELO_BENCH_FSM_OPTIONS:-}" ;;
      esac
      script="$(synth_script "$out" "$run")"
      if ! timeout "$timeout_s" yosys -q -m "$plugin" -l "$out.$run.log" \
        -p "read_verilog $src; $front; $fsm; $script" >/dev/null 2>&1; then
        echo "  $name: $flow ($run) failed or ran past ${timeout_s}s" >&2
      fi
    done
    fig[$name.$flow.cells]="$( [ -f "$out.cells" ] && cells "$out.cells" || echo -)"
    fig[$name.$flow.and]="$( [ -f "$out.and" ] && count "$out.and" '$_AND_' || echo -)"
    fig[$name.$flow.lut4]="$( [ -f "$out.lut4" ] && count "$out.lut4" '$lut' || echo -)"
    fig[$name.$flow.lut6]="$( [ -f "$out.lut6" ] && count "$out.lut6" '$lut' || echo -)"
    if [ "$flow" = ormelo ]; then
      for run in "${runs[@]}"; do
        m_fig="$( [ -f "$out.$run.log" ] && measured "$out.$run.log" "$run" || true)"
        [ -n "$m_fig" ] && [[ "${fig[$name.ormelo.$run]}" =~ ^[0-9]+$ ]] || continue
        agreement_runs=$((agreement_runs + 1))
        if [ "$m_fig" = "${fig[$name.ormelo.$run]}" ]; then
          agreement_same=$((agreement_same + 1))
        else
          agreement_apart+=" $name ($run: measured $m_fig, final ${fig[$name.ormelo.$run]})"
        fi
      done
    fi
  done
  jedi="$(dirname "$m")/codes/$name.jedi"
  if [[ "$m" == *.kiss2 ]] && [ -f "$jedi" ]; then
    jedi_codes "$m" "$jedi" >"$work/$name.codes"
  fi
  if [ -s "$work/$name.codes" ]; then
    out="$work/$name.jedi"
    for run in "and" lut4 lut6; do
      script="$(synth_script "$out" "$run")"
      if ! timeout "$timeout_s" yosys -q -m "$plugin" -l "$out.$run.log" \
        -p "read_verilog $src; $front; ormelo_fsm -codes $work/$name.codes -codes-only -cost literals; $script" \
        >/dev/null 2>&1 || ! grep -q "chose given" "$out.$run.log"; then
        echo "  $name: JEDI's codes failed or were not used ($run)" >&2
        rm -f "$out".{cells,and,lut4,lut6}
        break
      fi
    done
    fig[$name.jedi.cells]="$( [ -f "$out.cells" ] && cells "$out.cells" || echo -)"
    fig[$name.jedi.and]="$( [ -f "$out.and" ] && count "$out.and" '$_AND_' || echo -)"
    fig[$name.jedi.lut4]="$( [ -f "$out.lut4" ] && count "$out.lut4" '$lut' || echo -)"
    fig[$name.jedi.lut6]="$( [ -f "$out.lut6" ] && count "$out.lut6" '$lut' || echo -)"
  fi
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

echo "measured: the chosen candidate's figure in the log line equals the final netlist's on $agreement_same of $agreement_runs runs${agreement_apart:+; apart:$agreement_apart}."

jedi_rows=0
jedi_compared=0
declare -A jedi_sum jedi_ormelo jedi_wins
for m in "${machines[@]}"; do
  name="$(basename "$m")"
  name="${name%.*}"
  [ -n "${fig[$name.jedi.cells]:-}" ] || continue
  if [ "$jedi_rows" -eq 0 ]; then
    echo
    echo "| machine | states | cells: JEDI | ormelo | AND: JEDI | ormelo | 4-LUT: JEDI | ormelo | 6-LUT: JEDI | ormelo |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  fi
  jedi_rows=$((jedi_rows + 1))
  printf '| %s | %s |' "$name" "${states[$name]:-?}"
  [[ "${fig[$name.jedi.cells]}" =~ ^[0-9]+$ ]] && jedi_compared=$((jedi_compared + 1))
  for f in cells and lut4 lut6; do
    j="${fig[$name.jedi.$f]}"
    o="${fig[$name.ormelo.$f]}"
    printf ' %s | %s |' "$j" "$o"
    if [[ "$j" =~ ^[0-9]+$ ]] && [[ "$o" =~ ^[0-9]+$ ]]; then
      jedi_sum[$f]=$((${jedi_sum[$f]:-0} + j))
      jedi_ormelo[$f]=$((${jedi_ormelo[$f]:-0} + o))
      [ "$o" -le "$j" ] && jedi_wins[$f]=$((${jedi_wins[$f]:-0} + 1))
    fi
  done
  echo
done
if [ "$jedi_rows" -gt 0 ]; then
  printf '| total | |'
  for f in cells and lut4 lut6; do printf ' %s | %s |' "${jedi_sum[$f]:-0}" "${jedi_ormelo[$f]:-0}"; done
  echo
  echo
  for f in cells and lut4 lut6; do
    j=${jedi_sum[$f]:-0}
    o=${jedi_ormelo[$f]:-0}
    pct=$(awk -v j="$j" -v o="$o" 'BEGIN { if (j > 0) printf "%.1f", 100 * (j - o) / j; else print "0" }')
    echo "$f: ormelo_fsm at most JEDI's codes on ${jedi_wins[$f]:-0} of $jedi_compared machines; total $o against $j for JEDI's (${pct}% fewer)."
  done
fi
