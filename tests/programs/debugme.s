; DEBUGME.PRG: a program for the debugger's scenarios, with its labels and
; source lines. It counts COUNTER up to 3, adding it into TOTAL through a
; subroutine each round, writes a NOP over the instruction at PATCHED (where
; a breakpoint would stand) and stops at a BRK; from there it starts over.

COUNTER = $10
TOTAL   = $11

        .import __CODE_LOAD__, __CODE_SIZE__

        .segment "CODE_RECORD"
        .word 0, __CODE_LOAD__ - $8000, __CODE_SIZE__

        .segment "VECTORS_RECORD"
        .word 0, $7FFA, 6

        .segment "CODE"
reset:  sei
        ldx #$FF
        txs
main:   lda #0
        sta COUNTER
        sta TOTAL
loop:   inc COUNTER
        jsr bump
        lda COUNTER
        cmp #3
        bne loop
        lda #$EA            ; NOP
        sta patched
patched:
        cld
        brk
        .byte $00           ; the BRK's signature byte
        jmp main

; Adds COUNTER to TOTAL.
bump:   lda TOTAL
        clc
        adc COUNTER
        sta TOTAL
        rts

interrupt:
        rti

        .segment "VECTORS"
        .word interrupt, reset, interrupt
