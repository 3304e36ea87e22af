#include "tree/tree_import.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <set>

#include <toml++/toml.h>

#include "formats/menu_file.h"
#include "formats/setup_file.h"
#include "changes/history.h"
#include "changes/tree_replace.h"
#include "formats/text.h"
#include "platform/dos_names.h"
#include "tree/tree_check.h"
#include "tree/tree_export.h"
#include "tree/tree_files.h"
#include "tree/tree_text.h"
#include "tree/tree_tool.h"

namespace tarvo {
namespace {

// A part of the tree file that is parsed alone: the keys before the first
// table, or one [[menu]] with its choices, one [[script]] or the [setup].
struct Section {
  std::string_view text;
  int line_offset;   // lines of the file before it
  size_t items = 0;  // keys and values outside strings: about the nodes it parses into
};

// Where a multi-line string is open at the end of a line: none, """ or '''.
enum class OpenString { kNone, kBasic, kLiteral };

// Follows the strings and comments of one line, so that a header-like line
// inside a multi-line string is not taken for a header; counts the items
// (each =, comma or opening bracket) outside strings.
OpenString StringsAfter(std::string_view line, OpenString open, size_t& items) {
  // A flood of lines is scanned at the speed of find, not a character at a time.
  for (size_t i = 0; i < line.size(); ++i) {
    if (open == OpenString::kBasic) {
      i = line.find_first_of("\\\"", i);
      if (i == std::string_view::npos) break;
      if (line[i] == '\\') ++i;
      else if (line.substr(i, 3) == "\"\"\"") open = OpenString::kNone, i += 2;
      continue;
    }
    if (open == OpenString::kLiteral) {
      i = line.find("'''", i);
      if (i == std::string_view::npos) break;
      open = OpenString::kNone, i += 2;
      continue;
    }
    i = line.find_first_of("#=,[{\"'", i);
    if (i == std::string_view::npos || line[i] == '#') break;
    const std::string_view at = line.substr(i);
    if (at[0] != '"' && at[0] != '\'') {
      ++items;
    } else if (at.substr(0, 3) == "\"\"\"") {
      open = OpenString::kBasic, i += 2;
    } else if (at.substr(0, 3) == "'''") {
      open = OpenString::kLiteral, i += 2;
    } else if (at[0] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i)
        if (line[i] == '\\') ++i;
    } else {
      i = std::min(line.find('\'', i + 1), line.size());
    }
  }
  return open;
}

bool StartsSection(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  for (std::string_view header : {"[[menu]]", "[[script]]", "[setup]"})
    if (line.substr(0, header.size()) == header) return true;
  return false;
}

// The parsed form of a TOML text takes many times its size: parsed a section
// at a time, a whole tree's file needs little more memory than its text.
std::vector<Section> SplitSections(std::string_view text) {
  std::vector<Section> sections{{text.substr(0, 0), 0}};
  size_t section_start = 0;
  OpenString open = OpenString::kNone;
  int line = 0;
  for (size_t start = 0; start < text.size(); ++line) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view row = text.substr(start, end - start);
    if (open == OpenString::kNone && StartsSection(row) && start > section_start) {
      sections.back().text = text.substr(section_start, start - section_start);
      sections.push_back(Section{{}, line});
      section_start = start;
    }
    open = StringsAfter(row, open, sections.back().items);
    start = end + 1;
  }
  sections.back().text = text.substr(section_start);
  return sections;
}

