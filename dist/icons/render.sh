#!/bin/sh
# Renders the hicolor PNG icons of the desktop entry and the bookmark file type from their SVGs.
# Run after changing an SVG and commit the PNGs (the build does not need rsvg-convert).
# Needs rsvg-convert (Debian package librsvg2-bin).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
for name in org.ombrix.Tessel application-x-tessel-bookmarks; do
    for size in 16 22 24 32 48 64 128 256; do
        mkdir -p "$here/png/${size}x${size}"
        rsvg-convert --width "$size" --height "$size" \
            --output "$here/png/${size}x${size}/$name.png" "$here/$name.svg"
    done
done
