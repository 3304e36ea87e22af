#include "tree/tree_export.h"

#include "formats/menu_file.h"
#include "formats/setup_file.h"
#include "tree/tree_text.h"

namespace tarvo {
namespace {

void Key(std::string& out, std::string_view key, std::string_view cp437) {
  out.append(key).append(" = ").append(TomlString(cp437)).push_back('\n');
}

void FileKey(std::string& out, const TreeFile& file) {
  if (file.stored != CanonicalFileName(file.kind, file.name)) Key(out, "file", file.stored);
}

// A TOML integer where the field holds a plain number (it packs to the same
// bytes again), else its bytes as a string.
std::string NumberOrText(std::string_view record, size_t offset, size_t width) {
  const std::string value = StoredFieldText(record, offset, width);
  return HoldsPlainNumber(record, offset, width) ? value : TomlString(value);
}

bool IsBlank(std::string_view record) { return record.find_first_not_of(' ') == std::string_view::npos; }

void ExportChoice(std::string& out, std::string_view record);

void ExportMenu(std::string& out, const TreeFile& file) {
  const std::string_view bytes = *file.bytes;
  out += "\n[[menu]]\n";
  Key(out, "name", file.name);
  FileKey(out, file);
  const size_t records = std::min(bytes.size() / kChoiceRecordSize, static_cast<size_t>(kChoicesPerMenu));
  size_t last_filled = 0;
  for (size_t n = 1; n <= records; ++n)
    if (!IsBlank(bytes.substr((n - 1) * kChoiceRecordSize, kChoiceRecordSize))) last_filled = n;
  // Blank records after the last choice are not written by the editor, but kept when a file has them.
  if (records != last_filled) out += "records = " + std::to_string(records) + "\n";
  if (bytes.size() > records * kChoiceRecordSize) Key(out, "rest", bytes.substr(records * kChoiceRecordSize));
  for (size_t n = 1; n <= records; ++n) {
    const std::string_view record = bytes.substr((n - 1) * kChoiceRecordSize, kChoiceRecordSize);
    if (IsBlank(record)) continue;
    out += "\n[[menu.choice]]\n";
    Key(out, "letter", std::string(1, ChoiceLetter(static_cast<int>(n))));
    ExportChoice(out, record);
  }
}

// The kind as a word; the Kind byte itself only when it is not the word's own
// letter. A script's markers are implied by its kind and left out.
void ExportChoice(std::string& out, std::string_view record) {
  const ChoiceKind kind = KindOf(ChoiceOfRecord(record));
  const MenuChoice implied = KindDefaults(kind);
  for (const RecordField<MenuChoice>& field : kChoiceRecordFields) {
    const std::string value = FieldValue(record, field);
    if (&field == &kKindField) {
      out.append("kind = \"").append(KindWord(kind)).append("\"\n");
      if (value != implied.kind) Key(out, "kind_code", value);
    } else if (kind == ChoiceKind::kScript && &field == &kDriveField) {
      continue;
    } else if (kind == ChoiceKind::kScript && &field == &kDirectoryField) {
      if (value != implied.directory) Key(out, field.name, value);
    } else if (!value.empty() || &field == &kTitleField) {
      Key(out, field.name, value);
    }
  }
}

// Lines ended by CR LF, none holding a CR or LF of its own: the form every saved script has.
bool LinesInCrLf(std::string_view bytes, std::vector<std::string_view>& lines) {
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos || bytes.compare(end, 2, "\r\n") != 0) return false;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return true;
}

void ExportScript(std::string& out, const TreeFile& file) {
  out += "\n[[script]]\n";
  Key(out, "name", file.name);
  FileKey(out, file);
  std::vector<std::string_view> lines;
  // A script of thousands of lines is none the editor wrote: kept as one text,
  // it stays a small part of the file for import to parse.
  constexpr size_t kMostLinesListed = 1000;
  if (!LinesInCrLf(*file.bytes, lines) || lines.size() > kMostLinesListed) {
    Key(out, "text", *file.bytes);
    return;
  }
  if (lines.empty()) {
    out += "lines = []\n";
    return;
  }
  out += "lines = [\n";
  for (std::string_view line : lines) out.append("  ").append(TomlString(line)).append(",\n");
  out += "]\n";
}

void ExportSetup(std::string& out, std::string_view stored, std::string_view bytes) {
  out += "\n[setup]\n";
  if (stored != kSetupFileName) Key(out, "file", stored);
  if (bytes.size() != kSetupRecordSize) {
    Key(out, "bytes", bytes);
    return;
  }
  for (const RecordField<SetupRecord>& field : kSetupRecordFields) {
    switch (field.text) {
      case FieldText::kAsStored:
      case FieldText::kTrimmed:
      case FieldText::kBanner: Key(out, field.name, FieldValue(bytes, field)); break;
      case FieldText::kNumber:
      case FieldText::kFlag:
        out.append(field.name).append(" = ").append(NumberOrText(bytes, field.offset, field.width)).push_back('\n');
        break;
      case FieldText::kColorCells:
        // Twelve cells, a list of them reads better than one run of digits.
        out.append(field.name).append(" = [");
        for (size_t cell = 0; cell < kColorCellCount; ++cell) {
          if (cell > 0) out += ", ";
          out += NumberOrText(bytes, field.offset + kColorCellWidth * cell, kColorCellWidth);
        }
        out += "]\n";
        break;
    }
  }
}

}  // namespace

std::optional<std::string> ExportTree(const TreeSnapshot& tree, const ExportOptions& options,
                                      std::string* unreadable) {
  std::string out;
  out.reserve(1 << 20);
  out += "# A menu tree written by tarvo-tree export; tarvo-tree import writes it back.\n"
         "# It holds the passwords as the menu files do: keep it as safe as the tree.\n"
         "format = " + std::to_string(kTreeFormatVersion) + "\n";
  if (options.setup && tree.setup_stored) {
    if (!tree.setup_bytes) {
      if (unreadable) *unreadable = *tree.setup_stored;
      return std::nullopt;
    }
    ExportSetup(out, *tree.setup_stored, *tree.setup_bytes);
  }
  for (const TreeFile& file : tree.files) {
    if (!file.bytes) {
      if (unreadable) *unreadable = file.stored;
      return std::nullopt;
    }
    if (file.kind == TreeFileKind::kMenu)
      ExportMenu(out, file);
    else
      ExportScript(out, file);
  }
  return out;
}

}  // namespace tarvo
