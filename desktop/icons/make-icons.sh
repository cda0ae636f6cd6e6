#!/usr/bin/env bash
# Renders the icon's three images from quarnel_test.svg (32 x 32 in two colours, 32 x 32 and
# 16 x 16 in sixteen), packs them into quarnel_test.ico and writes the window icon's pixels for
# the program into quarnel_test-pixels.inc. Run it after changing the drawing and commit what it
# writes: the build only uses the results. Needs Debian's librsvg2-bin, imagemagick and
# python3.
set -euo pipefail
cd "$(dirname "$0")"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The standard sixteen colours, and black and white.
convert xc:'#000000' xc:'#800000' xc:'#008000' xc:'#808000' xc:'#000080' xc:'#800080' \
    xc:'#008080' xc:'#c0c0c0' xc:'#808080' xc:'#ff0000' xc:'#00ff00' xc:'#ffff00' \
    xc:'#0000ff' xc:'#ff00ff' xc:'#00ffff' xc:'#ffffff' +append "$tmp/16.png"
convert xc:'#000000' xc:'#ffffff' +append "$tmp/2.png"

# render SIZE COLOURS [STYLESHEET]: each pixel becomes transparent or the nearest colour.
render() {
    rsvg-convert -w "$1" -h "$1" ${3:+--stylesheet "$3"} quarnel_test.svg -o "$tmp/drawn.png"
    convert "$tmp/drawn.png" \( +clone -alpha extract -threshold 50% \) \
        \( -clone 0 -alpha off +dither -remap "$tmp/$2.png" \) -delete 0 +swap -alpha off \
        -compose CopyOpacity -composite -strip PNG8:"quarnel_test-$1x$1-$2.png"
}
render 32 2 two-colours.css
render 32 16
render 16 16

python3 write_ico.py quarnel_test.ico quarnel_test-32x32-2.png:1 quarnel_test-32x32-16.png:4 \
    quarnel_test-16x16-16.png:4
python3 write_pixels.py quarnel_test-pixels.inc quarnel_test-16x16-16.png \
    quarnel_test-32x32-16.png
