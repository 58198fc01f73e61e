# The protections a distribution gives its own packages, for every program
# built here: code and data at random addresses (position-independent, and
# static-pie where the program is linked statically), a canary on every
# stack frame that holds an array, checked bounds in the C library's string
# and memory functions, probes for stack clashes, read-only relocations
# bound at start, a stack that cannot run code, and on ARM signed return
# addresses. Flags a distribution passes in
# CMAKE_CXX_FLAGS come first and stay; a _FORTIFY_SOURCE it sets is kept.
add_library(twigsweep_hardening INTERFACE)
target_compile_options(twigsweep_hardening INTERFACE -fstack-protector-strong)
# mingw-w64 links the checks from libssp, which only this brings in.
target_link_options(twigsweep_hardening INTERFACE -fstack-protector-strong)
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    # It checks only what the optimiser can see, so it needs optimisation.
    target_compile_options(twigsweep_hardening INTERFACE
        "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
endif()
if(NOT WIN32)
    # Statically linked programs get -static-pie where they are linked; of
    # -pie and -static-pie the last one given wins, so only a dynamic build
    # asks for -pie.
    target_compile_options(twigsweep_hardening INTERFACE -fPIE -fstack-clash-protection)
    if(NOT TWIGSWEEP_STATIC AND NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-static")
        target_link_options(twigsweep_hardening INTERFACE -pie)
    endif()
    # Return addresses signed with pointer authentication, which processors
    # that have it (ARMv8.3 and later) check in the program's own code. CET
    # on x86_64 and BTI on ARM are not asked for: the system turns them on
    # only for a program whose every part is marked for them, and Debian
    # 12's static C and C++ libraries are not, so the linker would leave
    # the program unmarked and their instructions would do nothing.
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
        target_compile_options(twigsweep_hardening INTERFACE -mbranch-protection=pac-ret)
    endif()
    target_link_options(twigsweep_hardening INTERFACE -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
endif()
