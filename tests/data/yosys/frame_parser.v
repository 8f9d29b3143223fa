// A frame parser that classifies a 16-bit header field with a casez in each
// state, beside four flags: its compares read 20 signals besides the reset,
// more than the points of all of them can be run through, and there are
// more compares than a machine takes inputs. Later patterns overlap earlier
// ones, so that a case's priority (the patterns above not matching) decides
// where a row holds.
module frame_parser (input wire clk, input wire rst, input wire [15:0] field,
                     input wire valid, input wire last, input wire err, input wire ready,
                     output reg [1:0] kind, output reg take, output reg drop, output reg done,
                     output reg busy);
  localparam IDLE = 4'd0, TYPE = 4'd1, VLAN = 4'd2, QINQ = 4'd3, IPV4 = 4'd4, IPV6 = 4'd5,
             ARP = 4'd6, DROP = 4'd7, DONE = 4'd8;
  reg [3:0] state, next;
  always @(posedge clk) state <= rst ? IDLE : next;
  always @* begin
    next = state;
    kind = 2'b00;
    take = 0;
    drop = 0;
    done = 0;
    busy = 1;
    case (state)
      IDLE: begin
        busy = 0;
        casez ({valid, err, field[15:12]})
          6'b0?????: ;
          6'b11????: next = DROP;
          6'b101111: begin next = DROP; drop = 1; end
          6'b100000: next = DONE;  // a runt
          6'b100001: begin next = ARP; kind = 2'b10; end
          6'b100010: begin next = VLAN; kind = 2'b11; end
          6'b10????: next = TYPE;
        endcase
      end
      TYPE:
        casez ({valid, field})
          17'b0_????????????????: ;
          17'b1_00001???????????: begin next = IPV4; kind = 2'b01; end
          17'b1_1??0??????????01: begin next = IPV6; kind = 2'b10; end
          17'b1_????01???????1?0: begin next = ARP; kind = 2'b11; end
          17'b1_????????1001????: next = VLAN;
          17'b1_0???????????1???: next = QINQ;
          17'b1_0???????????????: begin next = DONE; take = 1; end  // a length, no type
          17'b1_11??????????????: begin next = DROP; drop = 1; end
          default: next = DROP;
        endcase
      VLAN, QINQ:
        casez ({valid, err, field})
          18'b?1_????????????????: next = DROP;
          18'b10_????0000????????: begin next = DROP; drop = 1; end
          18'b10_????1111????????: begin next = DONE; drop = 1; kind = 2'b11; end
          18'b10_0111????????????: begin next = IPV4; kind = 2'b01; end
          18'b10_????????????????: begin next = state == QINQ ? VLAN : TYPE; kind = 2'b11; end
          default: ;
        endcase
      IPV4, IPV6:
        casez ({valid, last, err, ready, field[13:12]})
          6'b??1???: begin next = DROP; drop = 1; end
          6'b1101??: begin next = DONE; take = 1; kind = {state == IPV6, 1'b1}; end
          6'b100100: begin take = 1; kind = 2'b01; end
          6'b100110: begin next = IPV6; take = 1; kind = 2'b10; end
          6'b100111: begin next = ARP; kind = 2'b11; end
          6'b1001??: take = 1;
          6'b0???11: next = IDLE;
          default: ;
        endcase
      ARP:
        casez ({valid, last, err, field[1:0]})
          5'b??1??: next = DROP;
          5'b11001: begin next = DONE; take = 1; kind = 2'b10; end
          5'b11010: begin next = IDLE; take = 1; kind = 2'b11; end
          5'b11???: begin next = TYPE; drop = 1; end
          5'b10???: take = 1;
          5'b0???1: kind = 2'b10;
          default: ;
        endcase
      DROP: begin
        drop = 1;
        casez ({valid, last, ready, field[3:2]})
          5'b11?11: begin next = DONE; kind = 2'b11; end
          5'b11?0?: next = IDLE;
          5'b11?1?: begin next = TYPE; kind = 2'b10; end
          5'b10100: begin drop = 0; next = ARP; end
          default: ;
        endcase
      end
      DONE: begin
        done = 1;
        busy = 0;
        casez ({valid, err, field[15:12]})
          6'b10_0000: next = TYPE;
          6'b10_010?: begin next = IPV4; kind = 2'b01; end
          6'b10_1001: next = VLAN;
          6'b10_1?00: next = QINQ;
          6'b10_1???: begin next = IDLE; kind = 2'b11; end
          6'b10_0111: begin next = IPV6; kind = 2'b10; end
          6'b10_0011: begin next = ARP; take = 1; end
          10'b11_????????: next = DROP;
          default: next = IDLE;
        endcase
      end
      default: next = IDLE;
    endcase
  end
endmodule
