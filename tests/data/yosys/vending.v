// Sells an item for 20 cents; takes nickels and dimes, one coin a cycle,
// and gives a nickel back when a dime overpays.
module vending (
    input  wire clk,
    input  wire rst,
    input  wire nickel,
    input  wire dime,
    output reg  vend,
    output reg  change,
    output reg  ready          // no credit held
);
  localparam C0 = 2'd0, C5 = 2'd1, C10 = 2'd2, C15 = 2'd3;

  reg [1:0] credit, credit_next;

  always @(posedge clk)
    if (rst) credit <= C0;
    else     credit <= credit_next;

  always @* begin
    credit_next = credit;
    vend = 1'b0;
    change = 1'b0;
    ready = 1'b0;
    case (credit)
      C0: begin
        ready = 1'b1;
        if (dime) credit_next = C10;
        else if (nickel) credit_next = C5;
      end
      C5: begin
        if (dime) credit_next = C15;
        else if (nickel) credit_next = C10;
      end
      C10: begin
        if (dime) begin
          credit_next = C0;
          vend = 1'b1;
        end else if (nickel) credit_next = C15;
      end
      C15: begin
        if (dime) begin
          credit_next = C0;
          vend = 1'b1;
          change = 1'b1;
        end else if (nickel) begin
          credit_next = C0;
          vend = 1'b1;
        end
      end
    endcase
  end
endmodule