std::string CodePoint(char32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

class Planner {
 public:
  explicit Planner(std::vector<ImportError>& errors) : errors_(errors) {}

  std::optional<ImportPlan> Run(std::string_view text) {
    if (!TablesWithinATree(text)) return std::nullopt;
    for (const Section& section : SplitSections(text)) {
      if (Full()) break;
      line_offset_ = section.line_offset;
      if (!WithinParseBudget(section)) return std::nullopt;
      toml::table root;
      try {
        root = toml::parse(section.text);
      } catch (const toml::parse_error& e) {
        Error(line_offset_ + static_cast<int>(e.source().begin.line), std::string(e.description()));
        return std::nullopt;
      }
      ReadFormat(root);
      PlanSection(root);
    }
    std::stable_sort(errors_.begin(), errors_.end(),
                     [](const ImportError& a, const ImportError& b) { return a.line < b.line; });
    if (!errors_.empty()) return std::nullopt;
    // The main menu last: a tree cut short shows no main menu rather than a part of one.
    std::stable_partition(plan_.files.begin(), plan_.files.end(),
                          [](const PlannedFile& f) { return UpperAscii(f.name) != MenuFileName(kMainMenuName); });
    return std::move(plan_);
  }

 private:
  int LineOf(const toml::node& node) const { return line_offset_ + static_cast<int>(node.source().begin.line); }
  int LineOf(const toml::key& key) const { return line_offset_ + static_cast<int>(key.source().begin.line); }

  // A parsed item takes up to about 200 bytes: a section of many tiny items
  // (a flood of keys or of empty strings) is refused before it is parsed, so
  // that the memory stays within a few times the file's size. An export never
  // comes near: its sections are small, or long strings.
  bool WithinParseBudget(const Section& section) {
    constexpr size_t kFewItems = 4096, kLeastBytesPerItem = 40;
    if (section.items <= std::max(kFewItems, section.text.size() / kLeastBytesPerItem)) return true;
    Error(line_offset_ + 1, "the part of the file from this line holds " + std::to_string(section.items) +
                                " keys and values in " + std::to_string(section.text.size()) +
                                " bytes, more than a tree file has; the rest of the file was not checked");
    return false;
  }

  void PlanSection(const toml::table& root) {
    for (auto&& [key, node] : root) {
      if (Full()) break;
      const std::string_view name = key.str();
      if (name == "format") {
        continue;
      } else if (name == "setup") {
        if (const toml::table* setup = node.as_table())
          Setup(*setup);
        else
          Error(LineOf(node), "setup must be a table: [setup]");
      } else if (name == "menu" || name == "script") {
        const toml::array* list = node.as_array();
        if (!list || !list->is_array_of_tables()) {
          Error(LineOf(node), std::string(name) + " must be a list of tables: [[" + std::string(name) + "]]");
          continue;
        }
        for (const toml::node& item : *list) {
          if (Full()) break;
          if (name == "menu")
            Menu(*item.as_table());
          else
            Script(*item.as_table());
        }
      } else {
        UnknownKey(key, "the tree file");
      }
    }
  }

  // The format is read first, whatever its place: it says how the rest reads.
  void ReadFormat(const toml::table& root) {
    const toml::node* node = root.get("format");
    if (!node) return;  // the first files had none
    const toml::value<int64_t>* value = node->as_integer();
    if (value && value->get() >= kOldestTreeFormat && value->get() <= kTreeFormatVersion) {
      format_ = static_cast<int>(value->get());
      return;
    }
    Error(LineOf(*node), "format must be " + std::to_string(kOldestTreeFormat) + " or " +
                             std::to_string(kTreeFormatVersion) +
                             "; this file was written by another version of tarvo-tree");
  }

  void Error(int line, std::string text) {
    if (!Full()) errors_.push_back(ImportError{line, std::move(text)});
  }
  // Enough found to tell the file is not a tree: the rest is not checked.
  bool Full() const { return errors_.size() >= kMostImportErrors; }

  // More [[menu]], [[menu.choice]] or [[script]] tables than a tree has names
  // for can only be an error, so the file is refused before it is parsed whole
  // (the parsed form takes many times the text's size).
  bool TablesWithinATree(std::string_view text) {
    struct Limit {
      std::string_view header;
      size_t most;
      const char* what;
    };
    constexpr size_t kLetters = 26;
    const Limit limits[] = {
        {"[[menu]]", 1 + kLetters + kLetters * kLetters, "menus"},
        {"[[menu.choice]]", (1 + kLetters + kLetters * kLetters) * kChoicesPerMenu, "choices"},
        {"[[script]]", kLetters + kLetters * kLetters + kLetters * kLetters * kLetters, "scripts"},
    };
    size_t counts[std::size(limits)] = {};
    int line = 0;
    for (size_t start = 0; start < text.size(); ++line) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view row = text.substr(start, end - start);
      start = end + 1;
      row.remove_prefix(std::min(row.find_first_not_of(" \t"), row.size()));
      if (row.substr(0, 2) != "[[") continue;
      for (size_t i = 0; i < std::size(limits); ++i) {
        if (row.substr(0, limits[i].header.size()) != limits[i].header || ++counts[i] <= limits[i].most) continue;
        Error(line + 1, "more than " + std::to_string(limits[i].most) + " " + std::string(limits[i].header) +
                            " tables; a tree has at most " + std::to_string(limits[i].most) + " " + limits[i].what +
                            "; the rest of the file was not checked");
        return false;
      }
    }
    return true;
  }

  void UnknownKey(const toml::key& key, const std::string& where) {
    Error(LineOf(key), "unknown key \"" + std::string(key.str()) + "\" in " + where);
  }

  // The bytes of a string value; none (after an error) when it is not a string
  // or holds a character the code page lacks.
  std::optional<std::string> Bytes(const toml::node& node, const std::string& what) {
    const toml::value<std::string>* value = node.as_string();
    if (!value) {
      Error(LineOf(node), what + " must be a string");
      return std::nullopt;
    }
    char32_t bad = 0;
    auto bytes = BytesOfText(value->get(), &bad);
    if (!bytes) Error(LineOf(node), what + " holds the character " + CodePoint(bad) + ", which code page 437 lacks");
    return bytes;
  }

  std::optional<std::string> Field(const toml::node& node, const std::string& what, size_t width) {
    auto bytes = Bytes(node, what);
    if (bytes && bytes->size() > width) {
      Error(LineOf(node), what + " is " + std::to_string(bytes->size()) + " characters long; at most " +
                              std::to_string(width) + " fit");
      return std::nullopt;
    }
    return bytes;
  }

  // The record field of a key; null (after an error) for a key that is none.
  template <class Record, size_t N>
  const RecordField<Record>* FieldOf(const std::array<RecordField<Record>, N>& fields, const toml::key& key, const std::string& what) {
    for (const RecordField<Record>& field : fields)
      if (field.name == key.str()) return &field;
    UnknownKey(key, what);
    return nullptr;
  }

  // Puts a field's value into its place in the record; false (after an error) when it does not fit.
  template <class Record>
  bool PutField(const toml::node& node, const RecordField<Record>& field, const std::string& what,
                std::string& record) {
    return PutBytes(node, std::string(field.name) + " of " + what, field.offset, field.width, record);
  }

  bool PutBytes(const toml::node& node, const std::string& what, size_t offset, size_t width, std::string& record) {
    auto value = Field(node, what, width);
    if (value) record.replace(offset, width, FitWidth(*value, width));
    return value.has_value();
  }

  // A number field: a plain number as a TOML integer, or its bytes as a string.
  bool PutNumber(const toml::node& node, const std::string& what, size_t offset, size_t width, std::string& record) {
    const toml::value<int64_t>* number = node.as_integer();
    if (!number) return PutBytes(node, what, offset, width, record);
    const std::string digits = std::to_string(number->get());
    if (number->get() < 0 || digits.size() > width) {
      Error(LineOf(node), what + " is " + digits + "; a number from 0 to " + std::string(width, '9') + " fits");
      return false;
    }
    record.replace(offset, width, FitWidth(digits, width));
    return true;
  }

  // The stored name: the canonical one, or the file key when it names the same file in other letters.
  std::optional<std::string> StoredName(const toml::table& table, const std::string& canonical,
                                        const std::string& what) {
    const toml::node* file = table.get("file");
    if (!file) return canonical;
    auto name = Bytes(*file, "file of " + what);
    if (!name) return std::nullopt;
    if (UpperAscii(*name) != UpperAscii(canonical) || !IsPlainFileName(*name)) {
      Error(LineOf(*file), "file of " + what + " must be " + canonical + " in some letter case");
      return std::nullopt;
    }
    return name;
  }

  bool Unique(const std::string& stored, int line, const std::string& what) {
    auto [it, fresh] = first_line_.emplace(stored, line);
    if (!fresh) Error(line, what + " is given twice (first on line " + std::to_string(it->second) + ")");
    return fresh;
  }

  // The name key of a menu or script: upper-case letters, as the file names are built.
  std::optional<std::string> TreeNameOf(const toml::table& table, TreeFileKind kind, const char* what) {
    const toml::node* node = table.get("name");
    if (!node) {
      Error(LineOf(table), std::string(what) + " without a name");
      return std::nullopt;
    }
    auto name = Bytes(*node, std::string("name of a ") + what);
    if (!name) return std::nullopt;
    const auto tree_name = ClassifyTreeName(CanonicalFileName(kind, *name));
    if (!tree_name || tree_name->name != *name) {
      Error(LineOf(*node), std::string(what) + " name \"" + *name + "\" is not " +
                               (kind == TreeFileKind::kMenu ? "MAINMENU or one or two upper-case letters"
                                                            : "one to three upper-case letters"));
      return std::nullopt;
    }
    return name;
  }

  // The file a [[menu]] or [[script]] table writes: its name checked, once in the whole file.
  std::optional<std::string> FileOf(const toml::table& table, TreeFileKind kind, const char* noun,
                                    std::string& what) {
    auto name = TreeNameOf(table, kind, noun);
    what = std::string(noun) + " " + name.value_or("?");
    if (!name) return std::nullopt;
    auto stored = StoredName(table, CanonicalFileName(kind, *name), what);
    if (stored && !Unique(*stored, LineOf(table), what)) stored.reset();
    return stored;
  }

  void Menu(const toml::table& table) {
    std::string what;
    const std::optional<std::string> stored = FileOf(table, TreeFileKind::kMenu, "menu", what);
    bool ok = stored.has_value();
    std::array<std::string, kChoicesPerMenu> records;
    std::map<int, int> letter_lines;  // choice number -> line
    std::optional<int64_t> record_count;
    std::string rest;
    for (auto&& [key, node] : table) {
      const std::string_view k = key.str();
      if (k == "name" || k == "file") continue;
      if (k == "records") {
        const toml::value<int64_t>* count = node.as_integer();
        if (!count || count->get() < 0 || count->get() > kChoicesPerMenu) {
          Error(LineOf(node), "records of " + what + " must be a number from 0 to 20");
          ok = false;
        } else {
          record_count = count->get();
        }
      } else if (k == "rest") {
        auto bytes = Bytes(node, "rest of " + what);
        ok = ok && bytes;
        rest = bytes.value_or("");
      } else if (k == "choice") {
        const toml::array* list = node.as_array();
        if (!list || !list->is_array_of_tables()) {
          Error(LineOf(node), "choice of " + what + " must be a list of tables: [[menu.choice]]");
          ok = false;
          continue;
        }
        for (const toml::node& item : *list)
          if (!Full()) ok = Choice(*item.as_table(), what, records, letter_lines) && ok;
      } else {
        UnknownKey(key, what);
        ok = false;
      }
    }
    const int highest = letter_lines.empty() ? 0 : letter_lines.rbegin()->first;
    if (record_count && *record_count < highest) {
      Error(LineOf(*table.get("records")), "records of " + what + " is " + std::to_string(*record_count) +
                                               ", but it has a choice " + ChoiceLetter(highest));
      ok = false;
    }
    if (!ok) return;
    const int count = record_count ? static_cast<int>(*record_count) : highest;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(count) * kChoiceRecordSize + rest.size());
    for (int n = 1; n <= count; ++n) {
      const std::string& record = records[static_cast<size_t>(n - 1)];
      bytes += record.empty() ? std::string(kChoiceRecordSize, ' ') : record;
    }
    bytes += rest;
    plan_.files.push_back(PlannedFile{*stored, std::move(bytes)});
    ++plan_.menus;
  }

  // The choice's number from its letter, once in its menu; 0 after the error
  // when it has none, or one that is no letter A-T or given twice. shown: the
  // letter when it is one of A-T.
  int NumberOf(const toml::table& table, const std::string& menu, std::map<int, int>& letter_lines, char& shown) {
    const toml::node* letter_node = table.get("letter");
    if (!letter_node) {
      Error(LineOf(table), "a choice of " + menu + " has no letter");
      return 0;
    }
    auto letter = Bytes(*letter_node, "letter of a choice in " + menu);
    if (!letter) return 0;
    if (letter->size() != 1 || (*letter)[0] < 'A' || (*letter)[0] > 'T') {
      Error(LineOf(*letter_node), "letter \"" + *letter + "\" of a choice in " + menu + " is not one of A-T");
      return 0;
    }
    shown = (*letter)[0];
    const int n = shown - 'A' + 1;
    auto [it, fresh] = letter_lines.emplace(n, LineOf(*letter_node));
    if (!fresh) {
      Error(LineOf(*letter_node), std::string("choice ") + shown + " of " + menu + " is given twice (first on line " +
                                      std::to_string(it->second) + ")");
      return 0;
    }
    return n;
  }

  // A choice whose letter is wrong is checked all the same: every error of
  // the file is printed in one run.
  bool Choice(const toml::table& table, const std::string& menu, std::array<std::string, kChoicesPerMenu>& records,
              std::map<int, int>& letter_lines) {
    char letter = '?';
    const int n = NumberOf(table, menu, letter_lines, letter);
    const std::string what = std::string("choice ") + letter + " of " + menu;
    std::string record(kChoiceRecordSize, ' ');
    bool ok = true;
    std::optional<ChoiceKind> kind;
    if (format_ >= 2) ok = KindOfChoice(table, what, kind, record);
    for (auto&& [key, node] : table) {
      const std::string_view k = key.str();
      if (k == "letter" || (format_ >= 2 && k == "kind")) continue;
      if (format_ >= 2 && k == "kind_code") {
        ok = PutBytes(node, "kind_code of " + what, kKindField.offset, kKindField.width, record) && ok;
        continue;
      }
      const RecordField<MenuChoice>* field = FieldOf(kChoiceRecordFields, key, what);
      ok = field && PutField(node, *field, what, record) && ok;
    }
    if (ok && kind && KindOf(ChoiceOfRecord(record)) != *kind) {
      Error(LineOf(*table.get("kind")), what + " is a " + std::string(KindWord(KindOf(ChoiceOfRecord(record)))) +
                                            " choice by its fields, not a " + std::string(KindWord(*kind)));
      ok = false;
    }
    if (!ok || n == 0) return false;
    records[static_cast<size_t>(n - 1)] = std::move(record);
    return true;
  }

  // The kind word of a choice, its fields put into the record as the kind implies
  // them (the kind letter, a script's markers); no kind is a choice of none.
  bool KindOfChoice(const toml::table& table, const std::string& what, std::optional<ChoiceKind>& kind,
                    std::string& record) {
    const toml::node* node = table.get("kind");
    if (!node) return true;
    auto word = Bytes(*node, "kind of " + what);
    if (!word) return false;
    kind = KindOfWord(*word);
    if (!kind) {
      Error(LineOf(*node), "kind of " + what + " is \"" + *word + "\"; it must be menu, program, script or none");
      return false;
    }
    const MenuChoice implied = KindDefaults(*kind);
    for (const RecordField<MenuChoice>& field : kChoiceRecordFields)
      if (!(implied.*field.member).empty())
        record.replace(field.offset, field.width, FitWidth(implied.*field.member, field.width));
    return true;
  }

  void Script(const toml::table& table) {
    std::string what;
    const std::optional<std::string> stored = FileOf(table, TreeFileKind::kScript, "script", what);
    bool ok = stored.has_value();
    std::string bytes;
    int forms = 0;
    for (auto&& [key, node] : table) {
      const std::string_view k = key.str();
      if (k == "name" || k == "file") continue;
      if (k == "text") {
        ++forms;
        auto text = Bytes(node, "text of " + what);
        ok = ok && text;
        bytes = text.value_or("");
      } else if (k == "lines") {
        ++forms;
        const toml::array* lines = node.as_array();
        if (!lines) {
          Error(LineOf(node), "lines of " + what + " must be a list of strings");
          ok = false;
          continue;
        }
        for (const toml::node& line : *lines) {
          if (Full()) break;
          auto text = Bytes(line, "a line of " + what);
          if (text && text->find_first_of("\r\n") != std::string::npos) {
            Error(LineOf(line), "a line of " + what + " holds a line break; write such a script as text = \"...\"");
            text.reset();
          }
          ok = ok && text;
          if (text) bytes += *text + "\r\n";
        }
      } else {
        UnknownKey(key, what);
        ok = false;
      }
    }
    if (forms > 1) {
      Error(LineOf(table), what + " has both lines and text; give one of them");
      ok = false;
    }
    if (!ok) return;
    plan_.files.push_back(PlannedFile{*stored, std::move(bytes)});
    ++plan_.scripts;
  }

  void Setup(const toml::table& table) {
    const std::string what = "the setup";
    auto stored = StoredName(table, std::string(kSetupFileName), what);
    bool ok = stored && Unique(UpperAscii(*stored), LineOf(table), what);
    std::string record(kSetupRecordSize, ' ');
    std::optional<std::string> raw;
    bool fields = false;
    for (auto&& [key, node] : table) {
      const std::string_view k = key.str();
      if (k == "file") continue;
      if (k == "bytes") {
        raw = Bytes(node, "bytes of " + what);
        ok = ok && raw;
        continue;
      }
      const RecordField<SetupRecord>* field = FieldOf(kSetupRecordFields, key, what);
      fields = true;
      ok = field && SetupField(node, *field, what, record) && ok;
    }
    if (raw && fields) {
      Error(LineOf(table), what + " has both bytes and fields; give one of them");
      ok = false;
    }
    if (!ok) return;
    plan_.files.push_back(PlannedFile{*stored, raw ? *raw : record});
    plan_.setup = true;
  }

  bool SetupField(const toml::node& node, const RecordField<SetupRecord>& field, const std::string& what,
                  std::string& record) {
    const std::string named = std::string(field.name) + " of " + what;
    switch (field.text) {
      case FieldText::kAsStored:
      case FieldText::kTrimmed:
      case FieldText::kBanner: return PutField(node, field, what, record);
      case FieldText::kNumber:
      case FieldText::kFlag: return PutNumber(node, named, field.offset, field.width, record);
      case FieldText::kColorCells: return Colors(node, field.offset, record);
    }
    return false;
  }

  bool Colors(const toml::node& node, size_t offset, std::string& record) {
    const toml::array* cells = node.as_array();
    if (!cells || cells->size() != kColorCellCount) {
      Error(LineOf(node), "colors of the setup must be a list of 12 colour numbers");
      return false;
    }
    bool ok = true;
    for (size_t cell = 0; cell < kColorCellCount; ++cell)
      ok = PutNumber(*cells->get(cell), "colour " + std::to_string(cell + 1) + " of the setup",
                     offset + kColorCellWidth * cell, kColorCellWidth, record) && ok;
    return ok;
  }

  std::vector<ImportError>& errors_;
  ImportPlan plan_;
  std::map<std::string, int> first_line_;  // stored name -> line
  int format_ = kOldestTreeFormat;
  int line_offset_ = 0;  // lines before the section being planned
};

}  // namespace

