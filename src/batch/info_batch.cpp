#include "batch/info_batch.h"

#include <cstdio>
#include <optional>
#include <ostream>
#include <string_view>

#include "batch/batch_arguments.h"
#include "batch/batch_io.h"
#include "cipher/encrypted_file_info.h"
#include "common/failure.h"
#include "common/utf8.h"
#include "display/cp437.h"
#include "text/shown_name.h"

namespace morv {

namespace {

// What info finds in one file: a look inside, or why it is not of this format, or why it could
// not be read.
struct FileReport {
  std::string name;
  std::optional<EncryptedFileInfo> info;
  std::string notOfThisFormat;  // when info holds no valid header, or there is no info
  std::string readFailure;      // the line of the failure, naming the file
};

// The message bytes as the screen shows them: code page glyphs, so that no byte of it reaches a
// terminal as a control code. Where the output is not UTF-8, a glyph that ASCII lacks is '?': its
// UTF-8 bytes would show there as two or three wrong characters.
std::string glyphsOf(std::string_view bytes, bool utf8) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (utf8) {
      text += cp437ToUtf8(byte);
    } else {
      const char32_t glyph = cp437ToUnicode(byte);
      text += glyph < 0x80 ? static_cast<char>(glyph) : static_cast<char>(kNoGlyph);
    }
  }
  return text;
}

FileReport look(const std::string& name, BatchHost& host) {
  FileReport report;
  report.name = inputName(name);
  std::string bytes;
  try {
    bytes = readBatchInput(name, host, kInfoReadBytes + 1).bytes;
  } catch (const Failure& failure) {
    report.readFailure = failureLine(failure);
    return report;
  }
  if (bytes.size() > kInfoReadBytes) {
    report.notOfThisFormat = "larger than " + countOf(kInfoReadBytes, "byte");
    return report;
  }
  report.info = inspectEncryptedFile(bytes);
  if (!report.info->header.valid()) report.notOfThisFormat = "no valid header";
  return report;
}

void writeText(const FileReport& report, std::ostream& out, bool utf8) {
  if (!report.notOfThisFormat.empty()) {
    out << shownName(report.name) << ": not an encrypted file of this program ("
        << report.notOfThisFormat << ")\n";
    return;
  }
  const EncryptedFileInfo& info = *report.info;
  out << shownName(report.name) << '\n';
  out << "  Header:    valid";
  if (info.messageHoldsHeaderText) out << "; the message holds the marker or the name too";
  out << "\n  Message:   ";
  if (info.message) {
    out << '"' << glyphsOf(*info.message, utf8) << "\"\n";
  } else {
    out << "none\n";
  }
  out << "  Body:      ";
  switch (info.form) {
    case BodyForm::Empty: out << "empty\n"; break;
    case BodyForm::Printable:
      out << "printable, " << countOf(info.hexDigits, "hexadecimal digit") << '\n';
      break;
    case BodyForm::Binary: out << "binary, " << countOf(info.bodyBytes, "byte") << '\n'; break;
  }
  out << "  End line:  " << (info.endPresent ? "present" : "missing (the file may be cut short)")
      << '\n';
  out << "  Size:      " << countOf(info.size, "byte")
      << (info.withinSizeLimit() ? ", within the 32,767-byte limit"
                                 : ", over the 32,767-byte limit: too long to decrypt")
      << '\n';
}

// A code point as JSON escapes it: \uXXXX, or a surrogate pair beyond the basic plane.
std::string jsonEscape(char32_t code) {
  char escaped[32];
  if (code > 0xFFFF) {
    const char32_t offset = code - 0x10000;
    std::snprintf(escaped, sizeof escaped, "\\u%04x\\u%04x",
                  static_cast<unsigned>(0xD800 + (offset >> 10)),
                  static_cast<unsigned>(0xDC00 + (offset & 0x3FF)));
  } else {
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
  }
  return escaped;
}

