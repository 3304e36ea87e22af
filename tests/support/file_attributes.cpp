/*
 * Reads an extended attribute as raw bytes and builds one fixed ACL value in the same raw form.
 */
#include "support/file_attributes.h"

#include <sys/xattr.h>

#include <cstdint>

namespace tarvo::test {

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string("<none>") : std::string(value, static_cast<size_t>(n));
}

std::string AccessAcl() {
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  const Entry entries[] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 4, 4321}, {0x04, 4, 0xFFFFFFFF},
                           {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
  std::string bytes(4, '\0');
  bytes[0] = 2;  // version
  // An Entry is 8 bytes with no padding, so the five entries after the 4-byte header make 44
  // bytes.
  for (const Entry& e : entries) bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
  return bytes;
}

}  // namespace tarvo::test
