# The warnings every target of the project is built with. Developers' and CI's
# builds turn them into errors (FILBRAC_WERROR); a packager's newer compiler
# may warn about new things without breaking the build.
option(FILBRAC_WERROR "Treat compiler warnings as errors" OFF)

add_library(filbrac_warnings INTERFACE)
add_library(filbrac::warnings ALIAS filbrac_warnings)
target_compile_options(filbrac_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wconversion
  $<$<BOOL:${FILBRAC_WERROR}>:-Werror>)
