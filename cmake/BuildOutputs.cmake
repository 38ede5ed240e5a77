# What each target leaves in the build folder: the file outputs/<target>
# lists it, a path a line. tools/bootstrap.sh skips a build only while these
# files are all there, so that a program deleted, or a clean of the build, is
# built again though no source changed.

# Every program of the tree under `dir`, with its path.
function(budget_record_programs dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/outputs/${target} CONTENT "$<TARGET_FILE:${target}>\n")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    budget_record_programs(${subdir})
  endforeach()
endfunction()

# The files a target of custom commands makes.
function(budget_record_outputs target)
  list(JOIN ARGN "\n" lines)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/outputs/${target} CONTENT "${lines}\n")
endfunction()
