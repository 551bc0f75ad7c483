# Builds of one source give the same bytes whatever the folder, the time and the checkout's
# file times, so that anyone can check a package against the source it claims to come from.
#
# Every time stamp that ends up in the program or the package is TOVEL_SOURCE_DATE_EPOCH, taken
# when the tree is configured from, in this order:
#   - the SOURCE_DATE_EPOCH environment variable (the distributions' convention);
#   - the time of the last commit, where the source is a git checkout of its own;
#   - the date of the newest entry of packaging/changelog, so that a source tarball without
#     .git still builds the same bytes everywhere.

set(tovel_epoch_origin)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(TOVEL_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
    set(tovel_epoch_origin "the SOURCE_DATE_EPOCH environment variable")
else()
    find_package(Git QUIET)
    if(GIT_FOUND)
        # Only a checkout of this very tree counts: a tarball unpacked inside some other
        # repository must not take that repository's commit time.
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE tovel_git_top OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE tovel_git_status ERROR_QUIET)
        if(tovel_git_status EQUAL 0)
            get_filename_component(tovel_git_top "${tovel_git_top}" REALPATH)
            get_filename_component(tovel_source_real "${PROJECT_SOURCE_DIR}" REALPATH)
        endif()
        if(tovel_git_status EQUAL 0 AND tovel_git_top STREQUAL tovel_source_real)
            execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                            OUTPUT_VARIABLE TOVEL_SOURCE_DATE_EPOCH
                            OUTPUT_STRIP_TRAILING_WHITESPACE
                            RESULT_VARIABLE tovel_git_status ERROR_QUIET)
            if(tovel_git_status EQUAL 0 AND TOVEL_SOURCE_DATE_EPOCH)
                set(tovel_epoch_origin "the last commit")
                # A new commit or checkout moves HEAD's log; configure again to follow it.
                execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                                OUTPUT_VARIABLE tovel_git_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                                ERROR_QUIET)
                if(EXISTS "${tovel_git_dir}/logs/HEAD")
                    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                 "${tovel_git_dir}/logs/HEAD")
                endif()
            endif()
        endif()
    endif()
    if(NOT tovel_epoch_origin)
        # The trailer line of a Debian-style changelog entry: " -- who <mail>  RFC 2822 date".
        file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog tovel_trailer
             REGEX "^ -- .*>  " LIMIT_COUNT 1)
        string(REGEX REPLACE "^ -- .*>  " "" tovel_changelog_date "${tovel_trailer}")
        execute_process(COMMAND date --utc --date "${tovel_changelog_date}" +%s
                        OUTPUT_VARIABLE TOVEL_SOURCE_DATE_EPOCH
                        OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE tovel_date_status)
        if(NOT tovel_date_status EQUAL 0)
            message(FATAL_ERROR "Cannot read the date of the newest entry of packaging/changelog "
                                "(\"${tovel_changelog_date}\"); set SOURCE_DATE_EPOCH instead.")
        endif()
        set(tovel_epoch_origin "the newest changelog entry, as this is no git checkout")
    endif()
endif()

# rcc takes 0 as "not set" and writes the files' own times again.
if(NOT TOVEL_SOURCE_DATE_EPOCH MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a positive count of seconds since 1970, "
                        "not \"${TOVEL_SOURCE_DATE_EPOCH}\".")
endif()
message(STATUS "Time stamps in the build: ${TOVEL_SOURCE_DATE_EPOCH} (from ${tovel_epoch_origin})")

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

# The resource tree that rcc embeds records each file's modification time, which is the time
# of the checkout, not of the source. rcc stamps them all with the one time given in its
# environment, which AUTORCC has no setting for; so the target's rcc is a small wrapper that
# sets it.
function(tovel_fixed_resource_times target)
    get_target_property(rcc Qt6::rcc LOCATION)
    set(wrapper ${PROJECT_BINARY_DIR}/tovel-rcc)
    file(CONFIGURE OUTPUT ${wrapper}.in NEWLINE_STYLE UNIX @ONLY CONTENT [=[
#!/bin/sh
SOURCE_DATE_EPOCH=@TOVEL_SOURCE_DATE_EPOCH@ QT_RCC_SOURCE_DATE_OVERRIDE=@TOVEL_SOURCE_DATE_EPOCH@ \
    exec '@rcc@' "$@"
]=])
    file(COPY_FILE ${wrapper}.in ${wrapper} ONLY_IF_DIFFERENT)
    file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set_target_properties(${target} PROPERTIES AUTORCC_EXECUTABLE ${wrapper})
endfunction()
