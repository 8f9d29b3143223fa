// Round-robin arbiter for three requesters: a grant is held while its
// request stays up, then passes to the next requester in turn.
module arbiter (
    input  wire       clk,
    input  wire       rst,
    input  wire [2:0] req,
    output reg  [2:0] gnt,
    output reg        busy
);
  localparam IDLE = 3'b000, G0 = 3'b001, G1 = 3'b010, G2 = 3'b100;

  reg [2:0] state, next;

  always @(posedge clk)
    if (rst) state <= IDLE;
    else     state <= next;

  always @* begin
    next = state;
    gnt = 3'b000;
    busy = 1'b1;
    case (state)
      IDLE: begin
        busy = 1'b0;
        if (req[0]) next = G0;
        else if (req[1]) next = G1;
        else if (req[2]) next = G2;
      end
      G0: begin
        gnt = 3'b001;
        if (!req[0]) begin
          if (req[1]) next = G1;
          else if (req[2]) next = G2;
          else next = IDLE;
        end
      end
      G1: begin
        gnt = 3'b010;
        if (!req[1]) begin
          if (req[2]) next = G2;
          else if (req[0]) next = G0;
          else next = IDLE;
        end
      end
      G2: begin
        gnt = 3'b100;
        if (!req[2]) begin
          if (req[0]) next = G0;
          else if (req[1]) next = G1;
          else next = IDLE;
        end
      end
      default: next = IDLE;
    endcase
  end
endmodule
