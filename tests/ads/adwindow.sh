#!/bin/sh
# Runs a test program on a virtual display of its own.
# Usage: adwindow.sh PROGRAM [ARGUMENTS...]   (needs Xvfb)
set -eu
test=adwindow
. "$(dirname "$0")/../ui/xdisplay.sh"
"$@"
