; A program for the video chip's tests: it draws a known background and two
; sprites, then waits for sprite 0's hit in every frame and counts the
; frames it saw one in (at $10), as a program that splits its screen there
; does.
;
; Tiles: 1 a frame, 2 stripes, 3 a 3x3 block in its top-left corner.
; Name table: row 0 holds tiles 1, 2, 1; row 1 tile 2 at its left. The
; background is scrolled 4 dots to the left. Sprite 0 (tile 3, in front)
; at X 10, Y 1; sprite 1 (tile 3, behind the background, palette 1) at
; X 2, Y 8.

SPLITS = $10

        .segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        bit $2002
vblank1:
        bit $2002
        bpl vblank1
vblank2:
        bit $2002
        bpl vblank2

        lda #$3F            ; the palette
        sta $2006
        lda #$00
        sta $2006
        ldx #0
palette_loop:
        lda palette,x
        sta $2007
        inx
        cpx #32
        bne palette_loop

        lda #$00            ; tiles 0-3 at the pattern table's start
        sta $2006
        sta $2006
        ldx #0
pattern_loop:
        lda patterns,x
        sta $2007
        inx
        cpx #64
        bne pattern_loop

        lda #$20            ; name table 0 and its attributes all 0
        sta $2006
        lda #$00
        sta $2006
        ldy #4
        ldx #0
clear_loop:
        sta $2007
        inx
        bne clear_loop
        dey
        bne clear_loop

        lda #$20            ; row 0: 1, 2, 1
        sta $2006
        lda #$00
        sta $2006
        lda #1
        sta $2007
        lda #2
        sta $2007
        lda #1
        sta $2007
        lda #$20            ; row 1: 2
        sta $2006
        lda #$20
        sta $2006
        lda #2
        sta $2007

        ldx #0              ; sprite memory through page 2: all off screen but two
        lda #$FF
fill_loop:
        sta $0200,x
        inx
        bne fill_loop
        ldx #0
sprite_loop:
        lda sprites,x
        sta $0200,x
        inx
        cpx #8
        bne sprite_loop
        lda #0
        sta $2003
        lda #2
        sta $4014

        jsr scroll
        lda #$80            ; the NMI on, both pattern tables at 0
        sta $2000
        lda #$1E            ; background and sprites, in the left 8 dots too
        sta $2001

frame:  bit $2002           ; sprite 0's flag clears at the end of vertical blank
        bvs frame
hit:    bit $2002
        bvc hit
        inc SPLITS
        jmp frame

scroll: lda #4
        sta $2005
        lda #0
        sta $2005
        rts

; Each vertical blank sets the scroll again, as a program that splits does.
nmi:    pha
        jsr scroll
        pla
irq:    rti

palette:
        .byte $0F, $16, $2A, $30,  $0F, $00, $00, $00,  $0F, $00, $00, $00,  $0F, $00, $00, $00
        .byte $0F, $00, $00, $14,  $0F, $00, $00, $19,  $0F, $00, $00, $00,  $0F, $00, $00, $00

patterns:
        .res 16, $00                                          ; tile 0: empty
        .byte $FF, $81, $BD, $A5, $A5, $BD, $81, $FF          ; tile 1, low plane
        .byte $00, $00, $3C, $3C, $3C, $3C, $00, $00          ;         high plane
        .byte $33, $33, $33, $33, $33, $33, $33, $33          ; tile 2: 00112233
        .byte $0F, $0F, $0F, $0F, $0F, $0F, $0F, $0F
        .byte $E0, $E0, $E0, $00, $00, $00, $00, $00          ; tile 3: a 3x3 block of 3
        .byte $E0, $E0, $E0, $00, $00, $00, $00, $00

sprites:
        .byte 1, 3, $00, 10                                   ; Y, tile, attributes, X
        .byte 8, 3, $21, 2

        .segment "VECTORS"
        .word nmi, reset, irq
