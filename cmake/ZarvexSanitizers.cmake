# The sanitizer builds of `make test`. ZARVEX_SANITIZE:
#   ON or address  AddressSanitizer with UndefinedBehaviorSanitizer (every suite)
#   thread         ThreadSanitizer (the suites labelled "threads")
# A sanitizer cannot be combined with the other, so each has a build of its own.
string(TOLOWER "${ZARVEX_SANITIZE}" zarvex_sanitize)
if(zarvex_sanitize STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(zarvex_sanitize STREQUAL "address" OR ZARVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
