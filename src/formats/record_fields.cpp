/*
 * Moves a field's text between a fixed-width record and a string, with FieldText choosing what is
 * trimmed each way. StoredFieldText and HoldsPlainNumber instead look at the bytes as they lie in
 * the record, before any such rule.
 */
#include "formats/record_fields.h"

#include "formats/text.h"

namespace tarvo {

std::string ReadFieldText(std::string_view record, size_t offset, size_t width, FieldText text) {
  const std::string_view bytes = record.substr(offset, width);
  switch (text) {
    case FieldText::kAsStored:
    case FieldText::kColorCells: return std::string(bytes);
    case FieldText::kTrimmed:
    case FieldText::kNumber:
    case FieldText::kFlag:
    case FieldText::kBanner: return Trim(bytes);
  }
  return std::string(bytes);
}

std::string PackFieldText(std::string_view value, size_t width, FieldText text) {
  switch (text) {
    case FieldText::kAsStored:
    case FieldText::kTrimmed:
    case FieldText::kFlag:
    case FieldText::kColorCells: return FitWidth(value, width);
    // Leading blanks would use up the width and push digits out: " 15" in two columns is written
    // as "15", not " 1".
    case FieldText::kNumber: return FitWidth(TrimLeft(value), width);
    case FieldText::kBanner: {
      // The shell takes a banner starting with a blank or a control byte for none.
      const bool blank = value.empty() || static_cast<unsigned char>(value[0]) <= ' ';
      return FitWidth(blank ? std::string_view{} : value, width);
    }
  }
  return FitWidth(value, width);
}

std::string StoredFieldText(std::string_view record, size_t offset, size_t width) {
  std::string_view value = record.substr(offset, width);
  // Blanks on the left stay, unlike in ReadFieldText, since dropping them would shift the text
  // when it is padded again.
  const size_t last = value.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? std::string_view{} : value.substr(0, last + 1));
}

bool HoldsPlainNumber(std::string_view record, size_t offset, size_t width) {
  const std::string value = StoredFieldText(record, offset, width);
  // "0" alone passes, but an empty field and "05" do not; a leading blank fails in the digit loop.
  if (value.empty() || (value[0] == '0' && value.size() > 1)) return false;
  for (char c : value)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace tarvo
