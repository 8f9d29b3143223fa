// Flags a 1 on two cycles in a row, written with more states than it
// needs: SEEN0 and BACK act as IDLE, and AGAIN as SEEN1.
module twice (
    input  wire clk,
    input  wire rst,
    input  wire x,
    input  wire hold,      // stay put for a cycle
    output reg  z,
    output reg  one        // the last input taken was 1
);
  localparam IDLE = 3'd0, SEEN1 = 3'd1, SEEN0 = 3'd2, HIT = 3'd3, AGAIN = 3'd4, BACK = 3'd5;

  reg [2:0] state, next;

  always @(posedge clk)
    if (rst) state <= IDLE;
    else     state <= next;

  always @* begin
    next = state;
    z = 1'b0;
    one = 1'b0;
    case (state)
      IDLE:  if (!hold) next = x ? SEEN1 : SEEN0;
      SEEN1: begin one = 1'b1; if (!hold) next = x ? HIT : SEEN0; end
      SEEN0: if (!hold) next = x ? AGAIN : IDLE;
      HIT:   begin z = 1'b1; one = 1'b1; if (!hold) next = x ? HIT : BACK; end
      AGAIN: begin one = 1'b1; if (!hold) next = x ? HIT : IDLE; end
      BACK:  if (!hold) next = x ? AGAIN : SEEN0;
      default: next = IDLE;
    endcase
  end
endmodule
