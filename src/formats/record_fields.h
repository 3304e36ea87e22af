// The fixed-width records of the menu system's files, each laid out once as a
// table of fields: the menu files' choice record (menu_file.h) and the setup
// record (setup_file.h). The readers, the writers and the tree tool's export
// and import all walk these tables, so a field's place is written nowhere else.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tarvo {

// How a field's text travels between the record and its member.
enum class FieldText {
  kAsStored,    // taken as stored, a blank included (Kind, Return, Drive)
  kTrimmed,     // read without blanks at both ends, written left-justified
  kNumber,      // as kTrimmed, and a value's leading blanks are dropped when written
  kFlag,        // as kTrimmed: a 0 or 1 the readers take as a number
  kBanner,      // as kTrimmed, and written blank when it starts with a blank or a control byte
  kColorCells,  // the twelve two-character colour cells; no text member
};

// Which choices store the field: every titled one, or only those that keep the
// program fields (StoresProgramFields).
enum class FieldUse { kAlways, kProgram };

template <class Record>
struct RecordField {
  std::string_view name;  // its key in the tree file
  size_t offset, width;
  std::string Record::*member;  // null for the colour cells
  FieldText text;
  FieldUse use = FieldUse::kAlways;
};

// The field's value as a reader takes it from the record.
std::string ReadFieldText(std::string_view record, size_t offset, size_t width, FieldText text);
// The field's bytes as a writer puts the value into the record: width bytes.
std::string PackFieldText(std::string_view value, size_t width, FieldText text);

// A field's bytes as stored, without the blanks that pad it on the right, so
// that padding it again gives the same bytes.
std::string StoredFieldText(std::string_view record, size_t offset, size_t width);
template <class Record>
std::string FieldValue(std::string_view record, const RecordField<Record>& field) {
  return StoredFieldText(record, field.offset, field.width);
}

// The field holds a number that is packed to these very bytes again: decimal
// digits without a leading zero, left-justified, padded with blanks.
bool HoldsPlainNumber(std::string_view record, size_t offset, size_t width);

// The record's size: where its last field ends.
template <class Record, size_t N>
constexpr size_t RecordSize(const std::array<RecordField<Record>, N>& fields) {
  return fields[N - 1].offset + fields[N - 1].width;
}

// Each field starts where the one before it ends.
template <class Record, size_t N>
constexpr bool FieldsFollowEachOther(const std::array<RecordField<Record>, N>& fields) {
  size_t at = 0;
  for (const RecordField<Record>& field : fields) {
    if (field.offset != at) return false;
    at += field.width;
  }
  return true;
}

}  // namespace tarvo
