// A highway / farm-road crossing: the highway stays green until a car waits
// on the farm road and the long timer has run out.
module traffic (
    input  wire clk,
    input  wire rst,
    input  wire car,          // a car waits on the farm road
    input  wire long_done,    // the long timer has run out
    input  wire short_done,   // the short timer has run out
    output reg  hwy_green,
    output reg  hwy_yellow,
    output reg  farm_green,
    output reg  farm_yellow,
    output reg  start_timer
);
  localparam HG = 3'd0, HY = 3'd1, FG = 3'd2, FY = 3'd3, ALL_RED = 3'd4;

  reg [2:0] state, next;

  always @(posedge clk)
    if (rst) state <= ALL_RED;
    else     state <= next;

  always @* begin
    next = state;
    hwy_green = 1'b0;
    hwy_yellow = 1'b0;
    farm_green = 1'b0;
    farm_yellow = 1'b0;
    start_timer = 1'b0;
    case (state)
      ALL_RED: begin
        next = HG;
        start_timer = 1'b1;
      end
      HG: begin
        hwy_green = 1'b1;
        if (car && long_done) begin
          next = HY;
          start_timer = 1'b1;
        end
      end
      HY: begin
        hwy_yellow = 1'b1;
        if (short_done) begin
          next = FG;
          start_timer = 1'b1;
        end
      end
      FG: begin
        farm_green = 1'b1;
        if (!car || long_done) begin
          next = FY;
          start_timer = 1'b1;
        end
      end
      FY: begin
        farm_yellow = 1'b1;
        if (short_done) begin
          next = HG;
          start_timer = 1'b1;
        end
      end
      default: next = ALL_RED;
    endcase
  end
endmodule
