// Watches two lines and flags the pair sequence 01, 11, 10; a 00 pair
// starts over, a repeated pair waits.
module seqdet (
    input  wire clk,
    input  wire rst,
    input  wire a,
    input  wire b,
    output reg  hit,
    output reg  armed      // the first two pairs have been seen
);
  localparam START = 2'd0, GOT01 = 2'd1, GOT11 = 2'd2, FOUND = 2'd3;

  reg [1:0] state, next;

  always @(posedge clk)
    if (rst) state <= START;
    else     state <= next;

  always @* begin
    next = state;
    hit = 1'b0;
    armed = 1'b0;
    case (state)
      START:
        case ({a, b})
          2'b00: next = START;
          2'b01: next = GOT01;
          2'b10: next = START;
          2'b11: next = START;
        endcase
      GOT01:
        case ({a, b})
          2'b00: next = START;
          2'b01: next = GOT01;
          2'b10: next = START;
          2'b11: next = GOT11;
        endcase
      GOT11: begin
        armed = 1'b1;
        case ({a, b})
          2'b00: next = START;
          2'b01: next = GOT01;
          2'b10: next = FOUND;
          2'b11: next = GOT11;
        endcase
      end
      FOUND: begin
        hit = 1'b1;
        case ({a, b})
          2'b00: next = START;
          2'b01: next = GOT01;
          2'b10: next = FOUND;
          2'b11: next = START;
        endcase
      end
    endcase
  end
endmodule
