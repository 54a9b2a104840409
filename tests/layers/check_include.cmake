# Compiles a one-line source that includes HEADER with only the include path VIEW, and
# checks the outcome: EXPECT=pass must compile; EXPECT=fail must fail because HEADER
# cannot be found (not for any other reason).
#   cmake -DCOMPILER=c++ -DVIEW=build/layers/engine -DHEADER=ui/MainWindow.h
#         -DEXPECT=fail -DWORK=folder -P check_include.cmake
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/probe.cpp "#include \"${HEADER}\"\n")
execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${VIEW} ${WORK}/probe.cpp
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(EXPECT STREQUAL "pass")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${HEADER} should compile with ${VIEW}:\n${output}")
    endif()
elseif(result EQUAL 0)
    message(FATAL_ERROR "${HEADER} compiled with ${VIEW}, which should not see it")
else()
    string(FIND "${output}" "${HEADER}" named)
    if(named EQUAL -1 OR NOT output MATCHES "[Nn]o such file|not found")
        message(FATAL_ERROR "${HEADER} failed with ${VIEW} for another reason:\n${output}")
    endif()
endif()
