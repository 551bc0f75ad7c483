# Debian packages, by what needs them. Sourced by run.sh and test.sh.
# shellcheck disable=SC2034
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev
                qt6-qpa-plugins fonts-dejavu-core)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick
               lintian appstream dpkg-dev devscripts file man-db libxcb1-dev)
