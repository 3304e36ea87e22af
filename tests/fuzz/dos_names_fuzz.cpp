// Any bytes as a DOS pattern and a name (split at the first line feed): the
// name rules never crash and agree with each other.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/dos_names.h"

using namespace tarvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // With no line feed, split is npos: the whole input becomes the pattern and the name is empty.
  // The test on npos is needed because npos + 1 wraps to 0 and would make the whole input the name
  // too.
  const size_t split = bytes.find('\n');
  const std::string_view pattern = bytes.substr(0, split);
  const std::string_view name = split == std::string_view::npos ? std::string_view{} : bytes.substr(split + 1);

  const bool has_wildcard = pattern.find_first_of("*?") != std::string_view::npos;
  const bool match = DosWildcardMatch(pattern, name);
  // Without a wildcard a match must mean plain equality, apart from ASCII case.
  if (!has_wildcard) FUZZ_CHECK(match == (UpperAscii(pattern) == UpperAscii(name)));
  FUZZ_CHECK(DosWildcardMatch(UpperAscii(pattern), name) == match);
  FUZZ_CHECK(DosWildcardMatch(pattern, UpperAscii(name)) == match);
  if (name.find_first_of("*?") == std::string_view::npos) FUZZ_CHECK(DosWildcardMatch(name, name));
  FUZZ_CHECK(UpperAscii(name).size() == name.size());

  if (ValidFileName(name)) {
    FUZZ_CHECK(!name.empty());
    for (char c : name) {
      // Where char is signed, bytes from 0x80 up are negative and would fail this comparison
      // without the cast.
      FUZZ_CHECK(static_cast<unsigned char>(c) >= 33);
      // Backslash and colon are not in this set: they may stand inside a name, only not at its
      // end.
      FUZZ_CHECK(std::string_view("\"/[]*?|<>+=;,").find(c) == std::string_view::npos);
    }
    FUZZ_CHECK(name.back() != '\\' && name.back() != ':');
  }
  if (IsPlainFileName(name)) {
    FUZZ_CHECK(name.find_first_of("/\\:") == std::string_view::npos);
    FUZZ_CHECK(name != "." && name != "..");
  }
  return 0;
}
