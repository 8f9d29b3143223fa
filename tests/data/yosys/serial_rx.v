// Receives an 8-bit frame, least significant bit first, one bit per tick:
// a start bit (0), eight data bits, an odd parity bit and a stop bit (1).
module serial_rx (
    input  wire clk,
    input  wire rst,
    input  wire tick,     // the line is sampled on this cycle
    input  wire line,
    input  wire parity_ok, // odd parity of the bits shifted in so far
    output reg  shift,    // take line into the data register
    output reg  busy,
    output reg  valid,    // a good frame has ended
    output reg  error     // a bad parity or stop bit has ended a frame
);
  localparam IDLE = 4'd0, D0 = 4'd1, D1 = 4'd2, D2 = 4'd3, D3 = 4'd4, D4 = 4'd5,
             D5 = 4'd6, D6 = 4'd7, D7 = 4'd8, PARITY = 4'd9, STOP = 4'd10, FAIL = 4'd11;

  reg [3:0] state, next;

  always @(posedge clk)
    if (rst) state <= IDLE;
    else     state <= next;

  always @* begin
    next = state;
    shift = 1'b0;
    busy = 1'b1;
    valid = 1'b0;
    error = 1'b0;
    case (state)
      IDLE: begin
        busy = 1'b0;
        if (tick && !line) next = D0;
      end
      D0: if (tick) begin shift = 1'b1; next = D1; end
      D1: if (tick) begin shift = 1'b1; next = D2; end
      D2: if (tick) begin shift = 1'b1; next = D3; end
      D3: if (tick) begin shift = 1'b1; next = D4; end
      D4: if (tick) begin shift = 1'b1; next = D5; end
      D5: if (tick) begin shift = 1'b1; next = D6; end
      D6: if (tick) begin shift = 1'b1; next = D7; end
      D7: if (tick) begin shift = 1'b1; next = PARITY; end
      PARITY: if (tick) next = parity_ok ^ line ? STOP : FAIL;
      STOP: if (tick) begin
        next = IDLE;
        valid = line;
        error = !line;
      end
      FAIL: if (tick) begin
        next = IDLE;
        error = 1'b1;
      end
      default: next = IDLE;
    endcase
  end
endmodule
