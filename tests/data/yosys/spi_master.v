// Sends a byte over SPI, mode 0: select low, eight clock pulses, a gap
// before the select rises again.
module spi_master (
    input  wire clk,
    input  wire rst,
    input  wire start,
    input  wire tick,      // half a bit time has passed
    input  wire last_bit,
    output reg  cs_n,
    output reg  sclk,
    output reg  load,
    output reg  shift,
    output reg  done
);
  localparam IDLE = 3'd0, SETUP = 3'd1, LOW = 3'd2, HIGH = 3'd3, GAP = 3'd4, FINISH = 3'd5;

  reg [2:0] state, next;

  always @(posedge clk)
    if (rst) state <= IDLE;
    else     state <= next;

  always @* begin
    next = state;
    cs_n = 1'b0;
    sclk = 1'b0;
    load = 1'b0;
    shift = 1'b0;
    done = 1'b0;
    case (state)
      IDLE: begin
        cs_n = 1'b1;
        if (start) begin
          load = 1'b1;
          next = SETUP;
        end
      end
      SETUP: if (tick) next = LOW;
      LOW: if (tick) next = HIGH;
      HIGH: begin
        sclk = 1'b1;
        if (tick) begin
          shift = 1'b1;
          next = last_bit ? GAP : LOW;
        end
      end
      GAP: if (tick) next = FINISH;
      FINISH: begin
        cs_n = 1'b1;
        done = 1'b1;
        next = start ? SETUP : IDLE;
        load = start;
      end
      default: next = IDLE;
    endcase
  end
endmodule
