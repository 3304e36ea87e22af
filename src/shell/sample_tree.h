// A small menu tree to try the system on: a main menu with a sub-menu that has
// a sub-menu of its own, program and script choices, a choice guarded by a
// password, and a setup file.
#pragma once

#include <string>

#include "formats/menu_file.h"
#include "formats/setup_file.h"

namespace tarvo {

constexpr std::string_view kSampleBanner = "TARVO SAMPLE MENUS";
constexpr std::string_view kSamplePassword = "SECRET";
constexpr std::string_view kSampleWorkDirectory = "WORK";

MenuChoices SampleMainMenu();
MenuChoices SampleToolsMenu();      // A.VAR
MenuChoices SampleMoreToolsMenu();  // AC.VAR
std::string SampleScript();         // C.SCR, CR LF lines
SetupRecord SampleSetup();

enum class SampleTreeOutcome { kWritten, kAlreadyThere, kFailed };
// Writes the tree into directory (created when missing). A directory that
// already holds a main menu is left as it is, so that edits made there stay.
SampleTreeOutcome WriteSampleTree(const std::string& directory);

}  // namespace tarvo
