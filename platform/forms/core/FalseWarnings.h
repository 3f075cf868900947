#pragma once
// g++ 12 takes libstdc++'s copy into a string's inline buffer, where a concatenation appends to a
// temporary string (std::string(a) + b, s + "..." + t), for an access out of its bounds
// (char_traits.h: "forming offset [32, N] is out of the bounds [0, 32]", "writing N bytes into a
// region of size 16") on correct code, and reports it as whichever of -Warray-bounds,
// -Wstringop-overflow and -Wstringop-overread is on; g++ 13 no longer does. The statement where it
// does is put between these two, which turn those three off for it alone (the sanitizer build
// checks every access at run time):
//
//   KB_FALSE_STRING_BOUNDS_OFF
//   return std::string(kPrefixo) + " ORDER BY 1";
//   KB_FALSE_STRING_BOUNDS_ON
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define KB_FALSE_STRING_BOUNDS_OFF                                                    \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Warray-bounds\"") \
      _Pragma("GCC diagnostic ignored \"-Wstringop-overflow\"")                       \
          _Pragma("GCC diagnostic ignored \"-Wstringop-overread\"")
#define KB_FALSE_STRING_BOUNDS_ON _Pragma("GCC diagnostic pop")
#else
#define KB_FALSE_STRING_BOUNDS_OFF
#define KB_FALSE_STRING_BOUNDS_ON
#endif
