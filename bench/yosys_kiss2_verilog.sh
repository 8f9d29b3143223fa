#!/usr/bin/env bash
# Writes a KISS2 machine as the Verilog a designer would: a state register
# with a synchronous reset (input rst) and one case statement over the
# state, a casez over the inputs inside. Undefined next states and outputs
# are x, so that every flow may treat them as don't-cares. A row from `*`
# holds in every state, ahead of the state's own rows (KISS2 writes a reset
# so).
#
#   bash bench/yosys_kiss2_verilog.sh machine.kiss2 > machine.v

set -euo pipefail

file="$1"
name="$(basename "$file" .kiss2)"
awk -v name="$name" '
  BEGIN { n = 0 }
  function bin(v, w,   s, k) { s = ""; for (k = 0; k < w; k++) { s = (v % 2) s; v = int(v / 2) } return s }
  function state(s) { if (!(s in code)) { code[s] = n; names[n] = s; n++ } }
  $1 == ".i" { ni = $2; next }
  $1 == ".o" { no = $2; next }
  $1 == ".r" { reset = $2; next }
  $1 ~ /^\./ || NF < 4 { next }
  {
    rows++; inp[rows] = $1; from[rows] = $2; to[rows] = $3; out[rows] = $4
    if ($2 != "*") state($2)
    if ($3 != "*" && $3 != "-") state($3)
    if (reset == "" && $2 != "*") reset = $2
  }
  END {
    bits = 1; while (2 ^ bits < n) bits++
    if (no < 1) no = 1
    printf "module %s (input wire clk, input wire rst, input wire [%d:0] in, output reg [%d:0] out);\n", name, ni - 1, no - 1
    printf "  reg [%d:0] state, next;\n", bits - 1
    printf "  always @(posedge clk) state <= rst ? %d'"'"'b%s : next;\n", bits, bin(code[reset], bits)
    printf "  always @* begin\n    next = %d'"'"'bx;\n    out = %d'"'"'bx;\n    case (state)\n", bits, no
    for (s = 0; s < n; s++) {
      printf "      %d'"'"'b%s: casez (in)\n", bits, bin(s, bits)
      for (pass = 0; pass < 2; pass++) for (r = 1; r <= rows; r++) {
        if (from[r] != (pass == 0 ? "*" : names[s])) continue
        p = inp[r]; gsub(/-/, "?", p)
        o = out[r]; gsub(/-/, "x", o)
        t = (to[r] in code) ? sprintf("%d'"'"'b%s", bits, bin(code[to[r]], bits)) : sprintf("%d'"'"'bx", bits)
        printf "        %d'"'"'b%s: begin next = %s; out = %d'"'"'b%s; end\n", ni, p, t, no, o
      }
      printf "        default: ;\n      endcase\n"
    }
    printf "      default: ;\n    endcase\n  end\nendmodule\n"
  }
' "$file"
