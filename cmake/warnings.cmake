# Warnings on for our own targets only; third-party code keeps its own settings.
function(dravok_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Sources of one folder for this platform: foo_windows.cpp only on Windows, foo_posix.cpp only
# elsewhere, everything else always. New files are picked up when CMake re-runs.
function(dravok_platform_sources out_var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB files CONFIGURE_DEPENDS "${dir}/*.cpp")
    foreach(f IN LISTS files)
      if(f MATCHES "_windows\\.cpp$" AND NOT WIN32)
        continue()
      endif()
      if(f MATCHES "_posix\\.cpp$" AND WIN32)
        continue()
      endif()
      list(APPEND result "${f}")
    endforeach()
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
