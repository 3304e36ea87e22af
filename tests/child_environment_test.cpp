/*
 * Checks which entries of an environment ChildEnvironment hands on, and what it sets itself when
 * its second argument names a shell. The first test looks entries up one by one, so their order is
 * free; the second compares the whole list.
 */
#include "platform/child_environment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvo {
namespace {

// Matches name and value together, so an entry passed on with a changed value counts as missing.
bool Has(const std::vector<std::string>& environment, const std::string& entry) {
  return std::find(environment.begin(), environment.end(), entry) != environment.end();
}

TEST(ChildEnvironment, WhatMakesAShellRunCodeOfItsOwnIsRemovedAndTheRestPasses) {
  struct Case {
    std::string entry;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"BASH_ENV=/tmp/evil", false},
      {"ENV=/tmp/evil", false},
      {"SHELLOPTS=xtrace", false},
      {"BASHOPTS=extdebug", false},
      {"PS4=$(id)", false},
      {"CDPATH=/", false},
      {"GLOBIGNORE=*", false},
      {"IFS=/", false},
      {"BASH_FUNC_ls%%=() {  sh; }", false},
      {"BASH_FUNC_ls()=() {  sh; }", false},
      {"PATH=/usr/bin:/bin", true},
      {"HOME=/home/kiosk", true},
      {"TERM=xterm-256color", true},
      {"LANG=C.UTF-8", true},
      {"ENVIRONMENT=kept", true},  // a longer name that starts like one removed
      {"MY_IFS=kept", true},
      {"SHELL=/bin/bash", true},
      {"=no name", true},
  };
  std::vector<std::string> given;
  for (const Case& c : cases) given.push_back(c.entry);
  // With an empty shell path, the given SHELL must come through unchanged.
  const std::vector<std::string> child = ChildEnvironment(given, "");
  for (const Case& c : cases) EXPECT_EQ(Has(child, c.entry), c.passes) << c.entry;
  EXPECT_FALSE(Has(child, "LESSSECURE=1")) << "without an exit password the pager is the user's";
}

TEST(ChildEnvironment, AKioskSetsItsOwnShellAndASecurePager) {
  const std::vector<std::string> child =
      ChildEnvironment({"SHELL=/bin/bash", "LESSSECURE=0", "PATH=/bin", "IFS=x"}, "/usr/bin/tarvo");
  // Exact equality also proves that the old SHELL and LESSSECURE are replaced, not left as
  // duplicates beside the new ones.
  EXPECT_EQ(child, (std::vector<std::string>{"PATH=/bin", "SHELL=/usr/bin/tarvo", "LESSSECURE=1"}));
}

}  // namespace
}  // namespace tarvo
