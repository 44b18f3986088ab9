# zlib from Debian's MinGW package, linked statically.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# minizip's unzip sources, taken unmodified from the gcc-12-source tarball at
# configure time; they are never part of the repository.
set(MINIZIP_TARBALL /usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz)
set(MINIZIP_MEMBER gcc-12.2.0/zlib/contrib/minizip)
set(MINIZIP_DIR ${CMAKE_BINARY_DIR}/_deps/minizip)
set(MINIZIP_FILES unzip.c unzip.h ioapi.c ioapi.h crypt.h)
if(NOT EXISTS ${MINIZIP_DIR}/unzip.c)
  if(NOT EXISTS ${MINIZIP_TARBALL})
    message(FATAL_ERROR "${MINIZIP_TARBALL} is missing: run scripts/setup")
  endif()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/_deps/extract)
  set(members)
  foreach(f IN LISTS MINIZIP_FILES)
    list(APPEND members ${MINIZIP_MEMBER}/${f})
  endforeach()
  execute_process(
    COMMAND tar --no-same-owner -xJf ${MINIZIP_TARBALL} ${members}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/_deps/extract
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not extract minizip from ${MINIZIP_TARBALL}")
  endif()
  file(MAKE_DIRECTORY ${MINIZIP_DIR})
  foreach(f IN LISTS MINIZIP_FILES)
    file(COPY ${CMAKE_BINARY_DIR}/_deps/extract/${MINIZIP_MEMBER}/${f} DESTINATION ${MINIZIP_DIR})
  endforeach()
  file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/_deps/extract)
endif()
add_library(minizip STATIC ${MINIZIP_DIR}/unzip.c ${MINIZIP_DIR}/ioapi.c)
target_include_directories(minizip SYSTEM PUBLIC ${MINIZIP_DIR})
target_link_libraries(minizip PUBLIC ZLIB::ZLIB)
target_compile_options(minizip PRIVATE -w)

# GoogleTest, compiled for the target.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)
