# AddressSanitizer and UndefinedBehaviorSanitizer for every target of the project when
# QUORVANE_SANITIZE is on (CI's sanitizer leg). Any finding ends the process, so a test
# cannot pass over it.
function(quorvane_sanitize target)
  if(QUORVANE_SANITIZE)
    set(flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(${target} PRIVATE ${flags})
    target_link_options(${target} PRIVATE ${flags})
    # GCC 12.2 with ASan reports std::string assignments of a short literal under
    # -Wrestrict (GCC bug 105329); the plain build keeps the warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 12.3)
      target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
  endif()
endfunction()
