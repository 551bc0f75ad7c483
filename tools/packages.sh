# Debian packages, by what needs them. Sourced by run.sh and test.sh.
# shellcheck disable=SC2034
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev
                qt6-qpa-plugins fonts-dejavu-core libxcb1-dev libxcb-randr0-dev)
# Qt's own translations, which the package recommends: the chooser in the user's language.
RUN_PACKAGES=(qt6-translations-l10n)
# dbus-x11 lets libdbus autolaunch a session bus where none runs: the leftovers test shows none
# is started.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xauth xdotool xclip x11-utils imagemagick
                dbus-x11 lintian appstream desktop-file-utils dpkg-dev devscripts file man-db)
# xrdb (x11-xserver-utils) sets Xft.dpi in the root window's resources, as desktops do, for the
# scale guard's case of a DPI setting that no Qt variable shows.
TEST_PACKAGES+=(x11-xserver-utils)
# The desktop columns: a window manager, and the GTK platform theme a GNOME desktop gives Qt.
TEST_PACKAGES+=(openbox qt6-gtk-platformtheme)
# The kwin desktop column: KDE's window manager on X11 with its Breeze frame (a session bus for it
# comes with the dbus package below).
TEST_PACKAGES+=(kwin-x11 kwin-style-breeze)
# The form read over AT-SPI: a session bus, the accessibility bus and registry, and a client.
TEST_PACKAGES+=(dbus at-spi2-core python3-pyatspi)
# The help read by a real screen reader: Orca, whose log gives the lines it speaks, read through a
# pseudo-terminal by script (bsdutils, which every Debian system has).
TEST_PACKAGES+=(orca)
# The Wayland smoke run: a headless compositor and Qt's Wayland platform plugin.
TEST_PACKAGES+=(weston qt6-wayland)
# The reliability suite: libFuzzer (clang), fault injection (strace), memcheck, and the core's
# Windows build (mingw-w64) run under Wine.
TEST_PACKAGES+=(clang-14 libclang-rt-14-dev strace valgrind g++-mingw-w64-x86-64 wine wine64)
# The Windows program's installer (makensis, also for the windows preset) and the Windows program
# driven under Wine (with xdotool, xclip and Xvfb above).
TEST_PACKAGES+=(nsis)
# The reproducible-package check shows where two builds differ.
TEST_PACKAGES+=(diffoscope-minimal)
# The writer's fault cases on real file systems made on loop images: btrfs and XFS (mkfs.ext2 and
# mkfs.ext4 come with e2fsprogs, which every Debian system has).
TEST_PACKAGES+=(btrfs-progs xfsprogs)
# The RPM package beside the .deb: rpmbuild (rpm), which cpack's RPM generator runs, and rpmlint,
# which the packaging test runs on it.
TEST_PACKAGES+=(rpm rpmlint)
# The same rows through a FUSE layer that hides btrfs's cloning below it (bindfs), and as another
# user (setpriv, in util-linux, which every Debian system has).
TEST_PACKAGES+=(bindfs)
