// The state document's pretty text, written straight from the records (no
// intermediate document tree) by walking their fields (app_state_fields.h):
// two-space indentation, `"key": value`, commas at line ends, `[]` when
// empty, plain UTF-8 with only the escapes JSON requires, no final line
// break. The same text as the JSON library's own two-space dump of that
// document.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "state/app_state.h"
#include "state/app_state_fields.h"
#include "state/utf8.h"

namespace quorvelle {
namespace state_fields {

class FieldWriter {
 public:
  explicit FieldWriter(std::string& out) : out_(out) {}

  // Whether every text written so far was UTF-8.
  bool all_text_utf8() const { return all_text_utf8_; }

  void open(char bracket) {
    out_ += bracket;
    ++depth_;
    first_ = true;
  }

  void close(char bracket) {
    --depth_;
    if (!first_) newline();
    out_ += bracket;
    first_ = false;
  }

  // The empty array, which stays on its key's line.
  void empty_array(std::string_view key) {
    member(key);
    out_ += "[]";
  }

  void member(std::string_view key) {
    element();
    text_value(key);
    out_ += ": ";
  }

  void element() {
    if (!first_) out_ += ',';
    first_ = false;
    newline();
  }

  void text(std::string_view key, std::string_view value) {
    member(key);
    text_value(value);
  }

  void integer(std::string_view key, std::int32_t value) {
    member(key);
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
  }

  void boolean(std::string_view key, bool value) {
    member(key);
    out_ += value ? "true" : "false";
  }

 private:
  void newline() {
    out_ += '\n';
    out_.append(2 * depth_, ' ');
  }

  // Escapes the quotation mark, the backslash and control characters only.
  void text_value(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (!is_valid_utf8(value)) all_text_utf8_ = false;
    out_ += '"';
    for (const char c : value) {
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            out_ += "\\u00";
            out_ += kHex[(c >> 4) & 0xF];
            out_ += kHex[c & 0xF];
          } else {
            out_ += c;
          }
      }
    }
    out_ += '"';
  }

  std::string& out_;
  std::size_t depth_ = 0;
  bool first_ = true;
  bool all_text_utf8_ = true;
};

void write_value(FieldWriter& writer, std::string_view key, const std::string& value) {
  writer.text(key, value);
}
void write_value(FieldWriter& writer, std::string_view key, std::int32_t value) {
  writer.integer(key, value);
}
void write_value(FieldWriter& writer, std::string_view key, bool value) {
  writer.boolean(key, value);
}

}  // namespace state_fields

namespace {

using namespace state_fields;

void write_record(FieldWriter& w, Kind kind, const void* record);

void write_list(FieldWriter& w, std::string_view key, Kind kind, const void* items) {
  const List list = list_for(kind);
  const std::size_t size = list.size(items);
  if (size == 0) {
    w.empty_array(key);
    return;
  }
  w.member(key);
  w.open('[');
  for (std::size_t i = 0; i < size; ++i) {
    w.element();
    write_record(w, list.element, list.at(items, i));
  }
  w.close(']');
}

void write_record(FieldWriter& w, Kind kind, const void* record) {
  w.open('{');
  for (const Field& field : fields_of(kind)) {
    // Only reads through it: the tables' accessors serve the reader too.
    void* child = field.child_of ? field.child_of(const_cast<void*>(record)) : nullptr;
    if (field.type == Type::Object) {
      w.member(field.key);
      write_record(w, field.child, child);
    } else if (field.type == Type::Array) {
      write_list(w, field.key, field.child, child);
    } else {
      field.write(w, field.key, record);
    }
  }
  w.close('}');
}

}  // namespace

Result<std::string> serialize_app_state(const AppState& state) {
  std::string out;
  out.reserve(256 + state.tasks.size() * 512);
  FieldWriter w(out);
  write_record(w, Kind::State, &state);
  if (!w.all_text_utf8()) return Failure{"a text is not valid UTF-8", ""};
  return out;
}

}  // namespace quorvelle
