# Warnings for every target of the project; -Werror when QUORVANE_WERROR is on (CI).
function(quorvane_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wsuggest-override -Wnon-virtual-dtor -Wshadow=local)
  if(QUORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
