; PICTURE.PRG: a program for the simulated console that draws, to watch with
; quiv-board --screen=FILE.png (or quiv --console-screen=FILE.png). Load it
; with F6: a bar across the top, a brick wall below it that scrolls to the
; left, split from the bar at sprite 0's hit, and a ball that bounces along
; the bar. The frames it has split are counted at $10.

FRAMES = $10
BALL_X = $11
BALL_STEP = $12
SPRITES = $0200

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
        sta $2000           ; no NMI, no picture while it is drawn
        sta $2001
        sta FRAMES
        bit $2002
vblank: bit $2002
        bpl vblank

        lda #$3F            ; the palette
        sta $2006
        lda #$00
        sta $2006
        tax
palette_loop:
        lda palette,x
        sta $2007
        inx
        cpx #32
        bne palette_loop

        lda #$00            ; tiles 0-3 at the pattern table's start
        sta $2006
        sta $2006
        tax
pattern_loop:
        lda patterns,x
        sta $2007
        inx
        cpx #64
        bne pattern_loop

        lda #$20            ; both name tables: the bar's 4 rows, then bricks
        sta $2006
        lda #$00
        sta $2006
        ldy #2              ; tables 0 and 1
table_loop:
        ldx #128            ; 4 rows of the bar
        lda #1
bar_loop:
        sta $2007
        dex
        bne bar_loop
        ldx #0              ; 26 rows of bricks: 832 tiles, 3 x 256 + 64
        lda #2
brick_loop:
        sta $2007
        sta $2007
        sta $2007
        inx
        bne brick_loop
        ldx #64
brick_rest:
        sta $2007
        dex
        bne brick_rest
        ldx #64             ; the attributes: the bar in palette 0, bricks in 1
attribute_loop:
        lda attributes-1,x
        sta $2007
        dex
        bne attribute_loop
        dey
        bne table_loop

        ldx #0              ; sprites off screen, then sprite 0 and the ball
        lda #$FF
hide_loop:
        sta SPRITES,x
        inx
        bne hide_loop
        ldx #7
sprite_loop:
        lda sprites,x
        sta SPRITES,x
        dex
        bpl sprite_loop
        lda #16
        sta BALL_X
        lda #1
        sta BALL_STEP

        lda #$80            ; the NMI on
        sta $2000
        lda #$1E            ; background and sprites
        sta $2001

; Each frame: the bar unscrolled until sprite 0's hit at its bottom edge,
; then the wall scrolled by the frame count.
frame:  bit $2002
        bvs frame
hit:    bit $2002
        bvc hit
        lda FRAMES
        sta $2005
        lda #0
        sta $2005
        inc FRAMES
        jmp frame

; In the vertical blank: the sprites, the ball moved on, the scroll back to 0.
nmi:    pha
        lda #0
        sta $2003
        lda #>SPRITES
        sta $4014
        lda BALL_X
        clc
        adc BALL_STEP
        sta BALL_X
        sta SPRITES+7
        cmp #240
        bcc not_right
        lda #$FF
        sta BALL_STEP
not_right:
        lda BALL_X
        cmp #9
        bcs not_left
        lda #1
        sta BALL_STEP
not_left:
        lda #0
        sta $2005
        sta $2005
        pla
interrupt:
        rti

palette:
        .byte $0F, $12, $21, $30,  $0F, $06, $16, $27,  $0F, $00, $00, $00,  $0F, $00, $00, $00
        .byte $0F, $30, $30, $30,  $0F, $28, $38, $30,  $0F, $00, $00, $00,  $0F, $00, $00, $00

patterns:
        .res 16, $00                                          ; tile 0: empty
        .byte $FF, $FF, $FF, $FF, $FF, $FF, $00, $00          ; tile 1: the bar, its edge at the bottom
        .byte $00, $00, $00, $00, $00, $00, $FF, $FF
        .byte $FF, $01, $01, $01, $FF, $10, $10, $10          ; tile 2: bricks, mortar in colour 2
        .byte $00, $FE, $FE, $FE, $00, $EF, $EF, $EF
        .byte $3C, $7E, $FF, $FF, $FF, $FF, $7E, $3C          ; tile 3: the ball
        .byte $00, $18, $3C, $3C, $18, $00, $00, $00

; The attributes, written from the last byte: the bar's 4 rows (the first
; attribute row) in palette 0, the rest in 1.
attributes:
        .res 56, $55
        .res 8, $00

sprites:
        .byte 30, 3, $20, 128                                 ; sprite 0 behind the bar's bottom edge
        .byte 12, 3, $01, 16                                  ; the ball, palette 1

        .segment "VECTORS"
        .word nmi, reset, interrupt
