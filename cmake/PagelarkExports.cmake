# cmake -DNM=nm -DARCHIVE=lib.a -DOUT=file -P PagelarkExports.cmake
# Writes the linker's dynamic list of every global symbol the archive
# defines.
execute_process(COMMAND ${NM} --defined-only --extern-only --format=posix ${ARCHIVE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not list ${ARCHIVE}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(symbols)
foreach(line IN LISTS lines)
  # "NAME TYPE VALUE SIZE"; an archive's member lines end in ":".
  if(line MATCHES "^([^ ]+) [A-Za-z] ")
    list(APPEND symbols "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES symbols)
list(SORT symbols)
list(JOIN symbols ";\n  " body)
file(WRITE ${OUT} "{\n  ${body};\n};\n")
