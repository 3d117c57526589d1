# The second configuration: the project configured and built in WORK/build
# (Kesto, the windowless engine and the catalogue test) with VREX_LISTLIFE at
# the synthetic first-game folder, with the parent build's compilers,
# launchers and dependencies; its windowless engine then runs over that folder
# (start world, native scripts on) and over a copy with one admitted entry
# changed: the log of world load.
# cmake -DWRITER=<firstGameListlifeWriter> -DWORK=<folder> -DSOURCE_DIR=<project>
#       -DGENERATOR= -DBUILD_TYPE= -DCXX= -DCC= -DCXX_LAUNCHER= -DC_LAUNCHER=
#       -DPREFIX_PATH= -DIMGUI_DIR= -DSTB_DIR= -DWERROR= -DSANITIZE= -P this
set(admitted 81)      # admitted entries of the fixture's seed
set(changed 560)       # the last admitted one, which --change alters

# Enter pressed every twenty frames takes the start sequence to a new game.
function(run_engine folder out)
  string(REPEAT "1 28 0 0\n1 0 0 0\nrepeat 20\n" 10 script)
  file(WRITE ${WORK}/enter.txt "${script}")
  execute_process(
    COMMAND ${WORK}/build/tools/headless/kesto_headless --data ${folder} --debug --frames 300 --input ${WORK}/enter.txt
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

# The data folders are written anew; the build folder is kept, so that a
# second run only rebuilds what changed.
file(REMOVE_RECURSE ${WORK}/data ${WORK}/changed)
execute_process(COMMAND ${WRITER} --start-world ${WORK}/data COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WRITER} --start-world --change ${WORK}/changed
  OUTPUT_VARIABLE said COMMAND_ERROR_IS_FATAL ANY)
if(NOT said STREQUAL "changed life ${changed}\n")
  message(FATAL_ERROR "the writer changed another life: ${said}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK}/build -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC}
    -DCMAKE_CXX_COMPILER_LAUNCHER=${CXX_LAUNCHER} -DCMAKE_C_COMPILER_LAUNCHER=${C_LAUNCHER}
    "-DCMAKE_PREFIX_PATH=${PREFIX_PATH}" -DVREX_IMGUI_DIR=${IMGUI_DIR} -DVREX_STB_DIR=${STB_DIR}
    -DVREX_WERROR=${WERROR} -DVREX_SANITIZE=${SANITIZE} -DVREX_LISTLIFE=${WORK}/data
  OUTPUT_VARIABLE configured ERROR_VARIABLE configureErrors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure failed:\n${configured}${configureErrors}")
endif()
expect("${configured}" "-- Native life scripts: generated from ${WORK}/data")
# The catalogue test is built, not run: it holds for the game's own data.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build -j4 --target Kesto kesto_headless nativeCatalogueTests
  OUTPUT_VARIABLE built ERROR_VARIABLE buildErrors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "build failed:\n${built}${buildErrors}")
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
