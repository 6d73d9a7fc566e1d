; DEMO.PRG: a first program for the simulated console, to load with F6 and
; debug with F1. It sums the eight bytes of TABLE into SUM (low byte at $10,
; high byte at $11) through a subroutine, counts for about half a second, and
; stops at a BRK with the sum's low byte in A and its high byte in X. Go on
; from the BRK and it starts over.

SUM   = $10
ROUND = $12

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
start:  lda #0
        sta SUM
        sta SUM+1
        ldx #0
loop:   lda table,x
        jsr add
        inx
        cpx #8
        bne loop
        lda #3              ; three rounds of 256 x 256 short loops
        sta ROUND
        ldy #0
wait:   ldx #0
spin:   dex
        bne spin
        dey
        bne wait
        dec ROUND
        bne wait
        lda SUM
        ldx SUM+1
        brk
        .byte $00           ; the BRK's signature byte
        jmp start

; Adds A to SUM.
add:    clc
        adc SUM
        sta SUM
        bcc done
        inc SUM+1
done:   rts

; Without the debug monitor a BRK comes here, and goes on behind itself.
interrupt:
        rti

table:  .byte $12, $34, $56, $78, $9A, $BC, $DE, $F0

        .segment "VECTORS"
        .word interrupt, reset, interrupt
