# Copies files and folders of one built tree into another:
#   cmake -DFROM=tree -DTO=tree -DPATHS="a/b|c" -P copy_data.cmake
# Each path is relative to both trees; a folder is copied whole.
string(REPLACE "|" ";" _paths "${PATHS}")
foreach(_p ${_paths})
  if(IS_DIRECTORY ${FROM}/${_p})
    file(COPY ${FROM}/${_p}/ DESTINATION ${TO}/${_p})
  elseif(EXISTS ${FROM}/${_p})
    get_filename_component(_dir ${TO}/${_p} DIRECTORY)
    file(MAKE_DIRECTORY ${_dir})
    file(COPY_FILE ${FROM}/${_p} ${TO}/${_p})
  else()
    message(FATAL_ERROR "${FROM}/${_p} is missing: build that tree first")
  endif()
endforeach()
