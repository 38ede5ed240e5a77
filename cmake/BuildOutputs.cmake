# What each target leaves in the build folder: the file outputs/<target>
# lists it, a path a line. tools/bootstrap.sh skips a build only while these
# files are all there, so that a program deleted, or a clean of the build, is
# built again though no source changed. The list of a target that is gone
# from the tree goes with it (budget_forget_gone_targets), or its files,
# which nothing makes any longer, would be missed by every start.

# Every program of the tree under `dir`, with its path.
function(budget_record_programs dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/outputs/${target} CONTENT "$<TARGET_FILE:${target}>\n")
      set_property(GLOBAL APPEND PROPERTY BUDGET_RECORDED_TARGETS ${target})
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
  set_property(GLOBAL APPEND PROPERTY BUDGET_RECORDED_TARGETS ${target})
endfunction()

# Removes the lists of outputs/ that this configuring recorded for no target:
# those of targets that the tree no longer has. Called once every target was
# recorded.
function(budget_forget_gone_targets)
  get_property(recorded GLOBAL PROPERTY BUDGET_RECORDED_TARGETS)
  file(GLOB listed LIST_DIRECTORIES true RELATIVE ${CMAKE_BINARY_DIR}/outputs ${CMAKE_BINARY_DIR}/outputs/*)
  foreach(name IN LISTS listed)
    if(NOT name IN_LIST recorded)
      file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/outputs/${name})
    endif()
  endforeach()
endfunction()