std::optional<ImportPlan> PlanImport(std::string_view toml_text, std::vector<ImportError>& errors) {
  return Planner(errors).Run(toml_text);
}

std::vector<std::string> ExistingTreeFiles(const PosixDirectory& dir) {
  std::vector<std::string> names;
  if (auto tree = ReadTreeSnapshot(dir, SnapshotContents::kNamesOnly)) {
    for (const TreeFile& file : tree->files) names.push_back(file.stored);
    if (tree->setup_stored) names.push_back(*tree->setup_stored);
  }
  return names;
}

namespace {

// The step that failed and its file.
std::string StepFailure(const TreeReplace& change, std::string_view what) {
  const std::string& file = change.failed_file();
  switch (change.failed_step()) {
    case TreeReplaceStep::kNone: return "the " + std::string(what) + " failed";
    case TreeReplaceStep::kEarlierUnfinished:
      return "an earlier change of these menus is unfinished; run tarvo-tree check --repair first";
    case TreeReplaceStep::kWriteProtected: return ShownFileName(file) + " is write-protected";
    case TreeReplaceStep::kRead: return "cannot read " + ShownFileName(file) + " to keep its contents";
    case TreeReplaceStep::kJournal: return "cannot write the change record " + file;
    case TreeReplaceStep::kWrite: return "cannot write " + ShownFileName(file);
    case TreeReplaceStep::kSync: return "cannot sync the files to the disk";
    case TreeReplaceStep::kPutAside: return "cannot put " + ShownFileName(file) + " aside";
    case TreeReplaceStep::kRename: return "cannot put " + ShownFileName(file) + " in place";
    case TreeReplaceStep::kCommit: return "cannot mark the change record " + file + " done";
  }
  return "the " + std::string(what) + " failed";
}

// Why a call of the file layer failed, for the user; "" when no call failed.
std::string CauseOf(FileError error) {
  switch (error) {
    case FileError::kNone: return "";
    case FileError::kNotFound: return " (the file is missing)";
    case FileError::kExists: return " (a file of that name is in the way)";
    case FileError::kBadName: return " (not a name a file can have here)";
    case FileError::kDenied:
      return " (not permitted: write-protected, or a symbolic link of another user, which writes do not follow)";
    case FileError::kNoSpace: return " (the disk is full)";
    case FileError::kNotRegular: return " (it is not a regular file)";
    case FileError::kSymlink: return " (it is a symbolic link)";
    case FileError::kChanged: return " (it is not the file it was)";
    case FileError::kOther: return " (the system refused it)";
  }
  return "";
}

// Why the change failed, for the user: the step, the file and the cause.
std::string FailureOf(const TreeReplace& change, std::string_view what) {
  return StepFailure(change, what) + CauseOf(change.failed_error());
}

}  // namespace

