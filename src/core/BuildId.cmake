# Writes OUTPUT with the whole revision hash of the sources in SOURCE_DIR ("unknown" outside a
# git checkout); leaves the file untouched when the revision is the same, so that nothing
# is recompiled needlessly.
execute_process(COMMAND git rev-parse HEAD WORKING_DIRECTORY "${SOURCE_DIR}"
                OUTPUT_VARIABLE _id OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _result)
if(NOT _result EQUAL 0 OR NOT _id)
  set(_id "unknown")
endif()
set(_content "#pragma once\n#define VX_BUILD_ID \"${_id}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
  if(_old STREQUAL _content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${_content}")
