# Cross-building for 64-bit ARM Linux with Debian's GNU toolchain
# (g++-aarch64-linux-gnu). Programs are linked statically, so qemu-aarch64 in
# user mode runs them on this machine without the target's libraries; CTest,
# GoogleTest's discovery and the tests that start fluid2d-replay go through it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Headers, libraries and CMake packages come from the target's tree (Debian's
# cross packages install it under /usr/aarch64-linux-gnu) and from the roots
# the caller adds with -DCMAKE_FIND_ROOT_PATH=... (a prefix holding GoogleTest,
# libpng and zlib for the target); programs run during the build come
# from this machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The tests run under qemu-aarch64 on two processors (the script says why).
find_program(FLUID_QEMU_AARCH64 qemu-aarch64)
find_program(FLUID_TASKSET taskset)
if(FLUID_QEMU_AARCH64 AND FLUID_TASKSET)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../emulators/qemu-aarch64-two.sh)
elseif(FLUID_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FLUID_QEMU_AARCH64})
endif()
