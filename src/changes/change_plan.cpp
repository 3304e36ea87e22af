#include "changes/change_plan.h"

#include <algorithm>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "formats/menu_file.h"
#include "formats/setup_file.h"
#include "formats/tree_names.h"
#include "platform/dos_names.h"

namespace tarvo {
namespace {

uint64_t Fnv1a(std::string_view bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

bool IsNumber(const std::string& text) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsHash(const std::string& text) {
  if (text.size() != 16) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A number of up to 64 bits in decimal; none when the text is not one.
std::optional<unsigned long long> Decimal(const std::string& text) {
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return value;
}

// "<device>:<inode>"; none when the text is not that.
std::optional<FileIdentity> IdentityField(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const auto device = Decimal(text.substr(0, colon)), inode = Decimal(text.substr(colon + 1));
  if (!device || !inode) return std::nullopt;
  return FileIdentity{*device, *inode};
}

// Fields [at, at+1] as a fingerprint; none when they are not one.
std::optional<std::string> FingerprintField(const std::vector<std::string>& f, size_t at) {
  if (f.size() < at + 2 || !IsNumber(f[at]) || !IsHash(f[at + 1])) return std::nullopt;
  return f[at] + "\t" + f[at + 1];
}

// The lines of a journal, each split into its fields; none unless every line
// is whole, the first is header, and the last is "end" (nothing after it).
std::optional<std::vector<std::vector<std::string>>> JournalLines(std::string_view text, std::string_view header) {
  std::vector<std::vector<std::string>> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return std::nullopt;  // a journal always ends in a whole line
    lines.push_back(JournalFields(text.substr(start, end - start)));
    start = end + 1;
  }
  if (lines.size() < 2 || lines.front() != std::vector<std::string>{std::string(header)} ||
      lines.back() != std::vector<std::string>{"end"})
    return std::nullopt;
  lines.erase(lines.begin());
  lines.pop_back();
  return lines;
}

// --- The journal of this version.

std::optional<ChangeStep> RewriteStep(const std::vector<std::string>& f, size_t first) {
  if ((f.size() != first + 6 && f.size() != first + 7) || !IsPlainFileName(f[first]) || !IsNumber(f[first + 1]))
    return std::nullopt;
  const auto before = FingerprintField(f, first + 2), after = FingerprintField(f, first + 4);
  const auto identity = f.size() == first + 7 ? IdentityField(f[first + 6]) : std::nullopt;
  if (!before || !after || (f.size() == first + 7 && !identity)) return std::nullopt;
  ChangeStep step = MakeStep(StepKind::kRewrite, f[first], "", *after);
  step.before = *before;
  step.offset = std::strtoull(f[first + 1].c_str(), nullptr, 10);
  step.identity = identity;
  return step;
}

std::optional<ChangeStep> CreateStep(const std::vector<std::string>& f) {
  const auto after = FingerprintField(f, 2);
  if (!after || !IsPlainFileName(f[1]) || (f.size() != 4 && f.size() != 6)) return std::nullopt;
  ChangeStep step = MakeStep(StepKind::kCreate, f[1], "", *after);
  if (f.size() == 4) return step;
  if (f[4] == "staged" && IsPlainFileName(f[5])) step.name = f[5];
  else if (f[4] == "content") step.content = FromHex(f[5]);
  // The contents are the new file's: their fingerprint is the one recorded.
  if (step.name.empty() && (!step.content || ContentFingerprint(*step.content) != step.after)) return std::nullopt;
  return step;
}

std::optional<ChangeStep> StepOf(const std::vector<std::string>& f) {
  const std::string& kind = f[0];
  if ((kind == "aside" || kind == "rename") && f.size() == 3 && IsPlainFileName(f[1]) && IsPlainFileName(f[2]))
    return MakeStep(kind == "aside" ? StepKind::kPutAside : StepKind::kRename, f[1], f[2]);
  if (kind == "create") return CreateStep(f);
  if (kind == "rewrite") return RewriteStep(f, 1);
  if (kind == "remove" && f.size() == 2 && IsPlainFileName(f[1])) return MakeStep(StepKind::kRemove, f[1]);
  return std::nullopt;
}

bool DecideLine(const std::vector<std::string>& f, ChangePlan& plan) {
  if (f.size() == 2) return f[1] == "committed";
  if (f[1] != "menu" || !IsPlainFileName(f[2]) || f.size() > 5) return false;
  plan.decided_by = f[2];
  if (f.size() == 4) plan.before = f[3] == "none" ? f[3] : "";
  if (f.size() == 5) plan.before = FingerprintField(f, 3).value_or("");
  return f.size() == 3 || !plan.before.empty();
}

// One line of a journal of this version into plan; false when it is no line one holds.
bool PlanLine(const std::vector<std::string>& f, ChangePlan& plan, std::set<std::string>& seen) {
  const std::string& kind = f[0];
  // The lines before the steps, once each.
  if (kind == "what" || kind == "decide" || kind == "keep") {
    if (!seen.insert(kind).second || !plan.steps.empty() || f.size() < 2) return false;
    if (kind == "what" && f.size() == 2) plan.what = f[1];
    if (kind == "keep") plan.keep = FingerprintField(f, 1).value_or("");
    return kind == "decide" ? DecideLine(f, plan) : kind == "what" ? f.size() == 2 : f.size() == 3 && !plan.keep.empty();
  }
  if (kind == "committed" && f.size() == 1 && !plan.committed) return plan.committed = true;
  const auto step = plan.committed ? std::nullopt : StepOf(f);
  if (step) plan.steps.push_back(*step);
  return step.has_value();
}

// The step of a plan decided by a file's contents that writes or removes that file.
bool HasDecidingStep(const ChangePlan& plan) {
  for (const ChangeStep& step : plan.steps)
    if ((step.kind == StepKind::kCreate || step.kind == StepKind::kRemove) && step.file == plan.decided_by) return true;
  return false;
}

}  // namespace

std::string ContentFingerprint(std::string_view bytes) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(bytes)));
  return std::to_string(bytes.size()) + "\t" + hex;
}

