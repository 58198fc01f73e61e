# The protections a distribution gives its own packages, for every program
# built here: code and data at random addresses (position-independent, and
# static-pie where the program is linked statically), a canary on every
# stack frame that holds an array, checked bounds in the C library's string
# and memory functions, probes for stack clashes, read-only relocations
# bound at start, a stack that cannot run code, and the control-flow
# protection of each machine. Flags a distribution passes in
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
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        target_compile_options(twigsweep_hardening INTERFACE -fcf-protection)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
        target_compile_options(twigsweep_hardening INTERFACE -mbranch-protection=standard)
    endif()
    target_link_options(twigsweep_hardening INTERFACE -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
endif()
