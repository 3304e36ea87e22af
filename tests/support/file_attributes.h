// Extended attributes and ACLs as the tests set and read them.
#pragma once

#include <string>

namespace tarvo::test {

// The attribute's value, "<none>" when the file has none of that name.
std::string Attribute(const std::string& path, const char* name);
// An access ACL in the kernel's xattr form: user rw, user 4321 r, group r, mask r, other none.
std::string AccessAcl();

}  // namespace tarvo::test