size_t FingerprintSize(const std::string& fingerprint) { return std::strtoull(fingerprint.c_str(), nullptr, 10); }

std::vector<std::string> JournalFields(std::string_view line) {
  std::vector<std::string> fields;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    fields.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

ChangeStep MakeStep(StepKind kind, std::string file, std::string name, std::string after) {
  ChangeStep step;
  step.kind = kind;
  step.file = std::move(file);
  step.name = std::move(name);
  step.after = std::move(after);
  return step;
}

std::string AsideName(std::string_view name) { return std::string(kAsidePrefix) + std::string(name); }
std::string StagedName(std::string_view name) { return std::string(kNewFilePrefix) + std::string(name); }

std::string ShownName(const std::string& name) {
  for (std::string_view prefix : {kAsidePrefix, kNewFilePrefix})
    if (name.rfind(prefix, 0) == 0) return name.substr(prefix.size());
  return name;
}

std::string StepLine(const ChangeStep& s) {
  switch (s.kind) {
    case StepKind::kPutAside: return "aside\t" + s.file + "\t" + s.name;
    case StepKind::kRename: return "rename\t" + s.file + "\t" + s.name;
    case StepKind::kCreate: {
      const std::string line = "create\t" + s.file + "\t" + s.after;
      if (!s.name.empty()) return line + "\tstaged\t" + s.name;
      return s.content ? line + "\tcontent\t" + Hex(*s.content) : line;
    }
    case StepKind::kRewrite: {
      std::string line = "rewrite\t" + s.file + "\t" + std::to_string(s.offset) + "\t" + s.before + "\t" + s.after;
      if (s.identity) line += "\t" + std::to_string(s.identity->device) + ":" + std::to_string(s.identity->inode);
      return line;
    }
    case StepKind::kRemove: return "remove\t" + s.file;
  }
  return "";
}

std::string WriteJournal(const ChangePlan& plan) {
  std::string text = std::string(kChangeHeader) + "\nwhat\t" + plan.what + "\n";
  if (plan.decided_by.empty())
    text += "decide\tcommitted\n";
  else
    text += "decide\tmenu\t" + plan.decided_by + (plan.before.empty() ? "" : "\t" + plan.before) + "\n";
  if (!plan.keep.empty()) text += "keep\t" + plan.keep + "\n";
  for (const ChangeStep& step : plan.steps) text += StepLine(step) + "\n";
  if (plan.committed) text += "committed\n";
  return text + "end\n";
}

std::optional<ChangePlan> ParseJournal(std::string_view text) {
  const auto lines = JournalLines(text, kChangeHeader);
  if (!lines) return std::nullopt;
  ChangePlan plan;
  std::set<std::string> seen;
  for (const auto& f : *lines)
    if (!PlanLine(f, plan, seen)) return std::nullopt;
  if (!seen.count("what") || !seen.count("decide")) return std::nullopt;
  if (!plan.decided_by.empty() && !HasDecidingStep(plan)) return std::nullopt;
  return plan;
}

std::optional<ChangePlan> ReadJournal(std::string_view text) {
  const auto starts = [&](std::string_view header) { return text.substr(0, header.size() + 1) == std::string(header) + "\n"; };
  if (starts(kTreeChangeV1Header)) return ReadV1Change(text);
  if (starts(kTreeReplaceHeader)) return ReadV1Replace(text);
  return ParseJournal(text);
}

// --- The journals of the previous version.

namespace {

// What a move's or a delete's journal of the previous version records.
struct V1Change {
  ChangePlan plan;
  std::string after;  // the new menu's fingerprint; empty when the file goes
  std::optional<std::string> content;
  bool has_menu = false, has_after = false;
  std::vector<ChangeStep> renames;
};

bool V1ChangeLine(const std::vector<std::string>& f, V1Change& j) {
  const std::string& kind = f[0];
  if (kind == "what" && f.size() == 2) j.plan.what = f[1];
  else if (kind == "menu" && f.size() == 2 && IsPlainFileName(f[1])) j.plan.decided_by = f[1], j.has_menu = true;
  else if (kind == "before" && (f.size() == 3 ? FingerprintField(f, 1).has_value() : f.size() == 2 && f[1] == "none"))
    j.plan.before = f.size() == 3 ? f[1] + "\t" + f[2] : f[1];
  else if (kind == "after" && f.size() == 2 && f[1] == "none") j.has_after = true;
  else if (kind == "after" && f.size() == 3 && FingerprintField(f, 1)) j.after = f[1] + "\t" + f[2], j.has_after = true;
  else if ((kind == "aside" || kind == "rename") && f.size() == 3 && IsPlainFileName(f[1]) && IsPlainFileName(f[2]))
    (kind == "aside" ? j.plan.steps : j.renames)
        .push_back(MakeStep(kind == "aside" ? StepKind::kPutAside : StepKind::kRename, f[1], f[2]));
  else if (kind == "content" && f.size() == 2 && FromHex(f[1])) j.content = FromHex(f[1]);
  else if (kind == "committed" && f.size() == 1) j.plan.committed = true;
  else return false;
  return true;
}

// One line of a replace's journal of the previous version into plan; false when it is no line one holds.
bool V1ReplaceLine(const std::vector<std::string>& f, ChangePlan& plan, std::vector<ChangeStep>& rewrites,
                   std::vector<ChangeStep>& creates) {
  const std::string& kind = f[0];
  // Only the one other change through a replace, once, and before anything else.
  if (kind == "what" && f.size() == 2 && f[1] == kTreeMergeWhat && plan.keep.empty() && plan.what == kTreeReplaceWhat) {
    plan.what = f[1];
    return true;
  }
  if (kind == "keep" && f.size() == 3 && plan.keep.empty()) return !(plan.keep = FingerprintField(f, 1).value_or("")).empty();
  if (kind == "rewrite") {
    const auto step = f.size() == 7 || f.size() == 8 ? RewriteStep(f, 1) : std::nullopt;
    if (step) rewrites.push_back(*step);
    return step.has_value();
  }
  // (Each hidden name a file name too: a name too long for one was never written.)
  if (kind == "add" && f.size() == 4 && IsPlainFileName(f[1]) && IsPlainFileName(StagedName(f[1]))) {
    const auto after = FingerprintField(f, 2);
    if (after) creates.push_back(MakeStep(StepKind::kCreate, f[1], StagedName(f[1]), *after));
    return after.has_value();
  }
  if (kind == "aside" && f.size() == 2 && IsPlainFileName(f[1]) && IsPlainFileName(AsideName(f[1]))) {
    plan.steps.push_back(MakeStep(StepKind::kPutAside, f[1], AsideName(f[1])));
    return true;
  }
  if (kind == "committed" && f.size() == 1) return plan.committed = true;
  return false;
}

}  // namespace

std::optional<ChangePlan> ReadV1Change(std::string_view text) {
  const auto lines = JournalLines(text, kTreeChangeV1Header);
  if (!lines) return std::nullopt;
  V1Change j;
  for (const auto& f : *lines)
    if (!V1ChangeLine(f, j)) return std::nullopt;
  // The content is the new menu's: its fingerprint is the one recorded.
  if (!j.has_menu || !j.has_after || (j.content && (j.after.empty() || ContentFingerprint(*j.content) != j.after)))
    return std::nullopt;
  // The asides were all made before the renames, and the menu saved last.
  ChangePlan plan = std::move(j.plan);
  plan.steps.insert(plan.steps.end(), j.renames.begin(), j.renames.end());
  ChangeStep menu = MakeStep(j.after.empty() ? StepKind::kRemove : StepKind::kCreate, plan.decided_by, "", j.after);
  menu.content = std::move(j.content);
  plan.steps.push_back(std::move(menu));
  return plan;
}

std::optional<ChangePlan> ReadV1Replace(std::string_view text) {
  const auto lines = JournalLines(text, kTreeReplaceHeader);
  if (!lines) return std::nullopt;
  ChangePlan plan;
  plan.what = std::string(kTreeReplaceWhat);
  std::vector<ChangeStep> rewrites, creates;
  for (const auto& f : *lines)
    if (!V1ReplaceLine(f, plan, rewrites, creates)) return std::nullopt;
  if (plan.keep.empty()) return std::nullopt;
  // Undone backwards: the new files go first, then the former contents come back, then the files put aside.
  plan.steps.insert(plan.steps.end(), rewrites.begin(), rewrites.end());
  plan.steps.insert(plan.steps.end(), creates.begin(), creates.end());
  return plan;
}

// --- Only a plan that could have come from one of our changes is obeyed.

namespace {

bool IsChoiceLetter(char c) { return c >= 'A' && c <= 'T'; }

// The letters of a menu file's name ("" for the main menu); none when it names no menu that can hold sub-menus.
std::optional<std::string> MenuLetters(std::string_view menu) {
  const std::string upper = UpperAscii(menu);
  if (upper == "MAINMENU.VAR") return std::string();
  if (upper.size() < 5 || upper.size() > 6 || upper.substr(upper.size() - 4) != ".VAR") return std::nullopt;
  const std::string letters = upper.substr(0, upper.size() - 4);
  for (char c : letters)
    if (!IsChoiceLetter(c)) return std::nullopt;
  return letters;
}

// The choice letter of a menu or script of the sub-tree of a choice of the menu with these letters; 0 when not one.
char ChoiceOf(std::string_view name, const std::string& menu_letters) {
  const std::string upper = UpperAscii(name);
  const size_t dot = upper.find('.');
  if (dot == std::string::npos || dot > 3 || dot <= menu_letters.size()) return 0;
  const std::string ext = upper.substr(dot);
  if (ext != ".VAR" && ext != ".SCR") return 0;
  if (upper.compare(0, menu_letters.size(), menu_letters) != 0) return 0;
  for (size_t i = 0; i < dot; ++i)
    if (!IsChoiceLetter(upper[i])) return 0;
  return upper[menu_letters.size()];
}

bool SameButLetter(const std::string& from, const std::string& to, size_t at, char letter) {
  std::string moved = UpperAscii(from);
  moved[at] = letter;
  return moved == UpperAscii(to);
}

std::vector<const ChangeStep*> StepsOf(const ChangePlan& plan, StepKind kind) {
  std::vector<const ChangeStep*> steps;
  for (const ChangeStep& step : plan.steps)
    if (step.kind == kind) steps.push_back(&step);
  return steps;
}

bool RenamesTrusted(const ChangePlan& plan, const std::string& letters, char& from, char& to) {
  for (const ChangeStep* rename : StepsOf(plan, StepKind::kRename)) {
    const char a = ChoiceOf(rename->file, letters), b = ChoiceOf(rename->name, letters);
    if (a == 0 || b == 0 || a == b || (from != 0 && (a != from || b != to))) return false;
    if (!SameButLetter(rename->file, rename->name, letters.size(), b)) return false;
    from = a;
    to = b;
  }
  return true;
}

bool AsidesTrusted(const ChangePlan& plan, const std::string& letters, char& choice) {
  const auto renames = StepsOf(plan, StepKind::kRename);
  for (const ChangeStep* aside : StepsOf(plan, StepKind::kPutAside)) {
    if (aside->name != AsideName(aside->file)) return false;
    const char c = ChoiceOf(aside->file, letters);
    if (renames.empty()) {
      if (c == 0 || (choice != 0 && c != choice)) return false;
      choice = c;
      continue;
    }
    // A move puts aside only leftover files under names its renames take.
    bool taken = false;
    for (const ChangeStep* rename : renames) taken = taken || UpperAscii(rename->name) == UpperAscii(aside->file);
    if (!taken) return false;
  }
  return true;
}

// A move or a delete of one choice of its menu: every name the one it would give, the menu written or removed once.
bool MoveTrusted(const ChangePlan& plan) {
  const auto letters = MenuLetters(plan.decided_by);
  const size_t asides = StepsOf(plan, StepKind::kPutAside).size(), renames = StepsOf(plan, StepKind::kRename).size();
  if (!letters || asides + renames == 0 || !plan.keep.empty() || asides + renames + 1 != plan.steps.size())
    return false;
  for (const ChangeStep& step : plan.steps)
    if (step.kind == StepKind::kRewrite || (step.kind == StepKind::kCreate && !step.name.empty())) return false;
  char from = 0, to = 0, removed = 0;
  if (!RenamesTrusted(plan, *letters, from, to) || !AsidesTrusted(plan, *letters, removed)) return false;
  const std::string what = renames == 0 ? std::string("deletion of choice ") + removed + " in " + plan.decided_by
                                        : std::string("move of choice ") + from + " to " + to + " in " + plan.decided_by;
  return plan.what == what;
}

bool Letters(std::string_view text, size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (char c : text)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

// The only names a replace may touch: menu, script and setup files.
bool IsTreeFileName(std::string_view name) {
  const std::string upper = UpperAscii(name);
  if (upper == UpperAscii(kSetupFileName) || upper == MenuFileName(kMainMenuName)) return true;
  const size_t dot = upper.find('.');
  if (dot == std::string::npos) return false;
  const std::string_view base = std::string_view(upper).substr(0, dot), ext = std::string_view(upper).substr(dot);
  return (ext == ".VAR" && Letters(base, 2)) || (ext == ".SCR" && Letters(base, 3));
}

// One step of an import's or a merge's: of a tree file, under the hidden name it gets.
bool ReplaceStepTrusted(const ChangeStep& step, const std::string& keep) {
  if (!IsTreeFileName(step.file)) return false;
  switch (step.kind) {
    case StepKind::kPutAside: return step.name == AsideName(step.file);
    case StepKind::kCreate: return step.name == StagedName(step.file);
    case StepKind::kRewrite: return step.offset + FingerprintSize(step.before) <= FingerprintSize(keep);
    case StepKind::kRename:
    case StepKind::kRemove: break;
  }
  return false;
}

// An import, a merge, a tarvo-tree move or copy, an undo or a redo: each file once, every rewrite's former contents inside the keep file.
bool ReplaceTrusted(const ChangePlan& plan) {
  const bool ours = std::find(kReplaceWhats.begin(), kReplaceWhats.end(), plan.what) != kReplaceWhats.end();
  if (!ours || plan.keep.empty()) return false;
  std::set<std::string> written, aside;
  for (const ChangeStep& step : plan.steps) {
    if (!ReplaceStepTrusted(step, plan.keep)) return false;
    if (!(step.kind == StepKind::kPutAside ? aside : written).insert(step.file).second) return false;
  }
  for (const std::string& name : aside)
    if (written.count(name)) return false;
  return true;
}

}  // namespace

bool PlanTrusted(const ChangePlan& plan) { return plan.decided_by.empty() ? ReplaceTrusted(plan) : MoveTrusted(plan); }

}  // namespace tarvo