namespace {

// What is left to read of a stream that can seek (a file); none for one that cannot.
std::optional<size_t> BytesLeft(std::istream& in) {
  const std::streampos here = in.tellg();
  if (here == std::streampos(-1)) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  in.clear();
  in.seekg(here);
  if (end == std::streampos(-1) || end < here || !in) return std::nullopt;
  return static_cast<size_t>(end - here);
}

}  // namespace

std::optional<std::string> ReadTreeFile(std::istream& in) {
  constexpr size_t kChunk = size_t{1} << 16;
  const std::optional<size_t> left = BytesLeft(in);
  if (left && *left > kLargestTreeFile) return std::nullopt;
  std::string text;
  // Room for all of it at once: growing by doubling would hold two copies at the limit.
  text.reserve(left ? *left : kLargestTreeFile + kChunk);
  std::vector<char> chunk(kChunk);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    text.append(chunk.data(), static_cast<size_t>(in.gcount()));
    if (text.size() > kLargestTreeFile) return std::nullopt;
  }
  return text;
}

namespace {

// Each change the tree tool makes through a replace: its name for the caller,
// what a repair calls it when cut short, and what the history says it did.
struct ReplaceKind {
  std::string_view name, told, done;
};
constexpr ReplaceKind kReplaceKinds[] = {
    {"import", kTreeReplaceWhat, "imported a menu tree"},
    {"merge", kTreeMergeWhat, "merged a menu tree"},
    {"move", kTreeMoveWhat, "moved a choice to another menu"},
    {"copy", kTreeCopyWhat, "copied a choice to another menu"},
};

const ReplaceKind& KindOfReplace(std::string_view what) {
  for (const ReplaceKind& kind : kReplaceKinds)
    if (kind.name == what) return kind;
  return kReplaceKinds[0];
}

// What the history calls it: "imported a menu tree: 12 files changed, 3 removed"
// (a file that already holds its new contents is left as it is, and not counted).
std::string ReplaceWords(FileSystem& files, const ReplaceKind& kind, const std::vector<TreeFileWrite>& writes,
                         const std::vector<std::string>& removes) {
  const size_t changed = static_cast<size_t>(std::count_if(writes.begin(), writes.end(), [&](const TreeFileWrite& w) {
    return !w.exists || files.Read(w.name) != w.bytes;
  }));
  std::string words = std::string(kind.done) + ": " + std::to_string(changed) + (changed == 1 ? " file" : " files") +
                      " changed";
  if (!removes.empty()) words += ", " + std::to_string(removes.size()) + " removed";
  return words;
}

}  // namespace

