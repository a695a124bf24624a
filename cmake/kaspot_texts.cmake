# Fills a template with what kaspot prints of its own declarations (its commands, options and exit codes), the
# ones its --help is made from: @KASPOT_SYNOPSIS@, @KASPOT_COMMANDS@, @KASPOT_OPTIONS@, @KASPOT_EXIT_STATUS@ (the
# manual page's sections) and @KASPOT_COMPLETION_DATA@ (the bash completion's words), and @PROJECT_VERSION@ and
# @KASPOT_INSTALLED_MODULE@ (where the build installs the module).
#   cmake -DKASPOT=EXECUTABLE -DTEMPLATE=FILE -DOUTPUT=FILE -DPROJECT_VERSION=VERSION
#         -DKASPOT_INSTALLED_MODULE=PATH -P kaspot_texts.cmake
function(kaspot_prints variable)
  execute_process(COMMAND ${KASPOT} ${ARGN} OUTPUT_VARIABLE printed RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${KASPOT} ${ARGN} failed: ${result}")
  endif()
  # The template's line ends the text.
  string(REGEX REPLACE "\n$" "" printed "${printed}")
  set(${variable} "${printed}" PARENT_SCOPE)
endfunction()

kaspot_prints(KASPOT_SYNOPSIS --manual synopsis)
kaspot_prints(KASPOT_COMMANDS --manual commands)
kaspot_prints(KASPOT_OPTIONS --manual options)
kaspot_prints(KASPOT_EXIT_STATUS --manual exit-status)
kaspot_prints(KASPOT_COMPLETION_DATA --completion-data)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