// A JSON string of UTF-8 text: every well-formed character as it is (or, for an output that is
// not UTF-8, escaped beyond ASCII, which loses nothing), but a control code or another character
// a name must not bring to a terminal escaped (so that the line is safe to show and still gives
// the text back), and each byte that is not part of well-formed UTF-8 as the replacement
// character.
std::string jsonString(std::string_view text, bool utf8) {
  std::string json = "\"";
  while (!text.empty()) {
    const auto character = firstUtf8Character(text);
    if (!character) {
      json += "\\ufffd";
      text.remove_prefix(1);
      continue;
    }
    const char32_t code = character->codePoint;
    if (code == '"' || code == '\\') {
      json += '\\';
      json += static_cast<char>(code);
    } else if (unsafeToShow(code) || (!utf8 && code > 0x7F)) {
      json += jsonEscape(code);
    } else {
      json.append(text.substr(0, character->length));
    }
    text.remove_prefix(character->length);
  }
  return json + "\"";
}

std::string lowerHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

std::string_view jsonBool(bool value) { return value ? "true" : "false"; }

void writeJson(const FileReport& report, std::ostream& out, bool utf8) {
  out << "{\"file\":" << jsonString(report.name, utf8);
  // A JSON string holds only Unicode text, so "file" cannot carry a name of other bytes; the
  // bytes themselves come beside it, for a script to open the very file.
  if (!isWellFormedUtf8(report.name)) out << ",\"file_bytes\":\"" << lowerHex(report.name) << '"';
  if (!report.readFailure.empty()) {
    out << ",\"error\":" << jsonString(report.readFailure, utf8) << "}\n";
    return;
  }
  if (!report.info) {
    out << ",\"valid_header\":false,\"reason\":" << jsonString(report.notOfThisFormat, utf8)
        << ",\"size\":null,\"within_limit\":false}\n";
    return;
  }
  const EncryptedFileInfo& info = *report.info;
  const bool valid = info.header.valid();
  out << ",\"valid_header\":" << jsonBool(valid);
  if (!valid) {
    out << ",\"reason\":" << jsonString(report.notOfThisFormat, utf8);
  } else {
    out << ",\"message\":"
        << (info.message ? jsonString(glyphsOf(*info.message, true), utf8) : "null")
        << ",\"message_holds_header_text\":" << jsonBool(info.messageHoldsHeaderText)
        << ",\"body\":";
    switch (info.form) {
      case BodyForm::Empty: out << "\"empty\""; break;
      case BodyForm::Printable: out << "\"printable\""; break;
      case BodyForm::Binary: out << "\"binary\""; break;
    }
    out << ",\"hex_digits\":";
    if (info.form == BodyForm::Printable) {
      out << info.hexDigits;
    } else {
      out << "null";
    }
    out << ",\"body_bytes\":" << info.bodyBytes << ",\"end_line\":" << jsonBool(info.endPresent);
  }
  out << ",\"size\":" << info.size << ",\"within_limit\":" << jsonBool(info.withinSizeLimit())
      << "}\n";
}

}  // namespace

int RunInfoSubcommand(const BatchArguments& arguments, BatchHost& host) {
  std::ostream& out = host.out;
  std::ostream& err = host.err;
  const bool json = arguments.has("--json");
  const bool utf8 = host.outIsUtf8();
  bool failed = false;
  bool first = true;
  for (const std::string& name : arguments.positionals) {
    const FileReport report = look(name, host);
    if (!report.readFailure.empty()) {
      failed = true;
      out.flush();
      err << "morvathelin: " << report.readFailure << '\n';
      if (json) writeJson(report, out, utf8);
      continue;
    }
    if (!report.notOfThisFormat.empty() && arguments.has("--strict")) failed = true;
    if (json) {
      writeJson(report, out, utf8);
    } else {
      if (!first) out << '\n';
      writeText(report, out, utf8);
    }
    first = false;
  }
  flushStandardOutput(out);
  return failed ? 1 : 0;
}

}  // namespace morv
