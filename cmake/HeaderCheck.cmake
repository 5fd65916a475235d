# Every header must compile as the only include of a translation unit, and twice in a row (its
# include guard). corvane_check_headers(root folder libraries...) compiles each header of
# <root>/<folder> that way, included as "<folder>/<name>.h", with the usage requirements of the
# libraries given after the folder. The checks are part of the normal build, gathered in the
# target corvane_header_checks; the test headers_compile_alone builds them again.
#
# The headers are globbed on purpose: the check is for every header in the folder, including
# ones a library's source list forgets.
add_custom_target(corvane_header_checks ALL)

function(corvane_check_headers root folder)
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/${folder}/*.h)
  set(units)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    get_filename_component(stem ${header} NAME_WE)
    set(unit ${PROJECT_BINARY_DIR}/header_check/${root}/${folder}/${stem}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${folder}/${name}\"\n#include \"${folder}/${name}\"\n" @ONLY)
    list(APPEND units ${unit})
  endforeach()
  if(NOT units)
    return()
  endif()
  set(check ${root}_${folder}_header_check)
  add_library(${check} OBJECT ${units})
  set_target_properties(${check} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  target_link_libraries(${check} PRIVATE ${ARGN})
  add_dependencies(corvane_header_checks ${check})
endfunction()
