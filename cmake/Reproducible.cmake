# Builds of one source give the same bytes whatever the folder, the time and the checkout's
# file times, so that anyone can check a package against the source it claims to come from.
#
# Every time stamp that ends up in the package is TOVEL_SOURCE_DATE_EPOCH, taken when the tree
# is configured: the SOURCE_DATE_EPOCH environment variable (the distributions' convention), else
# the time of the last commit of this very checkout (a tarball unpacked inside some other
# repository has no .git of its own), else a fixed time, that of the first release.
set(TOVEL_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
find_package(Git QUIET)
if(TOVEL_SOURCE_DATE_EPOCH STREQUAL "" AND GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} --git-dir=${PROJECT_SOURCE_DIR}/.git
                            log -1 --format=%ct OUTPUT_VARIABLE TOVEL_SOURCE_DATE_EPOCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A new commit or checkout moves HEAD's log; configure again to follow it.
    execute_process(COMMAND ${GIT_EXECUTABLE} --git-dir=${PROJECT_SOURCE_DIR}/.git
                            rev-parse --path-format=absolute --git-path logs/HEAD
                    OUTPUT_VARIABLE tovel_head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(EXISTS "${tovel_head_log}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tovel_head_log})
    endif()
endif()
if(TOVEL_SOURCE_DATE_EPOCH STREQUAL "")
    set(TOVEL_SOURCE_DATE_EPOCH 1797080400) # 2026-12-12 13:00:00 UTC
endif()
if(NOT TOVEL_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a count of seconds since 1970, "
                        "not \"${TOVEL_SOURCE_DATE_EPOCH}\".")
endif()
message(STATUS "Time stamps in the package: ${TOVEL_SOURCE_DATE_EPOCH}")

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # Neither folder's name reaches __FILE__ or the debug data. The compiler tries the last map
    # first, so a build folder inside the source folder is taken as a whole, not as a subfolder
    # whose name would stay.
    add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                        "-ffile-prefix-map=${PROJECT_BINARY_DIR}=."
                        # __DATE__ and __TIME__ would put the build's time into the program.
                        -Wdate-time)
endif()

# Folders made by the installation get the same mode whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# cpack reads this file before it packs: the DEB generator stamps every archive member with
# SOURCE_DATE_EPOCH, so the package does not carry the time it was made. The modes of the
# package's own members (control.tar.gz, data.tar.gz) are those cpack's umask gives, which no
# setting fixes; Debian's package builders use 022, and so must anyone who wants the same bytes.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackReproducible.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} NEWLINE_STYLE UNIX @ONLY CONTENT [=[
set(ENV{SOURCE_DATE_EPOCH} @TOVEL_SOURCE_DATE_EPOCH@)
execute_process(COMMAND sh -c umask OUTPUT_VARIABLE tovel_umask OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT tovel_umask STREQUAL "0022")
    message(WARNING "cpack runs with umask ${tovel_umask}: the package's members get modes "
                    "that differ from a build with umask 022, as Debian's package builders use.")
endif()
]=])
