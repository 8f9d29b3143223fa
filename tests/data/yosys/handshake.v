// A request/acknowledge handshake on the receiving side, with an
// asynchronous reset: wait for req, hold ack until req falls, and flag a
// request that comes while the buffer is full. Yosys takes a register with
// an asynchronous reset for self-resetting and leaves it alone unless told.
module handshake (
    input  wire clk,
    input  wire rst,
    input  wire req,
    input  wire full,
    output reg  ack,
    output reg  take,
    output reg  stall
);
  localparam IDLE = 2'd0, TAKE = 2'd1, HOLD = 2'd2, WAITING = 2'd3;

  (* fsm_encoding = "auto" *) reg [1:0] state;
  reg [1:0] next;

  always @(posedge clk or posedge rst)
    if (rst) state <= IDLE;
    else     state <= next;

  always @* begin
    next = state;
    ack = 1'b0;
    take = 1'b0;
    stall = 1'b0;
    case (state)
      IDLE: if (req) next = full ? WAITING : TAKE;
      TAKE: begin take = 1'b1; next = HOLD; end
      HOLD: begin ack = 1'b1; if (!req) next = IDLE; end
      WAITING: begin stall = 1'b1; if (!full) next = TAKE; end
    endcase
  end
endmodule
