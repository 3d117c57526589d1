# The windowless engine built with the synthetic first-game scripts, over the
# synthetic folder (start world, native scripts on) and over a copy with one
# admitted entry changed: the log of world load.
# cmake -DWRITER=<firstGameListlifeWriter> -DENGINE=<firstGameHeadless> -DWORK=<folder> -P this
set(admitted 112)      # admitted entries of the fixture's seed
set(changed 560)       # the last admitted one, which --change alters

# Enter pressed every twenty frames takes the start sequence to a new game.
function(run_engine folder out)
  string(REPEAT "1 28 0 0\n1 0 0 0\nrepeat 20\n" 10 script)
  file(WRITE ${WORK}/enter.txt "${script}")
  execute_process(COMMAND ${ENGINE} --data ${folder} --debug --frames 300 --input ${WORK}/enter.txt
    WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE log ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
  message("--- ${folder} (exit ${rc})\n${log}${err}")
  set(${out} "${log}" PARENT_SCOPE)
endfunction()

function(expect log line)
  string(FIND "${log}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing: ${line}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${WRITER} --start-world ${WORK}/data COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WRITER} --start-world --change ${WORK}/changed
  OUTPUT_VARIABLE said COMMAND_ERROR_IS_FATAL ANY)
if(NOT said STREQUAL "changed life ${changed}\n")
  message(FATAL_ERROR "the writer changed another life: ${said}")
endif()

run_engine(${WORK}/data log)
expect("${log}" "[LIFE] Native script validation: ${admitted} verified, 0 disabled (bytecode mismatch)")
expect("${log}" "[LIFE] Native life scripts initialized: ${admitted} overrides registered")
string(FIND "${log}" "bytecode differs" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a life of the generating data was disabled")
endif()

math(EXPR kept "${admitted} - 1")
run_engine(${WORK}/changed log)
expect("${log}" "[LIFE] Life ${changed}: bytecode differs from dump, disabling native script")
string(REGEX MATCHALL "Life [0-9]+: bytecode differs" differs "${log}")
list(REMOVE_DUPLICATES differs)
if(NOT differs STREQUAL "Life ${changed}: bytecode differs")
  message(FATAL_ERROR "disabled: ${differs}; expected only life ${changed}")
endif()
expect("${log}" "[LIFE] Native script validation: ${kept} verified, 1 disabled (bytecode mismatch)")
expect("${log}" "[LIFE] Native life scripts initialized: ${kept} overrides registered")
