# The hardening Debian builds its packages with under hardening=+all: stack protector, stack
# clash protection, control-flow protection (x86 shadow stack and indirect branch tracking),
# fortified libc calls, a position-independent executable, and relocations made read-only
# after they are all bound at start ("full RELRO"). Applies to every target defined after this
# file is included.
option(TOVEL_HARDENING
       "Build with stack protector, stack clash and control-flow protection, _FORTIFY_SOURCE=2, PIE and full RELRO"
       ON)

if(TOVEL_HARDENING AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # With the policy of CMake 3.14 on, POSITION_INDEPENDENT_CODE links executables with -pie
    # once the toolchain is known to support it.
    include(CheckPIESupported)
    check_pie_supported(OUTPUT_VARIABLE tovel_pie_output LANGUAGES CXX)
    if(CMAKE_CXX_LINK_PIE_SUPPORTED)
        set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    else()
        message(WARNING "The linker cannot make position-independent executables:\n"
                        "${tovel_pie_output}")
    endif()

    add_compile_options(-fstack-protector-strong)

    # Only where the compiler and target have them: control-flow protection is x86 only, and
    # cross compilers for Windows lack stack clash protection (mingw-w64's GCC 12 accepts the
    # flag, then fails inside on the first function with a large frame).
    include(CheckCXXCompilerFlag)
    set(tovel_checked_flags -fstack-clash-protection -fcf-protection)
    if(WIN32)
        list(REMOVE_ITEM tovel_checked_flags -fstack-clash-protection)
    endif()
    foreach(flag IN ITEMS ${tovel_checked_flags})
        string(MAKE_C_IDENTIFIER "TOVEL_HAS${flag}" has_flag)
        check_cxx_compiler_flag(${flag} ${has_flag})
        if(${has_flag})
            add_compile_options(${flag})
        endif()
    endforeach()

    # The fortified calls exist only with optimisation, so not in Debug builds; and under
    # AddressSanitizer they would replace the very calls its interceptors check.
    if(NOT TOVEL_SANITIZE)
        add_compile_options(
            "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    endif()

    if(WIN32)
        # A Windows program's counterparts: its place in memory chosen at random over the whole
        # address space, and no code run from data. The checks of the stack protector and of
        # the fortified calls come from GCC's own library, linked in.
        add_link_options(LINKER:--dynamicbase LINKER:--high-entropy-va LINKER:--nxcompat
                         -fstack-protector-strong)
    else()
        add_link_options(LINKER:-z,relro LINKER:-z,now)
    endif()
endif()