bool ReplaceTreeFiles(FileSystem& files, const std::vector<TreeFileWrite>& writes,
                      const std::vector<std::string>& removes, std::string_view what, std::string& why) {
  const ReplaceKind& kind = KindOfReplace(what);
  TreeReplace change(files, kind.told);
  std::vector<FileToChange> planned;
  for (const TreeFileWrite& file : writes) {
    change.Write(file.name, file.bytes, file.exists);
    planned.push_back({file.name, file.bytes, true});
  }
  for (const std::string& name : removes) {
    change.Remove(name);
    planned.push_back({name, std::nullopt, true, true});
  }
  HistoryRecord record = HistoryRecord::Begin(files, kTreeToolName, ReplaceWords(files, kind, writes, removes), planned);
  if (!change.Commit()) {
    // One left for the next start's repair leaves its entry for that repair to settle.
    if (change.put_back()) record.Drop();
    why = FailureOf(change, what) + (change.put_back() ? "; nothing was changed"
                                                       : "; the " + std::string(what) +
                                                             " stays unfinished: run tarvo-tree check --repair");
    return false;
  }
  record.Seal();
  change.Finish();
  return true;
}

bool WriteImport(FileSystem& files, const ImportPlan& plan, const std::vector<std::string>& former,
                 std::string& why, int* removed) {
  const std::set<std::string> old(former.begin(), former.end());
  std::set<std::string> planned;
  std::vector<TreeFileWrite> writes;
  for (const PlannedFile& file : plan.files) {
    planned.insert(file.name);
    writes.push_back({file.name, file.bytes, old.count(file.name) > 0});
  }
  std::vector<std::string> gone;
  for (const std::string& name : former)
    if (!planned.count(name)) gone.push_back(name);
  if (!ReplaceTreeFiles(files, writes, gone, "import", why)) return false;
  if (removed) *removed = static_cast<int>(gone.size());
  return true;
}

}  // namespace tarvo
