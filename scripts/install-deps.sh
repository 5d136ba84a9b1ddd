#!/usr/bin/env bash
# Installs what building and testing Tarnwick needs on Debian 12 (and 13, which
# has no wkhtmltopdf: the Chromium renderer, on Qt WebEngine, converts there).
# Idempotent: asks apt only for what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format
    qt6-base-dev libgl-dev fonts-dejavu-core fonts-dejavu-extra qt6-webengine-dev
    libmobi-dev libmobi-tools libstb-dev libqpdf-dev qpdf libicu-dev help2man
    libfreetype-dev libfontconfig-dev
    fonts-noto-core fonts-noto-cjk fonts-symbola
    googletest libgtest-dev poppler-utils
    xvfb xauth xdotool libx11-dev
    desktop-file-utils appstream shared-mime-info
)
for option in "$@"; do
    case $option in
    --windows) packages+=(mingw-w64 g++-mingw-w64-x86-64-posix wine wine64) ;;
    # libFuzzer and the sanitizers' runtimes; LLVM's linker for the sanitized builds
    --fuzz) packages+=(clang libclang-rt-14-dev lld) ;;
    --package) packages+=(dpkg-dev lintian man-db) ;; # dpkg-shlibdeps, and the package's check
    esac
done

# Where the archive has them.
optional=(wkhtmltopdf)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
in_archive() { [[ $(apt-cache policy "$1" 2>/dev/null | awk '$1 == "Candidate:" {print $2}') =~ ^[0-9] ]]; }
missing=()
for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
done
sudo=""
[[ $(id -u) -eq 0 ]] || sudo=sudo
# An optional package alone is looked for in the lists apt has; with others, in fresh ones.
((${#missing[@]})) && $sudo apt-get update -qq
for package in "${optional[@]}"; do
    installed "$package" || ! in_archive "$package" || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
