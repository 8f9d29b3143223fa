// An instruction decoder that reads its 8-bit opcode with a casez in each
// state: every pattern is a compare of its own, so the FSM has dozens of
// control inputs, all functions of op and ready.
module decoder (input wire clk, input wire rst, input wire [7:0] op, input wire ready,
                output reg load, output reg store, output reg [1:0] unit, output reg busy);
  localparam IDLE = 3'd0, FETCH = 3'd1, ALU = 3'd2, MEM = 3'd3, BRANCH = 3'd4, WAIT = 3'd5,
             DONE = 3'd6;
  reg [2:0] state, next;
  always @(posedge clk) state <= rst ? IDLE : next;
  always @* begin
    next = state;
    load = 0;
    store = 0;
    unit = 2'b00;
    busy = 1;
    case (state)
      IDLE: begin
        busy = 0;
        casez (op)
          8'b1???????: next = FETCH;
          8'b01?????1: next = WAIT;
          8'b01?????0: next = ALU;
          8'b001???11: begin next = MEM; load = 1; end
          default: next = IDLE;
        endcase
      end
      FETCH:
        casez (op)
          8'b000?????: begin next = ALU; unit = 2'b01; end
          8'b001?????: begin next = MEM; load = 1; end
          8'b010?????: begin next = MEM; store = 1; end
          8'b011?0???: begin next = BRANCH; unit = 2'b10; end
          8'b011?1???: begin next = BRANCH; unit = 2'b11; end
          8'b1??????1: next = DONE;
          8'b1?????10: next = WAIT;
          default: next = IDLE;
        endcase
      ALU:
        casez ({ready, op})
          9'b0????????: unit = 2'b01;
          9'b1000?????: begin next = DONE; unit = 2'b01; end
          9'b1001?????: begin next = FETCH; unit = 2'b10; end
          9'b101??????: begin next = MEM; unit = 2'b11; store = 1; end
          9'b11???0???: next = DONE;
          9'b11???1??0: next = BRANCH;
          9'b11???1??1: begin next = IDLE; unit = 2'b10; end
        endcase
      MEM:
        casez ({ready, op})
          9'b0?????0??: load = 1;
          9'b0?????1??: store = 1;
          9'b1??????00: next = DONE;
          9'b1??????01: begin next = FETCH; load = 1; end
          9'b1??????10: begin next = WAIT; store = 1; end
          9'b1??????11: next = ALU;
        endcase
      BRANCH:
        casez (op)
          8'b????0000: next = FETCH;
          8'b????0001: begin next = ALU; unit = 2'b01; end
          8'b????001?: begin next = MEM; unit = 2'b10; end
          8'b????01??: next = DONE;
          8'b????1??0: begin next = WAIT; unit = 2'b11; end
          8'b????1??1: next = IDLE;
        endcase
      WAIT:
        casez ({ready, op})
          9'b0????????: ;
          9'b1???00???: next = FETCH;
          9'b1???01???: begin next = ALU; unit = 2'b01; end
          9'b1???10???: begin next = MEM; load = 1; end
          9'b1???11??0: next = DONE;
          9'b1???11??1: begin next = BRANCH; unit = 2'b10; end
        endcase
      DONE: begin
        busy = 0;
        casez (op)
          8'b11??????: next = FETCH;
          8'b10?????1: begin next = WAIT; store = 1; end
          8'b10?????0: next = MEM;
          8'b0???????: next = IDLE;
        endcase
      end
      default: next = IDLE;
    endcase
  end
endmodule
