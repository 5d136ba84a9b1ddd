#!/usr/bin/env bash
# Installs what building and testing Tarnwick needs on Debian 12. Idempotent:
# asks apt only for what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format
    qt6-base-dev libgl-dev fonts-dejavu-core fonts-dejavu-extra qt6-webengine-dev
    libmobi-dev libmobi-tools libstb-dev wkhtmltopdf libqpdf-dev qpdf libicu-dev help2man
    fonts-noto-core fonts-noto-cjk
    googletest libgtest-dev poppler-utils
    xvfb xauth xdotool libx11-dev
    desktop-file-utils appstream shared-mime-info
)
for option in "$@"; do
    case $option in
    --windows) packages+=(mingw-w64 g++-mingw-w64-x86-64-posix wine wine64) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;; # libFuzzer and the sanitizers' runtimes
    --package) packages+=(dpkg-dev lintian man-db) ;; # dpkg-shlibdeps, and the package's check
    esac
done

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
