// Receives framed packets byte by byte: two sync bytes, a two-byte header,
// a length, the payload, two CRC bytes, then an answer. An abort or a bad
// sync drops the frame.
module packet_rx (
    input  wire clk,
    input  wire rst,
    input  wire valid,     // a byte is there this cycle
    input  wire is_sync,
    input  wire len_zero,
    input  wire last,      // the payload's last byte
    input  wire crc_ok,
    input  wire abort,
    output reg  hdr_en,
    output reg  len_en,
    output reg  pay_en,
    output reg  crc_en,
    output reg  ack,
    output reg  nak,
    output reg  busy
);
  localparam IDLE = 4'd0, SYNC = 4'd1, HDR0 = 4'd2, HDR1 = 4'd3, LEN = 4'd4, PAY = 4'd5,
             CRC0 = 4'd6, CRC1 = 4'd7, CHECK = 4'd8, ACK = 4'd9, NAK = 4'd10, DROP = 4'd11,
             WAIT = 4'd12, GAP = 4'd13;

  reg [3:0] state, next;

  always @(posedge clk)
    if (rst) state <= IDLE;
    else     state <= next;

  always @* begin
    next = state;
    hdr_en = 1'b0;
    len_en = 1'b0;
    pay_en = 1'b0;
    crc_en = 1'b0;
    ack = 1'b0;
    nak = 1'b0;
    busy = 1'b1;
    case (state)
      IDLE: begin
        busy = 1'b0;
        if (valid && is_sync) next = SYNC;
      end
      SYNC: if (valid) next = is_sync ? HDR0 : DROP;
      HDR0: if (abort) next = DROP; else if (valid) begin hdr_en = 1'b1; next = HDR1; end
      HDR1: if (abort) next = DROP; else if (valid) begin hdr_en = 1'b1; next = LEN; end
      LEN:  if (abort) next = DROP; else if (valid) begin len_en = 1'b1; next = len_zero ? CRC0 : PAY; end
      PAY: begin
        if (abort) next = DROP;
        else if (valid) begin
          pay_en = 1'b1;
          next = last ? CRC0 : PAY;
        end else next = WAIT;
      end
      WAIT: if (abort) next = DROP; else if (valid) begin pay_en = 1'b1; next = last ? CRC0 : PAY; end
      CRC0: if (abort) next = DROP; else if (valid) begin crc_en = 1'b1; next = CRC1; end
      CRC1: if (abort) next = DROP; else if (valid) begin crc_en = 1'b1; next = CHECK; end
      CHECK: next = crc_ok ? ACK : NAK;
      ACK: begin ack = 1'b1; next = GAP; end
      NAK: begin nak = 1'b1; next = GAP; end
      DROP: begin nak = 1'b1; next = valid ? DROP : GAP; end
      GAP: begin busy = 1'b0; next = IDLE; end
      default: next = IDLE;
    endcase
  end
endmodule
