#include "batch/info_batch.h"

#include <optional>
#include <string_view>

#include "batch/batch_arguments.h"
#include "batch/batch_io.h"
#include "batch/batch_messages.h"
#include "batch/json_line.h"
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
  SecretText bytes;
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

void writeText(const FileReport& report, TextOutput& out, bool utf8) {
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

std::string_view bodyName(BodyForm form) {
  switch (form) {
    case BodyForm::Empty: return "empty";
    case BodyForm::Printable: return "printable";
    case BodyForm::Binary: return "binary";
  }
  return "";
}

Json jsonOf(const FileReport& report) {
  Json json;
  json["file"] = withStrayBytesReplaced(report.name);
  // A JSON string holds only Unicode text, so "file" cannot carry a name of other bytes; the
  // bytes themselves come beside it, for a script to open the very file.
  if (!isWellFormedUtf8(report.name)) json["file_bytes"] = lowerHex(report.name);
  if (!report.readFailure.empty()) {
    json["error"] = report.readFailure;
    return json;
  }
  if (!report.info) {
    json["valid_header"] = false;
    json["reason"] = report.notOfThisFormat;
    json["size"] = nullptr;
    json["within_limit"] = false;
    return json;
  }
  const EncryptedFileInfo& info = *report.info;
  const bool valid = info.header.valid();
  json["valid_header"] = valid;
  if (!valid) {
    json["reason"] = report.notOfThisFormat;
  } else {
    json["message"] = info.message ? Json(glyphsOf(*info.message, true)) : Json(nullptr);
    json["message_holds_header_text"] = info.messageHoldsHeaderText;
    json["body"] = bodyName(info.form);
    json["hex_digits"] = info.form == BodyForm::Printable ? Json(info.hexDigits) : Json(nullptr);
    json["body_bytes"] = info.bodyBytes;
    json["end_line"] = info.endPresent;
  }
  json["size"] = info.size;
  json["within_limit"] = info.withinSizeLimit();
  return json;
}

void writeJson(const FileReport& report, TextOutput& out, bool utf8) {
  out << jsonLine(jsonOf(report), !utf8);
}

}  // namespace

int RunInfoSubcommand(const BatchArguments& arguments, BatchHost& host) {
  TextOutput& out = host.out;
  TextOutput& err = host.err;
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
