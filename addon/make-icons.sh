#!/bin/sh
# Renders the toolbar and add-on icons from the application icon.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
svg="$here/../ui/resources/icons/tessel.svg"
for size in 16 32 48 128; do
    rsvg-convert --width "$size" --height "$size" --output "$here/extension/icons/tessel-$size.png" "$svg"
done
