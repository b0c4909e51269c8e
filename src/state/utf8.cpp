/*
 * Checks UTF-8 byte by byte and measures control characters at the start of a text. The checker
 * accepts or refuses a whole buffer, while the two length functions look at no more than the first
 * three bytes and expect text that is already valid.
 */
#include "state/utf8.h"

namespace quorvelle {

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    int continuation;
    unsigned char low = 0x80, high = 0xBF;  // range of the first continuation
    // C0 and C1 could begin nothing but overlong forms, so they fall through to the refusal along
    // with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuation = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuation = 2;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuation = 3;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    // This must come before the reads below: E2 82 at the end has 2 bytes left but needs 3, and is
    // refused here.
    if (end - p <= continuation) return false;
    if (p[1] < low || p[1] > high) return false;
    for (int i = 2; i <= continuation; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += continuation + 1;
  }
  return true;
}

namespace {

// Zero stands for a byte past the end; it matches no trailing byte tested below, so a cut-off
// sequence measures 0.
unsigned char byte_at(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

}  // namespace

std::size_t control_length(std::string_view text) {
  // Without this test, the zero that byte_at gives for an empty text would count as a C0 control
  // of length 1.
  if (text.empty()) return 0;
  const unsigned char lead = byte_at(text, 0);
  if (lead < 0x20 || lead == 0x7F) return 1;
  if (lead == 0xC2 && byte_at(text, 1) >= 0x80 && byte_at(text, 1) <= 0x9F) return 2;
  return 0;
}

std::size_t bidi_control_length(std::string_view text) {
  if (byte_at(text, 0) == 0xD8 && byte_at(text, 1) == 0x9C) return 2;
  if (byte_at(text, 0) != 0xE2) return 0;
  const unsigned char second = byte_at(text, 1);
  const unsigned char third = byte_at(text, 2);
  if (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE)))
    return 3;
  if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;
  return 0;
}

}  // namespace quorvelle
