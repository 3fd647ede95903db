#!/usr/bin/env bash
# Makes the decode fixtures with ffmpeg from one 16 x 16 picture of four solid 8 x 8 quadrants
# (red, green / blue, white), so that a decoder's output can be checked against known colours:
# quadrants.gif (a palette of exactly those four), quadrants.bmp (24-bit) and quadrants.jpg
# (quality 2 of ffmpeg's mjpeg scale, 4:4:4: each JPEG block is one solid colour, which decodes
# within a few levels).
set -euo pipefail
cd "$(dirname "$0")"
python3 - <<'PY' > quadrants.rgb
import sys
colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
rows = []
for y in range(16):
    for x in range(16):
        c = colours[(y // 8) * 2 + (x // 8)]
        sys.stdout.buffer.write(bytes(c))
PY
ff() { ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -s 16x16 -i quadrants.rgb "$@"; }
# The GIF's palette is made from the picture itself (four colours, no dithering), so it is exact.
ff -frames:v 1 -vf "split[a][b];[a]palettegen=max_colors=4:reserve_transparent=0:stats_mode=single[p];[b][p]paletteuse=dither=none" quadrants.gif
ff -frames:v 1 -pix_fmt bgr24 quadrants.bmp
ff -frames:v 1 -pix_fmt yuvj444p -q:v 2 quadrants.jpg
rm quadrants.rgb
