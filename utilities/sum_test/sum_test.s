; sum_test.s: a test of ADD on the console, for a build's check. It sums the
; eight bytes of TABLE into SUM (low byte at $10, high byte at $11) and stops
; at a BRK; the script sum_test.quiv then looks at SUM.

SUM   = $10

        .import __CODE_LOAD__, __CODE_SIZE__

        .segment "CODE_RECORD"
        .word 0, __CODE_LOAD__ - $8000, __CODE_SIZE__

        .segment "VECTORS_RECORD"
        .word 0, $7FFA, 6

        .segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta SUM
        sta SUM+1
        ldx #0
next:   lda table,x
        jsr add
        inx
        cpx #8
        bne next
        brk
        .byte $00           ; the BRK's signature byte

; Adds A to SUM: the routine under test.
add:    clc
        adc SUM
        sta SUM
        bcc done
        inc SUM+1
done:   rts

interrupt:
        rti

table:  .byte $12, $34, $56, $78, $9A, $BC, $DE, $F0

        .segment "VECTORS"
        .word interrupt, reset, interrupt
