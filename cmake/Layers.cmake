# The include roots of the layers (docs/architecture.md).
#
# Sources include our headers by their path from the source root
# ("foundation/value.h"). The root itself is no include directory: each
# library target gets a root of its own that holds its folder's headers, and
# only they, under the same paths (links made when the build is configured).
# A target finds a header of another layer only when it links that layer's
# target, so an include of a layer the target does not link fails to build.
# The tests and the benchmarks, on top of every layer, get the tests folder
# as well ("tests/xlsx/sheetdump.h").

# budget_layer_headers(<target> <folder>): the headers of <folder> (not of its
# subfolders) under <folder>/ in the include root of <target>, public.
function(budget_layer_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# The include root of the tests folder, for test programs, test libraries
# and benchmarks: budget_test_headers(<target>).
set(BUDGET_TESTS_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include/tests)
file(MAKE_DIRECTORY ${BUDGET_TESTS_INCLUDE_ROOT})
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/tests ${BUDGET_TESTS_INCLUDE_ROOT}/tests SYMBOLIC)
function(budget_test_headers target)
  target_include_directories(${target} PUBLIC ${BUDGET_TESTS_INCLUDE_ROOT})
endfunction()
