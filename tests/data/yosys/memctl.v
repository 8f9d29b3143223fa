// A memory controller: decodes a request, runs a two-cycle read or a write
// that waits for the memory, and answers with done.
module memctl (
    input  wire clk,
    input  wire rst,
    input  wire req,
    input  wire write,
    input  wire burst,
    input  wire mem_ready,
    output reg  oe,
    output reg  we,
    output reg  addr_inc,
    output reg  busy,
    output reg  done
);
  localparam IDLE = 3'd0, DECODE = 3'd1, READ1 = 3'd2, READ2 = 3'd3,
             WRITE = 3'd4, WAIT = 3'd5, DONE = 3'd6;

  reg [2:0] state, next;

  always @(posedge clk)
    if (rst) state <= IDLE;
    else     state <= next;

  always @* begin
    next = state;
    oe = 1'b0;
    we = 1'b0;
    addr_inc = 1'b0;
    busy = 1'b1;
    done = 1'b0;
    case (state)
      IDLE: begin
        busy = 1'b0;
        if (req) next = DECODE;
      end
      DECODE: next = write ? WRITE : READ1;
      READ1: begin
        oe = 1'b1;
        if (mem_ready) next = READ2;
      end
      READ2: begin
        oe = 1'b1;
        addr_inc = burst;
        next = burst ? READ1 : DONE;
      end
      WRITE: begin
        we = 1'b1;
        next = WAIT;
      end
      WAIT: begin
        we = !mem_ready;
        if (mem_ready) next = burst ? WRITE : DONE;
      end
      DONE: begin
        done = 1'b1;
        next = req ? DECODE : IDLE;
      end
      default: next = IDLE;
    endcase
  end
endmodule
